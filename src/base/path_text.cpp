/*
 * Works on Windows-form path texts as plain strings without touching the file system: "\" and "/"
 * both count as separators when splitting, and joins always write "\".
 */
#include "base/path_text.h"

#include <algorithm>

namespace varnel::base {

namespace {

constexpr char kBackslash = '\\';
constexpr char kSlash = '/';

bool is_separator(char c) { return c == kBackslash || c == kSlash; }

size_t last_separator(std::string_view path) { return path.find_last_of("\\/"); }

}  // namespace

std::string with_trailing_backslash(std::string_view folder) {
  std::string out(folder);
  // A folder already ending in "/" is kept as it is rather than given a "\".
  if (!out.empty() && !is_separator(out.back())) out += kBackslash;
  return out;
}

std::string join_path(std::string_view folder, std::string_view relative) {
  std::string tail(relative);
  std::replace(tail.begin(), tail.end(), kSlash, kBackslash);
  // With no folder the relative part comes back with only its slashes converted, leading
  // separators included.
  if (folder.empty()) return tail;
  while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
  size_t skip = tail.find_first_not_of(kBackslash);
  tail.erase(0, skip == std::string::npos ? tail.size() : skip);
  std::string out(folder);
  out += kBackslash;
  out += tail;
  return out;
}

std::string file_name_part(std::string_view path) {
  size_t at = last_separator(path);
  // A path ending in a separator has an empty file name.
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string folder_part(std::string_view path) {
  size_t at = last_separator(path);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::vector<std::string> split_path(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (size_t at = 0; at <= path.size(); ++at) {
    if (at == path.size() || is_separator(path[at])) {
      // e.g. "a//b/" gives "a", "", "b", ""; an empty path gives one empty part.
      parts.emplace_back(path.substr(start, at - start));
      start = at + 1;
    }
  }
  return parts;
}

std::string without_extension(std::string name) {
  const size_t dot = name.rfind('.');
  // A name with no dot comes back unchanged.
  if (dot == std::string::npos) return name;
  const std::string extension = name.substr(dot);
  name.erase(name.find(extension), extension.size());
  return name;
}

}  // namespace varnel::base
