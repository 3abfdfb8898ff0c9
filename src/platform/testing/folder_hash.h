#pragma once
// What a whole folder tree holds, to compare a game folder before an install and after
// its uninstall or rollback.
#include <map>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace varnel::platform::testing {

// Relative path in Windows form, as spelled on disk ("Models\gta3.img") -> "folder",
// "link", or the upper-case MD5 of the file's bytes. Links are not followed. Attributes
// are not part of it.
using FolderHash = std::map<std::string, std::string>;

Result<FolderHash> hash_folder(FileSystem& files, std::string_view folder);

// One line for each path added, removed or changed from `before` to `after`; empty when
// the trees hold the same.
std::string describe_changes(const FolderHash& before, const FolderHash& after);

}  // namespace varnel::platform::testing
