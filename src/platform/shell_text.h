#pragma once
// The texts behind the Linux shell: the XDG user folders file ("user-dirs.dirs") and desktop
// entries. Plain text work, kept apart from the system calls so that it is tested anywhere.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace varnel::platform {

// The folder a user-dirs.dirs file gives to `name` ("XDG_DESKTOP_DIR"): a value
// "$HOME/Desktop" becomes `home` + "/Desktop", an absolute value stays; nothing when the
// name is missing or its value is neither.
std::optional<std::string> xdg_user_dir(std::string_view file_text, std::string_view name, std::string_view home);

// Whether a text holds a character below the space or DEL: no line of a shortcut file may.
bool has_control_character(std::string_view text);

// Whether a text is an http or https address (scheme in any letter case) without control
// characters or blanks: the only kind of address the installer opens.
bool is_web_address(std::string_view text);

// The words of a command-line tail: blanks separate them, double quotes group them.
std::vector<std::string> split_arguments(std::string_view arguments);

// A desktop entry that starts a program (native paths).
struct DesktopEntry {
  std::string name;
  std::string program;
  std::vector<std::string> arguments;
  std::string working_folder;  // empty: none
  std::string icon;            // empty: none
};

// The entry's text, each argument quoted and escaped so that the launcher passes it on
// unchanged. Refused (87) when a text holds a control character: a line break would add
// keys of its own.
base::Result<std::string> desktop_entry_text(const DesktopEntry& entry);

}  // namespace varnel::platform
