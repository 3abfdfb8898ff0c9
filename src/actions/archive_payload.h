#pragma once
// The "N3" (add or replace archive entries) and "N4" (remove archive entries) payloads of
// the GTA San Andreas archive actions, the one definition of their bytes:
//
//   "N3": u32 entry count, then per entry: the entry block, then data size bytes of data.
//   "N4": u32 entry count, then per entry: the entry block (its data size is not used).
//
// The entry block (1128 bytes, read as one): archive path field (1024 bytes, relative to
// the game folder), entry name field (100 bytes, zero-terminated), u32 data size.
//
// An "N3" undo record is a payload of one entry that carries the entry's saved data; an
// "N4" undo record removes one entry, or the entries one record added to one archive, each
// a block with data size 0. Undo records of this build set kFormerPlaceFlag in the count:
// each entry's block is then followed by its former place (FormerPlace, 40 bytes and the
// saved bytes), and an "N3" entry's data comes after that. Package records, and undo
// records written before, do not set it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/path_field.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::actions {

inline constexpr size_t kArchiveCountSize = 4;
inline constexpr size_t kEntryNameFieldSize = 100;
inline constexpr size_t kEntryDataSizeFieldSize = 4;
inline constexpr size_t kArchiveEntryBlockSize = kPathFieldSize + kEntryNameFieldSize + kEntryDataSizeFieldSize;
// The record kinds' variant: the San Andreas archives (IMG version 2).
inline constexpr std::string_view kSanAndreasVariant = "sa";

inline constexpr uint32_t kFormerPlaceFlag = 0x80000000;
inline constexpr size_t kFormerPlaceSize = 40;

struct ArchiveCount {
  uint32_t entries = 0;
  bool with_places = false;  // every entry's block is followed by its former place
};

// Where an entry stood before the change an undo record protects, so that the undo can
// give the archive back byte for byte when nothing else changed it meanwhile:
//   u32 1 when the change took the entry out of the directory (else 0), u32 its index in
//   the directory, u32 its data offset (in the format's unit), u32 and u32 the first and
//   last field of its entry where the format has them (IMG version 3: flags word, unused
//   bytes; RPF: the last field), u64 the length of the file holding the data, u64 where
//   the saved bytes were, u32 their number, then the bytes: what the change wrote over
//   in space that no entry used.
struct FormerPlace {
  bool taken_out = false;
  uint32_t index = 0;
  uint32_t offset = 0;
  uint32_t first_field = 0;
  uint32_t last_field = 0;
  uint64_t length = 0;
  uint64_t saved_at = 0;
  std::vector<uint8_t> saved;
};

struct ArchiveEntryBlock {
  std::string archive_path;  // relative to the game folder
  std::string entry_name;
  uint32_t data_size = 0;
};

base::Result<ArchiveCount> read_archive_count(base::ByteSource& source);
base::Status write_archive_count(base::ByteSink& sink, uint32_t count);
base::Result<FormerPlace> read_former_place(base::ByteSource& source);

// One entry of a record as the actions read it: its block, then its former place when the
// count says so (an "N3" entry's data follows).
struct ArchiveEntryRead {
  ArchiveEntryBlock block;
  std::optional<FormerPlace> place;
};
base::Result<ArchiveEntryRead> read_archive_entry(base::ByteSource& source, const ArchiveCount& count);
// Fields without a terminating zero are refused (kInvalidData).
base::Result<ArchiveEntryBlock> read_archive_entry_block(base::ByteSource& source);
// Writes the block; an "N3" entry's data_size bytes of data are the caller's to stream next.
base::Status write_archive_entry_block(base::ByteSink& sink, const ArchiveEntryBlock& block);
// The count (1, with kFormerPlaceFlag), the block and the former place of an undo record's
// one entry; an "N3" entry's data_size bytes of data are the caller's to stream next.
base::Status write_archive_one(base::ByteSink& sink, const ArchiveEntryBlock& block, const FormerPlace& place);
// A whole payload of one entry without data: the body of an "N4" undo record.
base::Status write_archive_removal_one(base::ByteSink& sink, std::string_view archive_path, std::string_view entry_name,
                                       const FormerPlace& place);
// An entry an "N4" undo record takes out again, with its former place.
struct ArchiveRemoval {
  std::string entry_name;
  FormerPlace place;
};
// The body of an "N4" undo record of several entries of one archive, in the order given.
base::Status write_archive_removals(base::ByteSink& sink, std::string_view archive_path,
                                    std::span<const ArchiveRemoval> removals);

// Whether an entry name can name an entry (and, unpacked by hand, a file): one path
// component that passes the path check.
base::Status check_entry_name(std::string_view name);

base::Status walk_gta_install_sa(engine::PackageSource& payload);
// Walks like walk_gta_install_sa and names the entries: "entries", "archive[i]", "name[i]",
// "size[i]".
base::Status describe_gta_install_sa(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ archive = "models\\gta3.img", name = "bmyri.dff", source = "bmyri.dff" }, ...]
base::Status pack_gta_install_sa(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& gta_install_sa_record_kind();

base::Status walk_gta_delete_sa(engine::PackageSource& payload);
// Walks like walk_gta_delete_sa: "entries", "archive[i]", "name[i]".
base::Status describe_gta_delete_sa(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ archive = "models\\gta3.img", name = "bmyri.dff" }, ...]
base::Status pack_gta_delete_sa(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& gta_delete_sa_record_kind();

}  // namespace varnel::actions
