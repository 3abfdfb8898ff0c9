#pragma once
// IMG version 1 archives: a directory file (".dir") of 32-byte entries with no header, and
// a data file (".img") of 2048-byte sectors with no header. Names compare exactly.
//
// New data is appended to the data file before its entry is written; a shorter directory
// is written before the file is cut. Every entry is checked against the data file's length
// when the archive is opened.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/consistency.h"
#include "actions/archives/img_entry.h"

namespace varnel::archives {

namespace img_v1 {
inline constexpr std::string_view kDataExtension = ".img";
inline constexpr std::string_view kDirectoryExtension = ".dir";
inline constexpr std::string_view kMarkerName = "qtz.lbl";
// The new directory file is written under the directory's name plus this, then renamed.
inline constexpr std::string_view kNewDirectorySuffix = ".new";
}  // namespace img_v1

// The directory file beside a data file: same folder and name, extension ".dir".
std::string img_v1_directory_path(std::string_view data_path);

// Writes `directory` as the whole directory file at `directory_path`: into a new file beside
// it, then renamed over it, so that an interruption leaves the old directory or the new
// one, never an emptied one. Handles open on the old file keep reading the old one.
Status replace_img_v1_directory(platform::FileSystem& files, std::string_view directory_path,
                                const ImgDirectory& directory);

class ImgV1Archive {
 public:
  // Both files must outlive the archive object. A directory length that is not a multiple
  // of 32 leaves its trailing bytes unread.
  static Result<ImgV1Archive> open(platform::File& data, platform::File& directory);

  const std::vector<ImgEntry>& entries() const { return entries_; }
  // The directory as the file holds it, with whatever other tools left after the names.
  const ImgDirectory& directory() const { return slots_; }
  // What the check found when the archive was opened: nothing fatal.
  const ConsistencyReport& consistency() const { return consistency_; }
  std::optional<size_t> find(std::string_view name, NameMatch match = NameMatch::kExact) const;
  std::optional<size_t> find_last(std::string_view name, NameMatch match = NameMatch::kExact) const;

  Status read(size_t index, base::ByteSink& out);
  Result<std::vector<uint8_t>> read(size_t index);

  // Appends the data to the data file and the entry to the directory.
  Status add(std::string_view name, base::ByteSource& data, uint64_t size);
  // Data of the same or fewer sectors is written in place, unless another entry claims
  // those sectors too; more goes to the end. An undo
  // passes the entry's former offset `at`: used when those sectors are free.
  Status replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                 std::optional<uint32_t> at = std::nullopt);
  // Puts an entry back at `index` of the directory, its data at sector `at` when free,
  // else at the end.
  Status insert(size_t index, std::string_view name, base::ByteSource& data, uint64_t size, uint32_t at);
  Status rename(size_t index, std::string_view name);
  // The directory becomes 32 bytes shorter; the data file is not touched. In place: an
  // action that has the file system at hand uses replace_img_v1_directory instead.
  Status remove(size_t index);
  // Adds the marker entry (one zero sector at the end) unless an entry is named exactly
  // like it; true when it was added.
  Result<bool> add_marker();

  // The data file's length, and cutting it after its last sector in use, not below
  // `not_below`: what an undo needs to give it back as it was.
  uint64_t data_length() const { return data_length_; }
  Status cut_unused_end(uint64_t not_below);

 private:
  ImgV1Archive(platform::File& data, platform::File& directory) : data_(&data), directory_(&directory) {}
  Status load();
  Status check_index(size_t index) const;
  Result<uint32_t> end_sector() const;
  Status write_entry(size_t index, const ImgEntry& entry);
  Status append_entry(const ImgEntry& entry, base::ByteSource& data, uint64_t size);
  // `at` when `sectors` fit there and no entry but `except` uses them.
  std::optional<uint32_t> free_at(std::optional<uint32_t> at, uint32_t sectors, std::optional<size_t> except) const;
  // `at` also when other entries claim those sectors but the data (`size` bytes from
  // `data`, then read into `held`) is the same there as the file holds: an undo puts an
  // entry back over what it shared.
  Result<std::optional<uint32_t>> back_at(std::optional<uint32_t> at, uint32_t sectors, std::optional<size_t> except,
                                          base::ByteSource& data, uint64_t size, std::vector<uint8_t>& held) const;
  Status resync(Status failure);

  platform::File* data_;
  platform::File* directory_;
  std::vector<ImgEntry> entries_;
  ImgDirectory slots_;  // the same entries, as their bytes
  uint64_t data_length_ = 0;
  bool stale_ = false;
  ConsistencyReport consistency_;
  // Bytes up to the furthest end any entry claimed when the archive was opened: appended
  // data goes past it, so that it never lands where an entry claims data beyond the file.
  uint64_t claimed_end_ = 0;
};

}  // namespace varnel::archives
