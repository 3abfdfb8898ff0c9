#pragma once
// IMG version 2 archives: one file holding an 8-byte header (tag, entry count), the
// directory of 32-byte entries right after it, and the entries' data in 2048-byte sectors.
//
// Writes are ordered so that an interruption leaves a readable archive: data first, then
// its directory entry, then the header's count. Every offset, size and count read from the
// file is checked against its length when it is opened; a broken archive is refused.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "actions/archives/compressor.h"
#include "actions/archives/consistency.h"
#include "actions/archives/img_entry.h"

namespace varnel::archives {

namespace img_v2 {
inline constexpr size_t kTagAt = 0;
inline constexpr size_t kTagWidth = 4;
inline constexpr size_t kCountAt = 4;  // u32
inline constexpr size_t kHeaderSize = 8;
inline constexpr std::array<uint8_t, kTagWidth> kTag = {'V', 'E', 'R', '2'};
// The marker entry that tells the system it has seen this archive before.
inline constexpr std::string_view kMarkerName = "qtz.dff";
}  // namespace img_v2

class ImgV2Archive {
 public:
  // Writes an empty archive (tag "VER2", no entries, one sector long) into `file`.
  static Status create(platform::File& file);
  // Reads and checks the header and directory. The file must outlive the archive object.
  static Result<ImgV2Archive> open(platform::File& file);

  const std::array<uint8_t, img_v2::kTagWidth>& tag() const { return tag_; }
  // What the check found when the archive was opened: nothing fatal.
  const ConsistencyReport& consistency() const { return consistency_; }
  // The directory is kept as the file holds it and decoded only when asked for whole:
  // the few entries an install touches are read in place.
  std::vector<ImgEntry> entries() const { return decode_img_directory(directory_.bytes_from(0), count()); }
  const ImgDirectory& directory() const { return directory_; }
  size_t count() const { return directory_.size(); }
  ImgEntry entry(size_t index) const { return directory_.entry(index); }

  // The first (or last) entry with this name.
  std::optional<size_t> find(std::string_view name, NameMatch match = NameMatch::kIgnoreCase) const;
  std::optional<size_t> find_last(std::string_view name, NameMatch match = NameMatch::kIgnoreCase) const;

  // Streams the entry's size × 2048 bytes into `out`.
  Status read(size_t index, base::ByteSink& out);
  Result<std::vector<uint8_t>> read(size_t index);

  // Adds an entry with `size` bytes from `data`, placed by TCompressor; grows the
  // directory first, moving the data that lies in its way to the end of the archive.
  Status add(std::string_view name, base::ByteSource& data, uint64_t size);
  // Writes new data for the entry at a place chosen by TCompressor and points the entry,
  // now named `name`, at it. The old data stays in the file as a hole. An undo passes the
  // entry's former offset `at`: used when those sectors are free.
  Status replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                 std::optional<uint32_t> at = std::nullopt);
  // Puts an entry back at `index` of the directory (the entries from there on move one
  // down), its data at sector `at` when free, else where an add would put it.
  Status insert(size_t index, std::string_view name, base::ByteSource& data, uint64_t size, uint32_t at);
  Status rename(size_t index, std::string_view name);
  // Takes the entry out of the directory (the others keep their order); its data stays.
  Status remove(size_t index);
  // Adds the marker entry (one zero sector at the end) unless an entry is named exactly
  // like it; true when it was added.
  Result<bool> add_marker();

  // What an undo needs to give the file back as it was: its length, the entries an add
  // moves to the end to make room for its slot (their data lies where the directory
  // grows), where the directory ends (an add writes its slot there), writing bytes back
  // where nothing is in use, and cutting the file after its last byte in use.
  uint64_t length() const { return length_; }
  std::vector<size_t> in_way_of_add() const;
  uint64_t directory_end() const { return directory_end(count()); }
  // The file's bytes at [at, at + size) that lie before its end. Those of the room between
  // the directory and the first data, which only directory slots are written over, are
  // read once for a run of adds.
  Result<std::vector<uint8_t>> read_bytes(uint64_t at, uint64_t size);
  Status put_back_unused(uint64_t at, std::span<const uint8_t> bytes);
  Status cut_unused_end(uint64_t not_below);

  // From now on the directory slots of added entries, and the count, are not written with
  // each entry but by write_new_entries (at the latest with the next removal), so that a
  // run of adds writes its part of the directory once. Meanwhile the file reads correctly:
  // it holds the new entries' data but does not list them yet.
  void defer_new_entries() { deferring_ = true; }
  Status write_new_entries();

 private:
  explicit ImgV2Archive(platform::File& file) : file_(&file) {}
  Status load();
  Status check_index(size_t index) const;
  uint64_t directory_end(size_t count) const;
  // Where data appended at the end goes with a directory of `directory_count` entries:
  // past the archive's end (a short last sector included), past every sector an entry
  // claimed when it was opened, and past the directory.
  uint64_t end_sector(size_t directory_count) const;
  // The finder of free space, made from the entries at its first use and kept in step with
  // every change after that, with its floor under a directory of `directory_count` entries.
  TCompressor& free_space(size_t directory_count);
  // The lowest data offset of any entry, in sectors; none without entries. The finder
  // knows it; without one (a marker needs no place) the entries are looked through.
  std::optional<uint64_t> first_data_sector() const;
  // Moves the data that the directory, grown by one entry, would overlap to the end. Data
  // starts on a sector boundary, so the room left is never exactly one entry: moving when
  // the room is "32 bytes or less" and when it is "less than 32 bytes" is the same rule.
  Status make_directory_room();
  Status write_entry(size_t index, const ImgEntry& entry);
  Status write_count(size_t count);
  // Writes the data, then (unless deferred) its directory entry and the count.
  Status append_entry(const ImgEntry& entry, base::ByteSource& data, uint64_t size);
  // Points the entry at `index` elsewhere in the object and the finder (the file shows it).
  void move_entry(size_t index, const ImgEntry& moved);
  // Whether [begin, end) lies past a directory of `directory_count` entries and no entry
  // but `except` has data there.
  bool unused(uint64_t begin, uint64_t end, size_t directory_count, std::optional<size_t> except) const;
  // Sector `at` when `sectors` fit there unused, or where other entries claim them, the
  // data (`size` bytes from `data`, then read into `held`) is the same as the file holds;
  // else what the finder picks.
  Result<uint64_t> place_for(std::optional<uint32_t> at, uint32_t sectors, size_t directory_count,
                             std::optional<size_t> except, base::ByteSource& data, uint64_t size,
                             std::vector<uint8_t>& held);
  // Places `sectors` for the data of entry `name` (`size` bytes from `data`) as place_for
  // does and writes them there; the entry that points at them.
  Result<ImgEntry> write_data(std::optional<uint32_t> at, uint32_t sectors, size_t directory_count,
                              std::optional<size_t> except, std::string_view name, base::ByteSource& data,
                              uint64_t size);
  // Reloads after a failed write so that the object matches what the file now holds.
  Status resync(Status failure);

  platform::File* file_;
  std::array<uint8_t, img_v2::kTagWidth> tag_{};
  ImgDirectory directory_;
  uint64_t length_ = 0;
  size_t file_count_ = 0;  // the entries the file's directory lists
  bool deferring_ = false;
  // The room before the first data as read from room_at_; forgotten when the directory
  // shrinks or bytes are put back.
  std::vector<uint8_t> room_;
  uint64_t room_at_ = 0;
  bool stale_ = false;
  std::optional<TCompressor> free_space_;
  ConsistencyReport consistency_;
  uint64_t claimed_end_ = 0;  // sectors
};

}  // namespace varnel::archives
