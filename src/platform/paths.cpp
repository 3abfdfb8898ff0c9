/*
 * Checks relative path texts from outside input and joins them onto folders without leaving them.
 * check_relative_path works on the text alone; the join functions then resolve links in both the
 * folder and the joined target through FileSystem::resolve and compare the two component by
 * component, ignoring case. resolve_folder lets a caller resolve a folder once and pass the
 * ResolvedFolder to many joins.
 */
#include "platform/paths.h"

#include <algorithm>
#include <array>
#include <vector>

#include "base/path_text.h"
#include "base/text.h"

namespace varnel::platform {

namespace {

// Names that Windows opens as devices whatever folder they are in, with or without an
// extension.
constexpr std::array<std::string_view, 24> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3",   "COM4",   "COM5", "COM6", "COM7", "COM8",
    "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6",   "LPT7",   "LPT8", "LPT9", "CONIN$", "CONOUT$"};
// Computed at compile time from the table, so adding a name keeps the length bounds used by
// is_device_name right.
constexpr size_t kShortestDeviceName = std::ranges::min(kDeviceNames, {}, &std::string_view::size).size();
constexpr size_t kLongestDeviceName = std::ranges::max(kDeviceNames, {}, &std::string_view::size).size();

// Characters no Windows file name may hold; ":" would also name a drive or a data stream.
constexpr bool is_forbidden_character(char c) {
  switch (c) {
    case '<': case '>': case ':': case '"': case '|': case '?': case '*':
      return true;
    default:
      return false;
  }
}
constexpr unsigned char kFirstPrintable = 0x20;
constexpr unsigned char kDelete = 0x7F;

base::Error refused(std::string_view path, std::string_view why) {
  return base::make_error(base::error::kInvalidName, "invalid path \"" + std::string(path) + "\": " + std::string(why));
}

bool is_device_name(std::string_view component) {
  // Only the part before the first dot counts, with trailing spaces dropped: "com1 .txt" gives the
  // stem "com1", which upper-cases to "COM1" and matches.
  std::string_view stem = component.substr(0, component.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.remove_suffix(1);
  // Upper case keeps the length of ASCII text, and no device name is shorter than three
  // characters or longer than seven.
  if (base::is_ascii(stem) && (stem.size() < kShortestDeviceName || stem.size() > kLongestDeviceName)) return false;
  std::string upper = base::upper_utf8(stem);
  for (std::string_view device : kDeviceNames) {
    if (upper == device) return true;
  }
  return false;
}

std::vector<std::string> non_empty_components(std::string_view path) {
  std::vector<std::string> components;
  for (std::string& part : base::split_path(path)) {
    if (!part.empty()) components.push_back(std::move(part));
  }
  return components;
}

// True when every component of folder equals, ignoring case, the component at the same place in
// target; comparing whole components keeps "Mods2" from counting as inside "Mods". A target equal
// to the folder counts as inside.
bool is_inside(const std::vector<std::string>& folder, const std::vector<std::string>& target) {
  if (target.size() < folder.size()) return false;
  for (size_t i = 0; i < folder.size(); ++i) {
    if (!base::equal_ignoring_case(folder[i], target[i])) return false;
  }
  return true;
}

}  // namespace

base::Status check_relative_path(std::string_view relative) {
  if (relative.empty()) return refused(relative, "empty");
  if (is_separator(relative.front())) return refused(relative, "not relative");
  for (char c : relative) {
    auto byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte == kDelete) return refused(relative, "control character");
    if (is_forbidden_character(c)) return refused(relative, "character not allowed in a name");
  }
  // One trailing separator is the folder form ("Torlane\"), not an empty component.
  std::string_view body = relative;
  if (is_separator(body.back())) body.remove_suffix(1);
  // Runs once past the last separator to take the final component, so a doubled trailing separator
  // leaves an empty last component and is refused while a single one passes.
  for (size_t start = 0; start <= body.size();) {
    size_t end = start;
    while (end < body.size() && !is_separator(body[end])) ++end;
    const std::string_view component = body.substr(start, end - start);
    start = end + 1;
    if (component.empty()) return refused(relative, "empty component");
    if (component == "." || component == "..") return refused(relative, "relative component");
    // Windows drops a trailing dot or space when it opens a name, so such a component could name a
    // different entry than the one checked.
    if (component.back() == '.' || component.back() == ' ') return refused(relative, "component ends in a dot or a space");
    if (is_device_name(component)) return refused(relative, "device name");
  }
  return {};
}

base::Result<std::string> join_inside(FileSystem& files, std::string_view folder, std::string_view relative) {
  base::Result<JoinedPath> joined = join_inside_resolved(files, folder, relative);
  if (!joined) return joined.error();
  return std::move(joined->path);
}

base::Result<ResolvedFolder> resolve_folder(FileSystem& files, std::string_view folder) {
  base::Result<std::string> resolved = files.resolve(folder);
  if (!resolved) return resolved.error();
  return ResolvedFolder{std::string(folder), std::move(*resolved)};
}

base::Result<JoinedPath> join_inside_resolved(FileSystem& files, std::string_view folder, std::string_view relative) {
  base::Result<ResolvedFolder> resolved = resolve_folder(files, folder);
  if (!resolved) return resolved.error();
  return join_inside_resolved(files, *resolved, relative);
}

// The text check comes first, so resolve never sees a path with ".." or a colon in it. The target
// is resolved after joining, so a link inside the folder that points elsewhere is judged by where
// it leads.
base::Result<JoinedPath> join_inside_resolved(FileSystem& files, const ResolvedFolder& folder, std::string_view relative) {
  base::Status checked = check_relative_path(relative);
  if (!checked) return checked.error();
  std::string joined = base::join_path(folder.path, relative);
  base::Result<std::string> resolved_target = files.resolve(joined);
  if (!resolved_target) return resolved_target.error();
  // Components come from the resolved forms only; the returned path keeps the joined, unresolved
  // spelling.
  if (!is_inside(non_empty_components(folder.resolved), non_empty_components(*resolved_target))) {
    return refused(relative, "leads outside \"" + folder.path + "\"");
  }
  return JoinedPath{std::move(joined), folder.resolved, std::move(*resolved_target)};
}

}  // namespace varnel::platform
