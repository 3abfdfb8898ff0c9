#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__linux__)
#include <linux/magic.h>
#include <sys/inotify.h>
#include <sys/vfs.h>
#endif

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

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

struct FolderIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderIdentity&) const = default;
};

FolderIdentity identity_of(const struct stat& info) { return FolderIdentity{info.st_dev, info.st_ino}; }

// The names in a folder, "." and ".." left out.
std::vector<std::string> read_names(DIR* folder) {
  std::vector<std::string> names;
  while (dirent* entry = ::readdir(folder)) {
    std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  return names;
}

// Several spellings of one name may exist side by side; the first in byte order is taken
// so the choice does not depend on the order of the folder.
template <typename Names>
std::optional<std::string> first_matching(const Names& names, std::string_view wanted) {
  std::optional<std::string> match;
  for (const std::string& name : names) {
    if (base::equal_ignoring_case(name, wanted) && (!match || name < *match)) match = name;
  }
  return match;
}

// What a folder holds under a name, ignoring case.
struct Lookup {
  bool folder_found = false;
  std::optional<std::string> match;
};

Lookup list_and_match(const std::string& folder, std::string_view wanted) {
  DIR* handle = ::opendir(folder.c_str());
  if (handle == nullptr) return {};
  std::vector<std::string> names = read_names(handle);
  ::closedir(handle);
  return {true, first_matching(names, wanted)};
}

#if defined(__linux__)

// Folder listings kept between calls, so that matching letter case does not read a folder
// again for every name missing in it (many new files in one folder would otherwise list it
// once per file and per call: work that grows with the square of the file count).
//
// A listing is kept only while the kernel reports every change to its folder (inotify),
// whoever makes it: the creates, renames and deletes of this process arrive the same way
// as anyone else's, and the queue is read before every answer, so a change that finished
// before a call is always seen. Listings are kept only on local file systems, where every
// change passes through this kernel, and are tied to the folder itself (device and inode):
// a folder moved away, replaced or reached through a moved parent is listed afresh.
class FolderListings {
 public:
  static FolderListings& instance() {
    static FolderListings listings;
    return listings;
  }

  Lookup matching_entry(const std::string& folder, std::string_view wanted) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return {};
    const FolderIdentity folder_identity = identity_of(info);
    std::lock_guard lock(mutex_);
    if (!watching()) return list_and_match(folder, wanted);
    apply_changes();
    if (auto known = watch_of_path_.find(folder); known != watch_of_path_.end()) {
      Listing& listing = listings_.at(known->second);
      if (listing.identity == folder_identity) return {true, match(listing, wanted)};
      forget(known->second);
    }
    if (listings_.size() >= kMaxFolders) forget_all();
    return watch_and_match(folder, folder_identity, wanted);
  }

 private:
  static constexpr size_t kMaxFolders = 256;
  static constexpr uint32_t kEntryEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO;
  static constexpr uint32_t kFolderGoneEvents = IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT | IN_IGNORED;
  static constexpr size_t kEventBufferSize = 64 * (sizeof(inotify_event) + NAME_MAX + 1);

  struct Listing {
    FolderIdentity identity;
    std::vector<std::string> paths;  // the spellings of the folder this listing answers for
    std::map<std::string, std::set<std::string>> names;  // upper-cased name -> names on disk
  };

  static bool local_file_system(int fd) {
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0) return false;
    // Network and user-space file systems change without this kernel seeing it.
    switch (static_cast<unsigned long>(info.f_type)) {
      case EXT4_SUPER_MAGIC:
      case XFS_SUPER_MAGIC:
      case BTRFS_SUPER_MAGIC:
      case F2FS_SUPER_MAGIC:
      case TMPFS_MAGIC:
      case OVERLAYFS_SUPER_MAGIC:
        return true;
      default:
        return false;
    }
  }

  bool watching() {
    if (notify_fd_ < 0 && !unavailable_) {
      notify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
      unavailable_ = notify_fd_ < 0;
    }
    return notify_fd_ >= 0;
  }

  static std::optional<std::string> match(const Listing& listing, std::string_view wanted) {
    auto spellings = listing.names.find(base::upper_utf8(wanted));
    if (spellings == listing.names.end()) return std::nullopt;
    return first_matching(spellings->second, wanted);
  }

  static void add_name(Listing& listing, std::string name) {
    std::string key = base::upper_utf8(name);
    listing.names[std::move(key)].insert(std::move(name));
  }

  static void remove_name(Listing& listing, const std::string& name) {
    auto spellings = listing.names.find(base::upper_utf8(name));
    if (spellings == listing.names.end()) return;
    spellings->second.erase(name);
    if (spellings->second.empty()) listing.names.erase(spellings);
  }

  Lookup watch_and_match(const std::string& folder, FolderIdentity folder_identity, std::string_view wanted) {
    // Watching starts before the folder is read: a change made meanwhile is both in the
    // listing and in the queue, and applying it twice changes nothing.
    const int watch = ::inotify_add_watch(notify_fd_, folder.c_str(), kEntryEvents | kFolderGoneEvents | IN_ONLYDIR);
    if (watch < 0) return list_and_match(folder, wanted);
    DIR* handle = ::opendir(folder.c_str());
    if (handle == nullptr) {
      if (!listings_.contains(watch)) (void)::inotify_rm_watch(notify_fd_, watch);
      return {};
    }
    struct stat info {};
    const bool same_folder = ::fstat(::dirfd(handle), &info) == 0 && identity_of(info) == folder_identity;
    const bool keep = same_folder && local_file_system(::dirfd(handle));
    std::vector<std::string> names = read_names(handle);
    ::closedir(handle);
    auto existing = listings_.find(watch);
    if (!keep || (existing != listings_.end() && existing->second.identity != folder_identity)) {
      if (existing == listings_.end()) (void)::inotify_rm_watch(notify_fd_, watch);
      return {true, first_matching(names, wanted)};
    }
    // Another spelling of a folder already listed shares its watch and its listing.
    Listing& listing = existing != listings_.end() ? existing->second : listings_[watch];
    if (existing == listings_.end()) {
      listing.identity = folder_identity;
      for (std::string& name : names) add_name(listing, std::move(name));
    }
    listing.paths.push_back(folder);
    watch_of_path_[folder] = watch;
    return {true, match(listing, wanted)};
  }

  // Brings every listing up to date with the changes reported since the last call.
  void apply_changes() {
    alignas(inotify_event) char buffer[kEventBufferSize];
    while (true) {
      const ssize_t count = ::read(notify_fd_, buffer, sizeof buffer);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && errno == EAGAIN) return;
      if (count <= 0) {
        forget_all();
        return;
      }
      for (ssize_t at = 0; at < count;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        if (!apply(*event)) return;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
    }
  }

  // False when every listing was dropped.
  bool apply(const inotify_event& event) {
    if ((event.mask & IN_Q_OVERFLOW) != 0) {
      forget_all();
      return false;
    }
    auto listing = listings_.find(event.wd);
    if (listing == listings_.end()) return true;
    if ((event.mask & kFolderGoneEvents) != 0) {
      forget(event.wd);
      return true;
    }
    if (event.len == 0) return true;
    const std::string name(event.name);
    if ((event.mask & (IN_CREATE | IN_MOVED_TO)) != 0) add_name(listing->second, name);
    if ((event.mask & (IN_DELETE | IN_MOVED_FROM)) != 0) remove_name(listing->second, name);
    return true;
  }

  void forget(int watch) {
    auto listing = listings_.find(watch);
    if (listing == listings_.end()) return;
    for (const std::string& path : listing->second.paths) watch_of_path_.erase(path);
    listings_.erase(listing);
    // A watch the kernel dropped already is refused here, which is fine.
    (void)::inotify_rm_watch(notify_fd_, watch);
  }

  // Closing the queue drops every watch with it; the next call opens a new one.
  void forget_all() {
    listings_.clear();
    watch_of_path_.clear();
    if (notify_fd_ >= 0) ::close(notify_fd_);
    notify_fd_ = -1;
  }

  std::mutex mutex_;
  int notify_fd_ = -1;
  bool unavailable_ = false;
  std::unordered_map<int, Listing> listings_;
  std::unordered_map<std::string, int> watch_of_path_;
};

Lookup matching_entry(const std::string& folder, std::string_view wanted) {
  return FolderListings::instance().matching_entry(folder, wanted);
}

#else

Lookup matching_entry(const std::string& folder, std::string_view wanted) { return list_and_match(folder, wanted); }

#endif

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

size_t match_case_prefix(const std::string& root, std::vector<std::string>& below) {
  // Most paths exist as spelled: one look settles them.
  struct stat info {};
  if (below.empty() || ::lstat(join_native(root, below).c_str(), &info) == 0) return below.size();
  int failure = errno;
  // A new file in an existing folder: the folder's listing answers at once.
  if (failure == ENOENT) {
    Lookup last = matching_entry(join_native(root, leading(below, below.size() - 1)), below.back());
    if (last.folder_found) {
      if (!last.match) return below.size() - 1;
      below.back() = std::move(*last.match);
      return below.size();
    }
  }
  // Else the deepest prefix that exists as spelled, looked for from the end.
  size_t exact = below.size() - 1;
  for (; exact > 0; --exact) {
    if (::lstat(join_native(root, leading(below, exact)).c_str(), &info) == 0) break;
    failure = errno;
  }
  std::string current = join_native(root, leading(below, exact));
  for (size_t i = exact; i < below.size(); ++i) {
    if (i > exact) {
      std::string candidate = join_native(current, {below[i]});
      if (::lstat(candidate.c_str(), &info) == 0) {
        current = std::move(candidate);
        continue;
      }
      failure = errno;
    }
    if (failure != ENOENT) return i;
    Lookup found = matching_entry(current, below[i]);
    if (!found.match) return i;
    below[i] = std::move(*found.match);
    current = join_native(current, {below[i]});
  }
  return below.size();
}

void match_case(const std::string& root, std::vector<std::string>& below) { (void)match_case_prefix(root, below); }

std::vector<std::string> leading(const std::vector<std::string>& parts, size_t count) {
  return {parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(std::min(count, parts.size()))};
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
