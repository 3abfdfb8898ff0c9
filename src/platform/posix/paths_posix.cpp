#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>

#include "base/text.h"
#include "platform/paths.h"
#include "platform/posix/native_paths.h"

namespace varnel::platform {

namespace posix {

namespace {

constexpr char kRootDrive = 'Z';
constexpr size_t kDriveCount = 'Z' - 'A' + 1;
using DriveFolders = std::array<std::optional<std::string>, kDriveCount>;
constexpr char kDriveVariablePrefix[] = "VARNEL_DRIVE_";
constexpr std::string_view kLongPathPrefix = "\\\\?\\";
constexpr std::string_view kLongUncPrefix = "UNC\\";

char drive_letter(char c) {
  if (c >= 'a' && c <= 'z') return static_cast<char>(c - 'a' + 'A');
  return c >= 'A' && c <= 'Z' ? c : '\0';
}

// Appends one component the way Windows folds a path: "." stays where it is, ".." goes up
// but never above the root.
void push_component(std::vector<std::string>& parts, std::string_view part) {
  if (part.empty() || part == ".") return;
  if (part == "..") {
    if (!parts.empty()) parts.pop_back();
    return;
  }
  parts.emplace_back(part);
}

std::optional<std::string> working_folder() {
  std::unique_ptr<char, decltype(&std::free)> cwd(::getcwd(nullptr, 0), &std::free);
  if (!cwd) return std::nullopt;
  return std::string(cwd.get());
}

std::string normalized_folder(std::string_view native) {
  return join_native("/", split_native(native));
}

// The drive letters of the process: one setting shared by every file system and path
// mapping, as the drive letters of a compatibility layer are.
class DriveTable {
 public:
  std::optional<std::string> get(char letter) {
    std::lock_guard lock(mutex_);
    load_environment();
    return folders_[letter - 'A'];
  }

  void set(char letter, std::optional<std::string> folder) {
    std::lock_guard lock(mutex_);
    load_environment();
    folders_[letter - 'A'] = std::move(folder);
  }

  void reload() {
    std::lock_guard lock(mutex_);
    loaded_ = false;
    folders_ = {};
    load_environment();
  }

  DriveFolders all() {
    std::lock_guard lock(mutex_);
    load_environment();
    return folders_;
  }

 private:
  void load_environment() {
    if (loaded_) return;
    loaded_ = true;
    for (char letter = 'A'; letter < kRootDrive; ++letter) {
      std::string name = std::string(kDriveVariablePrefix) + letter;
      const char* value = std::getenv(name.c_str());
      if (value != nullptr && value[0] == '/') folders_[letter - 'A'] = normalized_folder(value);
    }
  }

  std::mutex mutex_;
  bool loaded_ = false;
  DriveFolders folders_;
};

DriveTable& drive_table() {
  static DriveTable table;
  return table;
}

}  // namespace

std::vector<std::string> split_native(std::string_view native) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= native.size()) {
    size_t end = native.find('/', start);
    if (end == std::string_view::npos) end = native.size();
    if (end > start) parts.emplace_back(native.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

void reload_drive_folders() { drive_table().reload(); }

std::optional<std::string> drive_folder(char letter) {
  letter = drive_letter(letter);
  if (letter == '\0') return std::nullopt;
  if (letter == kRootDrive) return std::string("/");
  return drive_table().get(letter);
}

std::optional<NativeParts> split_windows_path(std::string_view windows) {
  if (windows.find('\0') != std::string_view::npos) return std::nullopt;
  std::string text(windows);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  std::string_view rest = text;
  if (rest.starts_with(kLongPathPrefix)) {
    rest.remove_prefix(kLongPathPrefix.size());
    if (rest.starts_with(kLongUncPrefix)) return std::nullopt;
  }
  if (rest.starts_with("\\\\")) return std::nullopt;  // UNC and device paths

  NativeParts parts;
  if (rest.size() >= 2 && rest[1] == ':' && drive_letter(rest[0]) != '\0') {
    std::optional<std::string> folder = drive_folder(rest[0]);
    if (!folder) return std::nullopt;
    parts.root = *folder;
    rest.remove_prefix(2);
  } else if (rest.starts_with('\\')) {
    parts.root = "/";
  } else {
    std::optional<std::string> cwd = working_folder();
    if (!cwd) return std::nullopt;
    parts.root = "/";
    for (const std::string& part : split_native(*cwd)) parts.below.push_back(part);
  }

  // Past the drive a colon names a data stream or nothing at all.
  if (rest.find(':') != std::string_view::npos) return std::nullopt;
  parts.trailing_separator = rest.ends_with('\\');
  size_t start = 0;
  while (start <= rest.size()) {
    size_t end = rest.find('\\', start);
    if (end == std::string_view::npos) end = rest.size();
    std::string part(rest.substr(start, end - start));
    bool last = end == rest.size();
    if (part != "." && part != "..") {
      // Windows drops one trailing dot of a component, and all trailing dots and spaces
      // of the last one.
      if (part.ends_with('.') && !part.ends_with("..")) part.pop_back();
      if (last) {
        while (!part.empty() && (part.back() == '.' || part.back() == ' ')) part.pop_back();
      }
    }
    push_component(parts.below, part);
    start = end + 1;
  }
  if (parts.below.empty()) parts.trailing_separator = false;
  return parts;
}

std::string join_native(const std::string& root, const std::vector<std::string>& below) {
  std::string path = root;
  for (const std::string& part : below) {
    if (path.empty() || path.back() != '/') path += '/';
    path += part;
  }
  return path.empty() ? std::string("/") : path;
}

void match_case(const std::string& root, std::vector<std::string>& below) {
  std::string current = root;
  for (std::string& part : below) {
    std::string candidate = join_native(current, {part});
    struct stat info {};
    if (::lstat(candidate.c_str(), &info) == 0) {
      current = std::move(candidate);
      continue;
    }
    if (errno != ENOENT) return;
    DIR* folder = ::opendir(current.c_str());
    if (folder == nullptr) return;
    std::optional<std::string> match;
    while (dirent* entry = ::readdir(folder)) {
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      // Several spellings of one name may exist side by side; take the first in byte
      // order so the choice does not depend on the order of the folder.
      if (base::equal_ignoring_case(name, part) && (!match || name < *match)) match = std::string(name);
    }
    ::closedir(folder);
    if (!match) return;
    part = *match;
    current = join_native(current, {part});
  }
}

std::string native_path(std::string_view windows) {
  std::optional<NativeParts> parts = split_windows_path(windows);
  if (!parts) return {};
  match_case(parts->root, parts->below);
  std::string path = join_native(parts->root, parts->below);
  if (parts->trailing_separator) path += '/';
  return path;
}

}  // namespace posix

std::string windows_path_from_native(std::string_view native) {
  std::vector<std::string> parts;
  if (!native.starts_with('/')) {
    std::optional<std::string> cwd = posix::working_folder();
    if (cwd) parts = posix::split_native(*cwd);
  }
  for (const std::string& part : posix::split_native(native)) posix::push_component(parts, part);
  bool trailing = native.ends_with('/') && !parts.empty();

  // A path inside a configured drive folder is written with that drive, the deepest
  // folder winning, so that it reads as the compatibility layer shows it.
  char letter = posix::kRootDrive;
  size_t depth = 0;
  posix::DriveFolders drives = posix::drive_table().all();
  for (char candidate = 'A'; candidate < posix::kRootDrive; ++candidate) {
    const std::optional<std::string>& folder = drives[candidate - 'A'];
    if (!folder) continue;
    std::vector<std::string> root = posix::split_native(*folder);
    if (root.size() > parts.size() || (letter != posix::kRootDrive && root.size() <= depth)) continue;
    if (std::equal(root.begin(), root.end(), parts.begin())) {
      letter = candidate;
      depth = root.size();
    }
  }

  std::string windows{letter, ':', '\\'};
  for (size_t i = depth; i < parts.size(); ++i) {
    if (i > depth) windows += '\\';
    windows += parts[i];
  }
  if (trailing && parts.size() > depth) windows += '\\';
  return windows;
}

std::string native_path_from_windows(std::string_view windows) { return posix::native_path(windows); }

base::Status set_drive_folder(char letter, std::string_view native_folder) {
  char drive = posix::drive_letter(letter);
  if (drive == '\0' || drive == posix::kRootDrive) {
    return base::make_error(base::error::kInvalidParameter, std::string("drive ") + letter + ": cannot be mapped");
  }
  if (native_folder.empty()) {
    posix::drive_table().set(drive, std::nullopt);
    return {};
  }
  if (!native_folder.starts_with('/')) {
    return base::make_error(base::error::kInvalidParameter,
                            "drive folder \"" + std::string(native_folder) + "\" is not an absolute path");
  }
  posix::drive_table().set(drive, posix::normalized_folder(native_folder));
  return {};
}

}  // namespace varnel::platform
