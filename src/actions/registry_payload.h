#pragma once
// The "N7" payload (models a mod replaces, recorded below the game folder's account), the
// one definition of its bytes:
//
//   u32 entry count, then per entry (TData, 1032 bytes):
//     u32 model number   the name of the model's key (decimal)
//     u32 identifier     a value name and the value "ID" (decimal)
//     1024 bytes name    UTF-8, zero-terminated: the value "Name"
//
// An "N7" undo record is the same payload with one entry: the model key to remove.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::actions {

inline constexpr size_t kRegistryCountSize = 4;
inline constexpr size_t kModelNumberSize = 4;
inline constexpr size_t kModelIdentifierSize = 4;
inline constexpr size_t kModelNameFieldSize = 1024;
inline constexpr size_t kRegistryEntrySize = kModelNumberSize + kModelIdentifierSize + kModelNameFieldSize;
static_assert(kRegistryEntrySize == 1032);

struct TData {
  uint32_t model_number = 0;
  uint32_t identifier = 0;
  std::string name;

  bool operator==(const TData&) const = default;
};

base::Result<uint32_t> read_registry_count(base::ByteSource& source);
base::Status write_registry_count(base::ByteSink& sink, uint32_t count);
// Refuses (kInvalidData) a name without its terminating zero or one the registry cannot
// hold as a value (not UTF-8).
base::Result<TData> read_registry_entry(base::ByteSource& source);
// Refuses a name longer than 1023 bytes or not UTF-8 (kInvalidParameter); writes nothing then.
base::Status write_registry_entry(base::ByteSink& sink, const TData& data);
// A whole payload of one entry: the body of an "N7" undo record.
base::Status write_registry_payload_one(base::ByteSink& sink, const TData& data);

base::Status walk_registry(engine::PackageSource& payload);
// Walks like walk_registry and names the entries: "entries", "model[i]", "id[i]", "name[i]".
base::Status describe_registry(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ model = 411, id = 15067, name = "Infernus" }, ...]
base::Status pack_registry(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& registry_record_kind();

}  // namespace varnel::actions
