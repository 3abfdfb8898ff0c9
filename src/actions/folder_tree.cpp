/*
 * Lists and removes folder trees through the FileSystem interface. files_below gathers, by
 * recursing in collect, every file below a folder with its relative and full path. remove_tree
 * deletes a tree depth first and ignores failures, and remove_if_no_files removes only folders
 * that hold no file at any depth.
 */
#include "actions/folder_tree.h"

#include "actions/action_steps.h"
#include "base/path_text.h"

namespace varnel::actions {

namespace {

base::Status collect(platform::FileSystem& files, const std::string& folder, const std::string& relative,
                     std::vector<TreeFile>& out) {
  auto entries = files.list(folder);
  if (!entries) return entries.error();
  // An empty folder becomes its own entry, flagged as empty, so it can still be saved and put
  // back. An empty top folder gets an empty relative path.
  if (entries->empty()) out.push_back({relative, folder, true});
  for (const platform::FolderEntry& entry : *entries) {
    const std::string full = base::join_path(folder, entry.name);
    const std::string below = relative.empty() ? entry.name : base::join_path(relative, entry.name);
    // One link anywhere fails the whole listing.
    if (entry.is_link) {
      return base::make_error(base::error::kAccessDenied, "\"" + full + "\" is a link and could not be put back");
    }
    if (entry.is_folder) {
      if (auto s = collect(files, full, below, out); !s) return s;
    } else {
      out.push_back({below, full});
    }
  }
  return {};
}

}  // namespace

base::Result<std::vector<TreeFile>> files_below(platform::FileSystem& files, std::string_view folder) {
  std::vector<TreeFile> out;
  if (auto s = collect(files, std::string(folder), {}, out); !s) return s.error();
  return out;
}

void remove_tree(platform::FileSystem& files, std::string_view folder) {
  auto entries = files.list(folder);
  if (!entries) return;
  for (const platform::FolderEntry& entry : *entries) {
    const std::string full = base::join_path(folder, entry.name);
    // Links are deleted as entries and never recursed into, and attributes are reset only on
    // entries that are not links.
    if (entry.is_folder && !entry.is_link) {
      remove_tree(files, full);
    } else {
      if (!entry.is_link) reset_attributes(files, full);
      (void)files.delete_file(full);
    }
  }
  (void)files.remove_folder(folder);
}

bool remove_if_no_files(platform::FileSystem& files, std::string_view folder) {
  auto entries = files.list(folder);
  if (!entries) return false;
  bool kept = false;
  for (const platform::FolderEntry& entry : *entries) {
    // A folder is kept when it holds a file, a link or a subfolder that stays. Subfolders are
    // still each tried for removal, and one that cannot be listed counts as kept.
    if (!entry.is_folder || entry.is_link || !remove_if_no_files(files, base::join_path(folder, entry.name))) kept = true;
  }
  if (kept) return false;
  return files.remove_folder(folder).ok();
}

}  // namespace varnel::actions
