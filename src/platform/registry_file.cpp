/*
 * Keeps each root's tree in a registry export file and runs every TreeRegistry operation through
 * with_tree. with_tree loads the file, lets the work change the tree in memory, and saves it only
 * when the tree differs. Processes serialise their writes on an exclusively opened lock file, and
 * threads serialise on the recursive mutex. begin_changes keeps both the lock and the mutex held
 * until the matching end_changes; in between, with_scope_tree serves each root from a copy loaded
 * once, and end_changes writes the changed roots when the outermost scope closes.
 */
#include "platform/registry_file.h"

#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/path_text.h"
#include "platform/paths.h"
#include "platform/registry_text.h"

namespace varnel::platform {

namespace {

using base::make_error;

constexpr std::string_view kFileExtension = ".reg";
constexpr std::string_view kNewFileSuffix = ".new";
constexpr std::string_view kLockFileName = "registry.lock";
// A writer holds the lock for the milliseconds of one change; waiting up to five seconds
// rides out a busy moment without hanging on a lock that is never released.
constexpr int kLockAttempts = 500;
constexpr std::chrono::milliseconds kLockRetryDelay{10};
constexpr size_t kReadChunk = 64 * 1024;
// Reading asks for every share flag, so that it does not conflict with other handles open on the
// file.
constexpr unsigned kShareAll = share::kRead | share::kWrite | share::kDelete;

constexpr char kFolderVariable[] = "VARNEL_REGISTRY";
constexpr char kDataHomeVariable[] = "XDG_DATA_HOME";
constexpr char kHomeVariable[] = "HOME";
constexpr std::string_view kDataHomeBelowHome = "/.local/share";
constexpr std::string_view kFolderBelowDataHome = "/varnel/registry";

// Reads until read_some reports zero bytes; a failed read drops everything read so far.
Result<std::string> read_whole(File& file) {
  std::string bytes;
  std::vector<uint8_t> chunk(kReadChunk);
  while (true) {
    Result<size_t> count = file.read_some(chunk);
    if (!count) return count.error();
    if (*count == 0) return bytes;
    bytes.append(reinterpret_cast<const char*>(chunk.data()), *count);
  }
}

// kCreateAlways truncates a .new file left by an earlier failed save. The flush is part of the
// result, so an incompletely written file is never renamed into place.
Status write_new_file(FileSystem& files, const std::string& path, std::string_view bytes) {
  Result<std::unique_ptr<File>> file = files.open(path, Access::kWrite, share::kNone, Disposition::kCreateAlways);
  if (!file) return file.error();
  Status written = (*file)->write_all({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  if (!written) return written;
  return (*file)->flush();
}

Status no_folder() {
  return make_error(base::error::kPathNotFound, "no folder for the registry files (set VARNEL_REGISTRY)");
}

std::string variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// Base folders of the desktop standards count only when absolute.
std::string absolute_variable(const char* name) {
  std::string value = variable(name);
  // A relative value is ignored: with XDG_DATA_HOME="data" the folder falls back to HOME.
  return value.starts_with('/') ? value : std::string();
}

}  // namespace

FileRegistry::FileRegistry(FileSystem& files, std::string folder)
    : files_(files), folder_(base::with_trailing_backslash(folder)) {}

std::string FileRegistry::file_path(RegistryRoot root) const {
  return folder_ + std::string(registry_root_name(root)) + std::string(kFileExtension);
}

Status FileRegistry::begin_changes() {
  std::unique_lock guard(mutex_);
  // Only the outermost scope takes the lock file; nested scopes only count. On failure the guard
  // unlocks on return and the depth stays unchanged.
  if (scope_depth_ == 0) {
    if (folder_.empty()) return no_folder();
    Result<std::unique_ptr<File>> locked = lock();
    if (!locked) return locked.error();
    scope_lock_ = std::move(*locked);
  }
  ++scope_depth_;
  // The scope keeps the mutex until end_changes: no other thread sees or changes the trees
  // in between.
  guard.release();
  return {};
}

Status FileRegistry::end_changes() {
  // Locks a second level; the guard releases it on return, and the explicit unlock below releases
  // the level begin_changes took.
  std::lock_guard guard(mutex_);
  if (scope_depth_ == 0) return make_error(base::error::kInvalidParameter, "no scope of registry changes is open");
  Status kept;
  if (--scope_depth_ == 0) {
    for (size_t at = 0; at < scope_trees_.size(); ++at) {
      ScopeTree& scope = scope_trees_[at];
      if (scope.changed) {
        Status saved = save(static_cast<RegistryRoot>(at), *scope.tree);
        // Only the first save failure is kept, but the later roots are still saved. Each slot is
        // reset so that the next scope reads the file again.
        if (kept) kept = saved;
      }
      scope = ScopeTree{};
    }
    // The lock file is released only after every save, so no other process can write between the
    // saves of the two roots.
    scope_lock_.reset();
  }
  mutex_.unlock();  // the one begin_changes took
  return kept;
}

// The first use of a root in the scope loads it, and later calls reuse that copy. A change works
// on the copy and is rolled back to `before` when the work fails. changed is set only when the
// tree really differs, so a no-op change writes nothing at the end.
Status FileRegistry::with_scope_tree(RegistryRoot root, bool changes, const Work& work) {
  ScopeTree& scope = scope_trees_[static_cast<size_t>(root)];
  if (!scope.tree) {
    Result<RegistryKey> tree = load(root);
    if (!tree) return tree.error();
    scope.tree = std::move(*tree);
  }
  if (!changes) return work(*scope.tree);
  RegistryKey before = *scope.tree;
  Status done = work(*scope.tree);
  if (!done) {
    *scope.tree = std::move(before);
  } else if (!(*scope.tree == before)) {
    scope.changed = true;
  }
  return done;
}

Status FileRegistry::with_tree(RegistryRoot root, bool changes, const Work& work) {
  std::lock_guard guard(mutex_);
  if (folder_.empty()) return no_folder();
  // Inside a scope the mutex and the lock are already held, so the work goes to the scope's copy.
  if (scope_depth_ > 0) return with_scope_tree(root, changes, work);
  std::unique_ptr<File> held;
  // Only changes take the lock file. Reads take none and rely on save replacing the file by a
  // rename.
  if (changes) {
    Result<std::unique_ptr<File>> locked = lock();
    if (!locked) return locked.error();
    held = std::move(*locked);
  }
  Result<RegistryKey> tree = load(root);
  if (!tree) return tree.error();
  RegistryKey before = changes ? *tree : RegistryKey{};
  Status done = work(*tree);
  // Nothing is written when the work failed, when only reading, or when the tree came out equal.
  // An unparsable file fails in load before this point, so it is never overwritten.
  if (!done || !changes || *tree == before) return done;
  return save(root, *tree);
}

Result<RegistryKey> FileRegistry::load(RegistryRoot root) {
  std::string path = file_path(root);
  Result<std::unique_ptr<File>> file = files_.open(path, Access::kRead, kShareAll, Disposition::kOpenExisting);
  if (!file) {
    // A missing file or folder reads as an empty tree, so a fresh registry starts empty. Other
    // open errors fail the call, and parse errors are prefixed with the file's path.
    bool missing = file.code() == base::error::kFileNotFound || file.code() == base::error::kPathNotFound;
    if (missing) return RegistryKey{};
    return file.error();
  }
  Result<std::string> bytes = read_whole(**file);
  if (!bytes) return bytes.error();
  Result<RegistryKey> tree = parse_registry_file(*bytes, root);
  if (!tree) return make_error(tree.code(), "\"" + path + "\" " + tree.error().message);
  return tree;
}

Status FileRegistry::save(RegistryRoot root, const RegistryKey& tree) {
  std::string path = file_path(root);
  // Written beside the old file and renamed over it, so a reader finds either the whole old file
  // or the whole new one.
  std::string fresh = path + std::string(kNewFileSuffix);
  Status saved = write_new_file(files_, fresh, format_registry_file(tree, root));
  if (saved) saved = files_.rename(fresh, path);
  // The delete result is ignored so that the first error stays the one returned.
  if (!saved) (void)files_.delete_file(fresh);
  return saved;
}

Result<std::unique_ptr<File>> FileRegistry::lock() {
  // The folder is created here, so it first appears when a change is made.
  Status made = files_.create_folders(folder_);
  if (!made) return made.error();
  std::string path = folder_ + std::string(kLockFileName);
  for (int attempt = 1;; ++attempt) {
    Result<std::unique_ptr<File>> file = files_.open(path, Access::kReadWrite, share::kNone, Disposition::kOpenAlways);
    // Only a sharing violation is retried: another holder has the file open without sharing. Any
    // other error returns at once, and after the 500th attempt the violation itself is returned.
    // The lock lasts as long as the returned File.
    if (file || file.code() != base::error::kSharingViolation || attempt == kLockAttempts) return file;
    std::this_thread::sleep_for(kLockRetryDelay);
  }
}

std::string registry_folder_from_environment() {
  // VARNEL_REGISTRY is taken as given, even when relative. For example, with it and XDG_DATA_HOME
  // unset and HOME=/home/user, the folder is /home/user/.local/share/varnel/registry, then turned
  // into Windows form.
  std::string folder = variable(kFolderVariable);
  if (folder.empty()) {
    std::string data_home = absolute_variable(kDataHomeVariable);
    if (data_home.empty()) {
      std::string home = absolute_variable(kHomeVariable);
      if (!home.empty()) data_home = home + std::string(kDataHomeBelowHome);
    }
    if (!data_home.empty()) folder = data_home + std::string(kFolderBelowDataHome);
  }
  return folder.empty() ? std::string() : windows_path_from_native(folder);
}

}  // namespace varnel::platform
