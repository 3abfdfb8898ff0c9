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
// Undo records of both actions are payloads of one entry: an "N3" restore carries the
// entry's saved data, an "N4" remove a block with data size 0.
#include <cstdint>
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

struct ArchiveEntryBlock {
  std::string archive_path;  // relative to the game folder
  std::string entry_name;
  uint32_t data_size = 0;
};

base::Result<uint32_t> read_archive_count(base::ByteSource& source);
base::Status write_archive_count(base::ByteSink& sink, uint32_t count);
// Fields without a terminating zero are refused (kInvalidData).
base::Result<ArchiveEntryBlock> read_archive_entry_block(base::ByteSource& source);
// Writes the block; an "N3" entry's data_size bytes of data are the caller's to stream next.
base::Status write_archive_entry_block(base::ByteSink& sink, const ArchiveEntryBlock& block);
// The count (1) and the block of a payload of one entry, in one write; an "N3" entry's
// data_size bytes of data are the caller's to stream next.
base::Status write_archive_one(base::ByteSink& sink, const ArchiveEntryBlock& block);
// A whole payload of one entry without data: the body of an "N4" undo record.
base::Status write_archive_removal_one(base::ByteSink& sink, std::string_view archive_path, std::string_view entry_name);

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
