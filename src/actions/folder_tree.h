#pragma once
// Whole folder trees below the game folder: the files a folder entry of the delete action
// would take away, and removing a tree. Links are never followed: a link is removed as the
// link itself.
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::actions {

struct TreeFile {
  std::string relative;  // below the folder, "\" separators
  std::string full;
  bool empty_folder = false;  // a folder with nothing in it: it comes back as a folder
};

// Every file below `folder`, and every folder with nothing in it, in a stable order. A link
// inside the tree is refused (kAccessDenied): it could not be put back as it was.
base::Result<std::vector<TreeFile>> files_below(platform::FileSystem& files, std::string_view folder);

// Removes `folder` with everything in it; failures leave what could not be removed.
void remove_tree(platform::FileSystem& files, std::string_view folder);

// Removes `folder` when no file (and no link) lies anywhere below it; true when removed.
bool remove_if_no_files(platform::FileSystem& files, std::string_view folder);

}  // namespace varnel::actions
