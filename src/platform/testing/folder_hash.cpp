/*
 * Builds a FolderHash by walking a tree through the FileSystem interface alone. hash_folder starts
 * hash_into at the root with an empty prefix. hash_into lists each folder: links and folders get a
 * mark, and files get the upper-case hex MD5 that hash_file reads in 64 KiB chunks. It recurses
 * into each subfolder with the grown prefix. The first list, open or read that fails ends the
 * whole walk with its error. describe_changes then compares two such maps.
 */
#include "platform/testing/folder_hash.h"

#include <vector>

#include "base/md5.h"
#include "base/path_text.h"

namespace varnel::platform::testing {

namespace {

constexpr char kFolderMark[] = "folder";
constexpr char kLinkMark[] = "link";
constexpr size_t kReadChunk = 64 * 1024;

Result<std::string> hash_file(FileSystem& files, const std::string& path) {
  Result<std::unique_ptr<File>> file = files.open(path, Access::kRead, share::kRead, Disposition::kOpenExisting);
  if (!file) return file.error();
  base::Md5 digest;
  std::vector<uint8_t> chunk(kReadChunk);
  while (true) {
    Result<size_t> count = (*file)->read_some(chunk);
    if (!count) return count.error();
    // A read of zero bytes is the end of the file; any other count is hashed as it comes.
    if (*count == 0) break;
    digest.update(std::span<const uint8_t>(chunk).first(*count));
  }
  auto sum = digest.finish();
  return base::hex_upper(sum);
}

Status hash_into(FileSystem& files, const std::string& folder, const std::string& prefix, FolderHash& hash) {
  Result<std::vector<FolderEntry>> entries = files.list(folder);
  if (!entries) return entries.error();
  for (const FolderEntry& entry : *entries) {
    // Keys always use backslashes, whatever the native separator, so "Models" then "gta3.img"
    // gives "Models\gta3.img".
    std::string relative = prefix.empty() ? entry.name : prefix + "\\" + entry.name;
    std::string path = base::join_path(folder, entry.name);
    // Links are tested before folders, so a link to a folder is only marked and never walked into.
    if (entry.is_link) {
      hash[relative] = kLinkMark;
    } else if (entry.is_folder) {
      hash[relative] = kFolderMark;
      // The subfolder's own entries go into the same map with this folder's key as their prefix.
      Status inner = hash_into(files, path, relative, hash);
      if (!inner) return inner;
    } else {
      Result<std::string> sum = hash_file(files, path);
      if (!sum) return sum.error();
      hash[relative] = std::move(*sum);
    }
  }
  return {};
}

}  // namespace

Result<FolderHash> hash_folder(FileSystem& files, std::string_view folder) {
  FolderHash hash;
  Status filled = hash_into(files, std::string(folder), "", hash);
  if (!filled) return filled.error();
  return hash;
}

// Walks `before` for removals and changes, then `after` for additions; both maps are ordered, so
// each group comes out in path order.
std::string describe_changes(const FolderHash& before, const FolderHash& after) {
  std::string changes;
  for (const auto& [path, value] : before) {
    auto found = after.find(path);
    if (found == after.end()) {
      changes += "removed: " + path + "\n";
    } else if (found->second != value) {
      changes += "changed: " + path + " (" + value + " -> " + found->second + ")\n";
    }
  }
  for (const auto& [path, value] : after) {
    if (!before.contains(path)) changes += "added: " + path + "\n";
  }
  return changes;
}

}  // namespace varnel::platform::testing
