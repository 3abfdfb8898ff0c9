#pragma once
// Windows-form path texts as the core keeps them: "\" separators, folders ending in "\".
#include <string>
#include <string_view>
#include <vector>

namespace varnel::base {

// "C:\Games\SA" -> "C:\Games\SA\"; an empty text stays empty.
std::string with_trailing_backslash(std::string_view folder);
// Joins with exactly one "\" between the parts; "/" in `relative` becomes "\".
std::string join_path(std::string_view folder, std::string_view relative);
// The part after the last "\" or "/".
std::string file_name_part(std::string_view path);
// Everything up to and including the last "\" or "/"; empty when there is none.
std::string folder_part(std::string_view path);
// The file name without its extension: the text from the last "." on is taken out where it
// first occurs ("a.exe" -> "a").
std::string without_extension(std::string name);
// Components between separators ("\" or "/"); empty components are kept.
std::vector<std::string> split_path(std::string_view path);

}  // namespace varnel::base
