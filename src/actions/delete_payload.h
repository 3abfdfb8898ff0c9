#pragma once
// The "N2" payload (delete files and folders), the one definition of its bytes:
//
//   u32 entry count, then per entry: path field (1024 bytes).
//
// An "N2" undo record is the same payload with one entry: a file or folder to remove.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/path_field.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::actions {

inline constexpr size_t kDeleteCountSize = 4;

base::Result<uint32_t> read_delete_count(base::ByteSource& source);
base::Status write_delete_count(base::ByteSink& sink, uint32_t count);
// A whole payload of one entry: the body of an "N2" undo record.
base::Status write_delete_payload_one(base::ByteSink& sink, std::string_view path);

base::Status walk_delete(engine::PackageSource& payload);
// Walks like walk_delete and names the entries: "entries", "path[i]".
base::Status describe_delete(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ path = "data\\old.dat" }, { path = "old_folder" }, ...]
base::Status pack_delete(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& delete_record_kind();

}  // namespace varnel::actions
