#pragma once
// A file system for tests that passes every call to another one (normally the native one
// over a temporary folder) and fails the calls it is told to: "the 3rd write", "every write
// to a path containing gta3.img from the 2nd on", "the 7th call of any kind". It counts the
// calls, so a test can run a scenario once, read how many steps it took, and then fail each
// step in turn. Single-threaded; files it opens must not outlive it.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace varnel::platform::testing {

enum class Operation {
  kAny,  // every call that can fail (all below; file_exists and folder_exists cannot)
  kOpen,
  kRead,
  kWrite,
  kSeek,
  kPosition,
  kSize,
  kTruncate,
  kFlush,
  kFileSize,
  kDeleteFile,
  kRename,
  kAttributes,
  kSetAttributes,
  kCreateFolders,
  kRemoveFolder,
  kList,
  kResolve,
};

inline constexpr size_t kOperationCount = static_cast<size_t>(Operation::kResolve) + 1;

std::string_view operation_name(Operation operation);

struct Fault {
  Operation operation = Operation::kAny;
  // The nth call that matches `operation` and `path_part`, counted from when the fault was
  // added, fails (1 is the first).
  uint64_t nth = 1;
  // When not empty, only calls on paths containing this text, ignoring case, count; file
  // calls go by the path the file was opened with, a rename by either of its paths.
  std::string path_part;
  uint32_t code = base::error::kDiskFull;
  // A failing write first lets this many bytes through (a short write).
  size_t bytes_before_failure = 0;
  // Every matching call from the nth on fails, as a disk that stays full does.
  bool sticky = false;

  // Fault::nth_call(Operation::kWrite, 3).with_code(5).on_paths_containing("gta3.img")
  static Fault nth_call(Operation operation, uint64_t nth);
  Fault with_code(uint32_t error_code) const;
  Fault on_paths_containing(std::string part) const;
  Fault writing_first(size_t bytes) const;
  Fault and_every_later_call() const;
};

class FaultyFileSystem final : public FileSystem {
 public:
  explicit FaultyFileSystem(FileSystem& inner) : inner_(inner) {}

  void add_fault(Fault fault);

  // Power cuts. A file whose path contains a tracked part loses, at a cut, every write made
  // since its last flush (what a disk may hold afterwards while other files' writes
  // survive). From the nth call of any kind on (counted from now) every call fails with 31,
  // as if the machine had stopped, until power_cut() puts the tracked files back as they
  // were at their last flush and lets calls through again.
  void track_unflushed_writes(std::string path_part);
  void crash_at_call(uint64_t nth);
  // Flushes reach only the model above, not the disk below: a test of many runs need not
  // wait for the disk, which the model stands in for.
  void model_flushes_only() { model_flushes_only_ = true; }
  bool crashed() const { return crashed_; }
  void power_cut();
  // A disk with `bytes` of room left: a write that would grow files past it writes what fits
  // and fails with 112; deleting or cutting files gives room back.
  void limit_free_space(uint64_t bytes) { free_space_ = bytes; }
  void lift_space_limit() { free_space_.reset(); }
  bool limits_space() const { return free_space_.has_value(); }
  // How much of a write of `size` bytes at `offset` into `file` fits (all when no limit is
  // set); takes that room.
  size_t room_for(File& file, uint64_t offset, size_t size);
  void give_back(uint64_t bytes);

  // The file calls below report what they are about to change, and what reached the disk.
  void before_change(const std::string& path);
  void flushed(const std::string& path);
  bool flushes_reach_the_disk() const { return !model_flushes_only_; }
  void clear_faults();
  // Calls made so far of one operation, or of all that can fail (kAny).
  uint64_t calls(Operation operation = Operation::kAny) const;
  // How many calls were failed on purpose so far.
  uint64_t injected() const { return injected_; }
  void reset_counts();

  Result<std::unique_ptr<File>> open(std::string_view path, Access access, unsigned share_mode,
                                     Disposition disposition) override;
  bool file_exists(std::string_view path) override;
  bool folder_exists(std::string_view path) override;
  Result<uint64_t> file_size(std::string_view path) override;
  Status delete_file(std::string_view path) override;
  Status rename(std::string_view from, std::string_view to) override;
  Status rename_durably(std::string_view from, std::string_view to) override;
  Result<uint32_t> attributes(std::string_view path) override;
  Status set_attributes(std::string_view path, uint32_t attributes) override;
  Status create_folders(std::string_view path) override;
  Status remove_folder(std::string_view path) override;
  Result<std::vector<FolderEntry>> list(std::string_view folder) override;
  Result<std::string> resolve(std::string_view path) override;

  struct Injected {
    base::Error error;
    size_t bytes_before_failure = 0;
  };
  // Counts one call and returns the failure to inject into it, if any; the files this
  // opens report their calls here.
  std::optional<Injected> count(Operation operation, std::string_view path, std::string_view other_path = {});

 private:
  struct ArmedFault {
    Fault fault;
    std::string upper_part;
    uint64_t seen = 0;
  };

  FileSystem& inner_;
  std::vector<ArmedFault> faults_;
  std::array<uint64_t, kOperationCount> calls_{};
  uint64_t injected_ = 0;
  std::vector<std::string> tracked_parts_;  // upper-cased
  // Tracked files written since their last flush, with their contents at that flush
  // (none: the file was not there).
  std::map<std::string, std::optional<std::vector<uint8_t>>> unflushed_;
  uint64_t crash_at_ = 0;  // in calls of any kind; 0: no crash planned
  bool crashed_ = false;
  bool model_flushes_only_ = false;
  std::optional<uint64_t> free_space_;
};

}  // namespace varnel::platform::testing
