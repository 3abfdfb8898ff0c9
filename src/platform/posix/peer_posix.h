#pragma once
// Where the peers of this user meet on Linux: one socket per window in a private runtime
// folder, its name made of the MD5 digests of the window class and of the title, so that
// any class or title becomes one safe file name and a class alone finds its windows by the
// name's first half.
#include <string>
#include <string_view>

#include "base/result.h"

namespace varnel::platform::posix {

// $XDG_RUNTIME_DIR/varnel when XDG_RUNTIME_DIR names an absolute folder of this user that
// nobody else may enter, else /tmp/varnel-<uid>. Created with mode 0700 when missing; an
// existing one is refused (kAccessDenied) unless it is a real folder owned by this user
// with no permissions for group or others.
base::Result<std::string> peer_runtime_folder();

// "<MD5 of the class>.<MD5 of the title>", upper-case hexadecimal.
std::string peer_socket_name(std::string_view window_class, std::string_view title);
// The first part of the socket names of every window of the class, the dot included.
std::string peer_class_prefix(std::string_view window_class);

}  // namespace varnel::platform::posix
