#pragma once
// The "N1" payload (copy files), the one definition of its bytes:
//
//   u32 file count, then per file: path field (1024 bytes), u32 data size, the data.
//
// An "N1" undo record is the same payload with one file: the original as it was saved.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/path_field.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::actions {

inline constexpr size_t kCopyCountSize = 4;
inline constexpr size_t kCopySizeFieldSize = 4;
// Path and data size are read together as one block.
inline constexpr size_t kCopyEntryHeaderSize = kPathFieldSize + kCopySizeFieldSize;

struct CopyEntryHeader {
  std::string path;
  uint32_t data_size = 0;
};

base::Result<uint32_t> read_copy_count(base::ByteSource& source);
base::Result<CopyEntryHeader> read_copy_entry_header(base::ByteSource& source);
base::Status write_copy_count(base::ByteSink& sink, uint32_t count);
// Writes the entry's block; its data_size bytes of data are the caller's to stream next.
base::Status write_copy_entry_header(base::ByteSink& sink, const CopyEntryHeader& entry);

base::Status walk_copy(engine::PackageSource& payload);
// Walks like walk_copy and names the files: "files", "path[i]", "size[i]".
base::Status describe_copy(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: files = [{ path = "data\\carcols.dat", source = "carcols.dat" }, ...]
base::Status pack_copy(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& copy_record_kind();

}  // namespace varnel::actions
