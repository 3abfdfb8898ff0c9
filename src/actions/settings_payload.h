#pragma once
// The "N6" payload (settings-file edit), the one definition of its bytes:
//
//   u32 entry count, then per entry one 3073-byte block:
//     path field (1024), u8 key number, key (1024), value (1024).
//
// The texts are single-byte text in the ANSI code page, zero-terminated in their fields;
// inside the core they are UTF-8. The undo records of this action are "N5" records
// (replace_string_payload.h) that put back each changed line exactly.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/replace_string_payload.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::actions {

inline constexpr size_t kSettingsCountSize = 4;
inline constexpr size_t kKeyNumberSize = 1;
inline constexpr size_t kSettingsEntrySize = kPathFieldSize + kKeyNumberSize + 2 * kTextFieldSize;
static_assert(kSettingsEntrySize == 3073);

struct SettingsEntry {
  std::string path;
  uint8_t key_number = 0;  // which key of the replacement model may stand for `key`
  std::string key;
  std::string value;
};

// The text without spaces and tabs: keys match lines with these left out.
std::string without_blanks(std::string_view text);

base::Result<uint32_t> read_settings_count(base::ByteSource& source);
base::Result<SettingsEntry> read_settings_entry(base::ByteSource& source);
base::Status write_settings_count(base::ByteSink& sink, uint32_t count);
base::Status write_settings_entry(base::ByteSink& sink, const SettingsEntry& entry);

base::Status walk_settings(engine::PackageSource& payload);
// Walks like walk_settings and names the entries: "entries", "path[i]", "key[i]".
base::Status describe_settings(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ path = "data\\carcols.dat", key = "admiral,", value = "34,34, 35,35",
//   key_number = 0 }, ...]; a key that is empty once spaces and tabs are left out is refused
//   (it would match every line).
base::Status pack_settings(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& settings_record_kind();

}  // namespace varnel::actions
