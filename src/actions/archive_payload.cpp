/*
 * Reads, writes and checks the entry lists of archive records. A list opens with a little-endian
 * u32 count whose kFormerPlaceFlag bit says whether a former place follows each entry; each entry
 * is a fixed-size block of path field, zero-terminated name field and u32 data size, then its
 * former place when flagged, then data_size bytes in payloads that carry data. walk_entries checks
 * a package payload in that order, pack_entries builds one from a manifest table without former
 * places, and write_archive_one and write_archive_removals always set the flag. The N3 and N4
 * record kinds bind these for payloads with and without data.
 */
#include "actions/archive_payload.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/package_source.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

base::Result<ArchiveCount> read_archive_count(base::ByteSource& source) {
  auto count = base::read_u32le(source);
  if (!count) return count.error();
  // The flag bit is stripped from the count and reported as with_places: a stored value of
  // kFormerPlaceFlag | 2 reads as two entries, each followed by a former place.
  return ArchiveCount{*count & ~kFormerPlaceFlag, (*count & kFormerPlaceFlag) != 0};
}

// Writes the count as given; only write_count_with_places adds the flag, so a count written here
// announces no former places unless the caller has set the bit.
base::Status write_archive_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

namespace {

// A little-endian 64-bit value built from two 32-bit halves, the low half first.
uint64_t load_u64le(const uint8_t* at) { return base::load_u32le(at) | (uint64_t{base::load_u32le(at + 4)} << 32); }

void store_u64le(uint8_t* at, uint64_t value) {
  base::store_u32le(at, static_cast<uint32_t>(value));
  base::store_u32le(at + 4, static_cast<uint32_t>(value >> 32));
}

}  // namespace

base::Result<FormerPlace> read_former_place(base::ByteSource& source) {
  std::array<uint8_t, kFormerPlaceSize> bytes{};
  // The fixed part is read whole and then decoded at fixed offsets: the kind at 0, four u32 fields
  // at 4 to 16, two u64 fields at 20 and 28, and the saved-byte length at 36.
  if (auto s = base::read_exact(source, bytes); !s) return s.error();
  const uint32_t taken_out = base::load_u32le(bytes.data());
  // Kind 0 means not taken out and 1 means taken out; any other value is refused rather than read
  // as true.
  if (taken_out > 1) return make_error(error::kInvalidData, "former place of unknown kind " + std::to_string(taken_out));
  FormerPlace place{taken_out == 1,
                    base::load_u32le(bytes.data() + 4),
                    base::load_u32le(bytes.data() + 8),
                    base::load_u32le(bytes.data() + 12),
                    base::load_u32le(bytes.data() + 16),
                    load_u64le(bytes.data() + 20),
                    load_u64le(bytes.data() + 28),
                    {}};
  // The saved bytes are sized from the stored u32 and read exactly, so a length that runs past the
  // source ends in read_exact's error.
  place.saved.resize(base::load_u32le(bytes.data() + 36));
  if (auto s = base::read_exact(source, place.saved); !s) return s.error();
  return place;
}

namespace {

// Mirror of read_former_place with the same offsets: the fixed part is filled in a zeroed array
// and written in one call, then the saved bytes follow.
base::Status write_former_place(base::ByteSink& sink, const FormerPlace& place) {
  std::array<uint8_t, kFormerPlaceSize> bytes{};
  base::store_u32le(bytes.data(), place.taken_out ? 1 : 0);
  base::store_u32le(bytes.data() + 4, place.index);
  base::store_u32le(bytes.data() + 8, place.offset);
  base::store_u32le(bytes.data() + 12, place.first_field);
  base::store_u32le(bytes.data() + 16, place.last_field);
  store_u64le(bytes.data() + 20, place.length);
  store_u64le(bytes.data() + 28, place.saved_at);
  base::store_u32le(bytes.data() + 36, static_cast<uint32_t>(place.saved.size()));
  if (auto s = sink.write_all(bytes); !s) return s;
  return sink.write_all(place.saved);
}

base::Result<ArchiveEntryBlock> parse_archive_entry_block(base::ByteSource& source) {
  ArchiveEntryBlock block;
  auto path = read_path_field(source);
  if (!path) return path.error();
  block.archive_path = std::move(*path);
  std::array<uint8_t, kEntryNameFieldSize> name{};
  if (auto s = base::read_exact(source, name); !s) return s.error();
  // The name field must hold at least one zero byte; a field filled wholly with non-zero bytes is
  // refused before load_fixed_text reads it.
  if (std::find(name.begin(), name.end(), uint8_t{0}) == name.end()) {
    return make_error(error::kInvalidData, "entry name field without a terminating zero");
  }
  block.entry_name = base::load_fixed_text(name);
  auto size = base::read_u32le(source);
  if (!size) return size.error();
  block.data_size = *size;
  return block;
}

}  // namespace

base::Result<ArchiveEntryBlock> read_archive_entry_block(base::ByteSource& source) {
  // Read as one, as it is written: one read of the package per block.
  std::array<uint8_t, kArchiveEntryBlockSize> bytes{};
  // With the whole block read first, a block cut short fails here, and parsing only ever reads
  // complete bytes from the in-memory copy.
  if (auto s = base::read_exact(source, bytes); !s) return s.error();
  base::MemorySource fields(bytes);
  return parse_archive_entry_block(fields);
}

// Reads the block and, when flagged, the former place; the entry's data_size bytes, if any, are
// left in the source for the caller.
base::Result<ArchiveEntryRead> read_archive_entry(base::ByteSource& source, const ArchiveCount& count) {
  auto block = read_archive_entry_block(source);
  if (!block) return block.error();
  ArchiveEntryRead entry{std::move(*block), std::nullopt};
  // A former place follows the block only when the count carried the flag; otherwise place stays
  // empty.
  if (count.with_places) {
    auto place = read_former_place(source);
    if (!place) return place.error();
    entry.place = std::move(*place);
  }
  return entry;
}

namespace {

// One entry's block, put together in memory so that it reaches the sink in one write.
base::Status store_archive_entry_block(std::span<uint8_t, kArchiveEntryBlockSize> bytes, std::string_view archive_path,
                                       std::string_view entry_name, uint32_t data_size) {
  // The name must be shorter than its field so that a terminating zero fits; a name of exactly
  // kEntryNameFieldSize bytes is refused.
  if (entry_name.size() >= kEntryNameFieldSize) {
    return make_error(platform::error::kFilenameTooLong,
                      "entry name of " + std::to_string(entry_name.size()) + " bytes does not fit its field");
  }
  // The block's layout is the path field first, the name field right after it, then the u32 data
  // size at kPathFieldSize + kEntryNameFieldSize.
  if (auto s = store_path_field(bytes.first<kPathFieldSize>(), archive_path); !s) return s;
  if (!base::store_fixed_text(bytes.subspan(kPathFieldSize, kEntryNameFieldSize), entry_name)) {
    return make_error(error::kInvalidParameter, "the entry name holds a zero byte");
  }
  base::store_u32le(bytes.data() + kPathFieldSize + kEntryNameFieldSize, data_size);
  return {};
}

// The block and the former place of an undo record's entry.
base::Status write_block_and_place(base::ByteSink& sink, std::string_view archive_path, std::string_view entry_name,
                                   uint32_t data_size, const FormerPlace& place) {
  std::array<uint8_t, kArchiveEntryBlockSize> bytes{};
  // The block goes to the sink in one write and the place right after it, the order
  // read_archive_entry reads them in.
  if (auto s = store_archive_entry_block(bytes, archive_path, entry_name, data_size); !s) return s;
  if (auto s = sink.write_all(bytes); !s) return s;
  return write_former_place(sink, place);
}

base::Status write_count_with_places(base::ByteSink& sink, size_t count) {
  // Zero entries are refused, and so is any count that would reach the flag bit, since the flag
  // could not then be told from the count.
  if (count == 0 || count >= kFormerPlaceFlag) {
    return make_error(error::kInvalidParameter, "an undo record cannot hold " + std::to_string(count) + " entries");
  }
  // The flag is set on every count written here, so a reader expects a former place after each
  // block that follows.
  return base::write_u32le(sink, static_cast<uint32_t>(count) | kFormerPlaceFlag);
}

}  // namespace

// Writes only the block; any data or former place is the caller's to write after it.
base::Status write_archive_entry_block(base::ByteSink& sink, const ArchiveEntryBlock& block) {
  std::array<uint8_t, kArchiveEntryBlockSize> bytes{};
  if (auto s = store_archive_entry_block(bytes, block.archive_path, block.entry_name, block.data_size); !s) return s;
  return sink.write_all(bytes);
}

base::Status write_archive_one(base::ByteSink& sink, const ArchiveEntryBlock& block, const FormerPlace& place) {
  if (auto s = write_count_with_places(sink, 1); !s) return s;
  return write_block_and_place(sink, block.archive_path, block.entry_name, block.data_size, place);
}

base::Status write_archive_removal_one(base::ByteSink& sink, std::string_view archive_path, std::string_view entry_name,
                                       const FormerPlace& place) {
  // The single removal is wrapped in a span of one, so the same writer serves one removal and
  // many.
  const ArchiveRemoval removal{std::string(entry_name), place};
  return write_archive_removals(sink, archive_path, std::span(&removal, 1));
}

base::Status write_archive_removals(base::ByteSink& sink, std::string_view archive_path,
                                    std::span<const ArchiveRemoval> removals) {
  if (auto s = write_count_with_places(sink, removals.size()); !s) return s;
  for (const ArchiveRemoval& removal : removals) {
    // Removal entries carry data size 0 and all share archive_path; only the entry name and the
    // former place differ from one to the next.
    if (auto s = write_block_and_place(sink, archive_path, removal.entry_name, 0, removal.place); !s) return s;
  }
  return {};
}

base::Status check_entry_name(std::string_view name) {
  // A separator anywhere is refused first, so an entry name is a single component; only then does
  // the general relative-path check run.
  if (std::ranges::any_of(name, platform::is_separator)) {
    return make_error(error::kInvalidName, "invalid entry name \"" + std::string(name) + "\": holds a path separator");
  }
  if (auto s = platform::check_relative_path(name); !s) {
    return make_error(error::kInvalidName, "invalid entry name \"" + std::string(name) + "\": " + s.error().message);
  }
  return {};
}

namespace {

enum class WithData { kNo, kYes };

// Walks over a former place without reading its saved bytes.
base::Status skip_former_place(engine::PackageSource& payload) {
  std::array<uint8_t, kFormerPlaceSize> bytes{};
  if (auto s = base::read_exact(payload, bytes); !s) return make_error(error::kInvalidData, "former place cut short");
  // The same kind check as read_former_place; the saved bytes are skipped by their length instead
  // of being allocated and read.
  if (base::load_u32le(bytes.data()) > 1) return make_error(error::kInvalidData, "former place of unknown kind");
  if (auto s = payload.skip(base::load_u32le(bytes.data() + 36)); !s) {
    return make_error(error::kInvalidData, "saved bytes of the former place run past the end");
  }
  return {};
}

base::Status walk_entries(engine::PackageSource& payload, WithData with_data, std::vector<engine::RecordFact>* facts) {
  // Every failure during the walk is reported as kInvalidData, with the underlying message after
  // an "entry n: " prefix once entries are being read.
  auto count = read_archive_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count missing");
  // Each entry takes at least its block, plus a former place's fixed part when flagged; the count
  // and this minimum go to can_hold before any entry is read, and a refusal stops the walk with
  // "does not fit".
  const uint64_t entry_size = kArchiveEntryBlockSize + (count->with_places ? kFormerPlaceSize : 0);
  if (!payload.can_hold(count->entries, entry_size)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(count->entries) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(count->entries)});
  for (uint32_t i = 0; i < count->entries; ++i) {
    // Messages number entries from 1, while the fact keys below count from 0.
    const std::string which = "entry " + std::to_string(i + 1) + ": ";
    auto block = read_archive_entry_block(payload);
    if (!block) return make_error(error::kInvalidData, which + block.error().message);
    // The archive path and the entry name are both checked, with the same checks pack_entry_names
    // applies when packing.
    if (auto s = platform::check_relative_path(block->archive_path); !s) {
      return make_error(error::kInvalidData, which + s.error().message);
    }
    if (auto s = check_entry_name(block->entry_name); !s) return make_error(error::kInvalidData, which + s.error().message);
    if (count->with_places) {
      if (auto s = skip_former_place(payload); !s) return make_error(error::kInvalidData, which + s.error().message);
    }
    // Only N3 payloads carry entry data; in N4 the next block follows directly after the block or
    // its former place.
    if (with_data == WithData::kYes) {
      if (auto s = payload.skip(block->data_size); !s) {
        return make_error(error::kInvalidData,
                          which + "data of \"" + block->entry_name + "\" runs past the end: " + s.error().message);
      }
    }
    if (facts != nullptr) {
      const std::string index = "[" + std::to_string(i) + "]";
      facts->push_back({"archive" + index, block->archive_path});
      facts->push_back({"name" + index, block->entry_name});
      if (with_data == WithData::kYes) facts->push_back({"size" + index, std::to_string(block->data_size)});
    }
  }
  return {};
}

struct PackedEntry {
  std::string archive;
  std::string name;
};

// Both names come from the manifest entry and must pass the checks walk_entries applies on
// reading; a failure names the entry's place in the manifest.
base::Result<PackedEntry> pack_entry_names(const engine::ManifestTable& entry) {
  auto archive = entry.text("archive");
  if (!archive) return archive.error();
  auto name = entry.text("name");
  if (!name) return name.error();
  if (auto s = platform::check_relative_path(*archive); !s) {
    return make_error(error::kInvalidParameter, entry.where() + ": " + s.error().message);
  }
  if (auto s = check_entry_name(*name); !s) return make_error(error::kInvalidParameter, entry.where() + ": " + s.error().message);
  return PackedEntry{std::move(*archive), std::move(*name)};
}

base::Status pack_entries(const engine::ManifestTable& table, base::ByteSink& out, WithData with_data) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  // The count is written without the flag, so a packed payload has no former places.
  if (auto s = write_archive_count(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& entry : *entries) {
    auto names = pack_entry_names(*entry);
    if (!names) return names.error();
    // The size stays 0 without data; with data it becomes the source file's size before the block
    // is written, since the size precedes the data.
    ArchiveEntryBlock block{names->archive, names->name, 0};
    std::unique_ptr<platform::File> source;
    if (with_data == WithData::kYes) {
      auto opened = entry->open_file("source");
      if (!opened) return opened.error();
      source = std::move(*opened);
      auto size = source->size();
      if (!size) return size.error();
      // The data size lives in 32 bits, so a source of 4 GiB or more is refused.
      if (*size > std::numeric_limits<uint32_t>::max()) {
        return make_error(error::kInvalidParameter, entry->where() + ": source of 4 GiB or more");
      }
      block.data_size = static_cast<uint32_t>(*size);
    }
    if (auto s = write_archive_entry_block(out, block); !s) return make_error(s.code(), entry->where() + ": " + s.error().message);
    if (source) {
      // Exactly data_size bytes follow the block, which is what walk_entries skips when it checks
      // the payload.
      if (auto s = engine::copy_exact(*source, out, block.data_size); !s) return s;
    }
  }
  return {};
}

}  // namespace

base::Status walk_gta_install_sa(engine::PackageSource& payload) { return walk_entries(payload, WithData::kYes, nullptr); }

base::Status describe_gta_install_sa(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_entries(payload, WithData::kYes, &facts);
}

base::Status pack_gta_install_sa(const engine::ManifestTable& table, base::ByteSink& out) {
  return pack_entries(table, out, WithData::kYes);
}

// The N3 kind ties its checker, packer and describer together, all three working on entries that
// carry data.
const engine::RecordKind& gta_install_sa_record_kind() {
  static const engine::RecordKind kind{"N3",          kSanAndreasVariant,    "add or replace archive entries",
                                       &walk_gta_install_sa, &pack_gta_install_sa, &describe_gta_install_sa};
  return kind;
}

base::Status walk_gta_delete_sa(engine::PackageSource& payload) { return walk_entries(payload, WithData::kNo, nullptr); }

base::Status describe_gta_delete_sa(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_entries(payload, WithData::kNo, &facts);
}

base::Status pack_gta_delete_sa(const engine::ManifestTable& table, base::ByteSink& out) {
  return pack_entries(table, out, WithData::kNo);
}

// The N4 kind uses the same layout without data: blocks, with former places only when the count is
// flagged.
const engine::RecordKind& gta_delete_sa_record_kind() {
  static const engine::RecordKind kind{"N4",         kSanAndreasVariant,   "remove archive entries",
                                       &walk_gta_delete_sa, &pack_gta_delete_sa, &describe_gta_delete_sa};
  return kind;
}

}  // namespace varnel::actions
