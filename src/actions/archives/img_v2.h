#pragma once
// IMG version 2 archives: one file holding an 8-byte header (tag, entry count), the
// directory of 32-byte entries right after it, and the entries' data in 2048-byte sectors.
//
// Writes are ordered so that an interruption leaves a readable archive: data first, then
// its directory entry, then the header's count. Every offset, size and count read from the
// file is checked against its length when it is opened; a broken archive is refused.
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "actions/archives/compressor.h"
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
  // now named `name`, at it. The old data stays in the file as a hole.
  Status replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size);
  Status rename(size_t index, std::string_view name);
  // Takes the entry out of the directory (the others keep their order); its data stays.
  Status remove(size_t index);
  // Adds the marker entry (one zero sector at the end) unless an entry is named exactly
  // like it; true when it was added.
  Result<bool> add_marker();

  // From now on the data of adds and replacements that go to the end of the archive is
  // held in memory, up to kHeldBytes, and written together with the entries that follow
  // it: the data of all of them in one write, then their directory entries, then the count.
  // The file reads correctly at every point; until flush it lacks the held changes, which
  // the object already shows (reads of held data are served from memory). Any other change
  // writes what is held first.
  void hold_appends() { holding_ = true; }
  // Writes what is held. On failure the object is read back from the file, which then
  // lacks some or all of the held changes.
  Status flush();
  static constexpr size_t kHeldBytes = 1024 * 1024;

 private:
  explicit ImgV2Archive(platform::File& file) : file_(&file) {}
  Status load();
  Status check_index(size_t index) const;
  uint64_t directory_end(size_t count) const;
  // Moves the data that the directory, grown by one entry, would overlap to the end. Data
  // starts on a sector boundary, so the room left is never exactly one entry: moving when
  // the room is "32 bytes or less" and when it is "less than 32 bytes" is the same rule.
  Status make_directory_room();
  // The lowest data offset of any entry, in sectors; none without entries. The finder or
  // the hole bound knows it; otherwise, and for scan_first_data_sector, the entries are
  // looked through.
  std::optional<uint64_t> first_data_sector() const;
  std::optional<uint64_t> scan_first_data_sector() const;
  // Where `sectors` sectors of data go (see TCompressor::FindHole) with a directory of
  // `directory_count` entries. A need that no hole can meet (HoleBound) goes to the end at
  // once. Otherwise the first few writes after a load work it out in one pass over the
  // entries, which also bounds the holes again; from then on (at once after a pass that had
  // to sort the entries) a finder is kept, fed with every entry once (about as costly as
  // ten passes over entries in order) and kept up to date by every change.
  std::optional<uint64_t> find_hole(size_t directory_count, uint64_t sectors);
  // Keeps the finder (when there is one) or the hole bound in step with an entry's data
  // moving or going away; called once the directory shows the change.
  void note_data(const ImgEntry* gone, const ImgEntry* placed);
  void bound_gone(const ImgEntry& gone);
  // Where data appended at the end goes: the archive's end, past the directory.
  uint64_t end_sector(size_t directory_count) const;
  Status write_entry(size_t index, const ImgEntry& entry);
  Status write_count(size_t count);
  // Writes the entry's data, or holds it when it goes to the end (`at_end`) and holding is
  // on; true when held. A failed write reads the object back; a failed hold changes nothing.
  Result<bool> put_data(const ImgEntry& entry, base::ByteSource& data, uint64_t size, bool at_end);
  Status append_entry(const ImgEntry& entry, base::ByteSource& data, uint64_t size, bool at_end);
  // Reloads after a failed write so that the object matches what the file now holds.
  Status resync(Status failure);

  platform::File* file_;
  std::array<uint8_t, img_v2::kTagWidth> tag_{};
  ImgDirectory directory_;
  uint64_t length_ = 0;
  bool stale_ = false;
  std::optional<TCompressor> free_space_;
  int surveys_since_load_ = 0;
  // Until data other than the lowest goes away, holes only shrink, or open in front of
  // data placed past all other data: the largest hole is bounded without a finder, and
  // the first data is known. Other data going away drops the bound.
  struct HoleBound {
    uint64_t largest = 0;
    std::optional<uint64_t> first;
    uint64_t end = 0;
  };
  std::optional<HoleBound> hole_bound_;

  // What is held (see hold_appends): data for the file from `start` on, the entries the
  // file's directory holds when holding began, and those among them rewritten to point at
  // held data. The entries from file_count on are all held.
  struct Held {
    std::unique_ptr<uint8_t[]> data;  // kHeldBytes, made at the first hold
    size_t size = 0;
    uint64_t start = 0;
    size_t file_count = 0;
    std::vector<size_t> rewritten;
  };
  bool holding_ = false;
  Held held_;
};

}  // namespace varnel::archives
