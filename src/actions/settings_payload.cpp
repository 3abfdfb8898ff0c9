/*
 * Reads, checks, writes and packs the "N6" payload: a u32 count, then per entry a path field, a
 * key-number byte, and key and value fields. Reading takes each entry's block whole and parses it
 * from memory, and writing converts all three texts before it emits any byte. walk_entries serves
 * both walk and describe, and pack_settings builds entries from manifest tables.
 */
#include "actions/settings_payload.h"

#include <algorithm>
#include <array>

#include "engine/package_source.h"
#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

namespace {

// key_number is stored in a single byte.
constexpr uint32_t kMaxKeyNumber = 255;

// Only the path is validated here. The facts list each path and key, but not the value or the key
// number.
base::Status walk_entries(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_settings_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count missing");
  if (!payload.can_hold(*count, kSettingsEntrySize)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto entry = read_settings_entry(payload);
    base::Status checked = entry ? platform::check_relative_path(entry->path) : base::Status(entry.error());
    if (!checked) return make_error(error::kInvalidData, "entry " + std::to_string(i + 1) + ": " + checked.error().message);
    if (facts != nullptr) {
      const std::string index = "[" + std::to_string(i) + "]";
      facts->push_back({"path" + index, entry->path});
      facts->push_back({"key" + index, entry->key});
    }
  }
  return {};
}

}  // namespace

// Removes only spaces and tabs: " A b\t" gives "Ab".
std::string without_blanks(std::string_view text) {
  std::string out;
  std::copy_if(text.begin(), text.end(), std::back_inserter(out), [](char c) { return c != ' ' && c != '\t'; });
  return out;
}

base::Result<uint32_t> read_settings_count(base::ByteSource& source) { return base::read_u32le(source); }

// The fields come out in the order path, key number, key, value.
base::Result<SettingsEntry> read_settings_entry(base::ByteSource& package) {
  // One read for the whole block rather than one for each field.
  std::array<uint8_t, kSettingsEntrySize> block{};
  if (auto s = base::read_exact(package, block); !s) return s.error();
  base::MemorySource source(block);
  SettingsEntry entry;
  auto path = read_ansi_field(source);
  if (!path) return path.error();
  entry.path = std::move(*path);
  auto key_number = base::read_u8(source);
  if (!key_number) return key_number.error();
  entry.key_number = *key_number;
  for (std::string* text : {&entry.key, &entry.value}) {
    auto field = read_ansi_field(source);
    if (!field) return field.error();
    *text = std::move(*field);
  }
  return entry;
}

base::Status write_settings_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

base::Status write_settings_entry(base::ByteSink& sink, const SettingsEntry& entry) {
  // Checked whole before the first byte goes out, so that a refused entry writes nothing.
  for (std::string_view text : {entry.path, entry.key, entry.value}) {
    // The probe only collects bytes, so each text is converted twice: once here and once for the
    // sink.
    base::MemorySink probe;
    if (auto s = write_ansi_field(probe, text); !s) return s;
  }
  if (auto s = write_ansi_field(sink, entry.path); !s) return s;
  if (auto s = base::write_u8(sink, entry.key_number); !s) return s;
  if (auto s = write_ansi_field(sink, entry.key); !s) return s;
  return write_ansi_field(sink, entry.value);
}

base::Status walk_settings(engine::PackageSource& payload) { return walk_entries(payload, nullptr); }

base::Status describe_settings(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_entries(payload, &facts);
}

// An absent key_number keeps SettingsEntry's default. A failure after the count leaves the earlier
// bytes already in `out`.
base::Status pack_settings(const engine::ManifestTable& table, base::ByteSink& out) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  if (auto s = write_settings_count(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& item : *entries) {
    SettingsEntry entry;
    for (auto [key, text] : {std::pair{"path", &entry.path}, std::pair{"key", &entry.key}, std::pair{"value", &entry.value}}) {
      auto field = item->text(key);
      if (!field) return field.error();
      *text = std::move(*field);
    }
    if (auto s = platform::check_relative_path(entry.path); !s) {
      return make_error(error::kInvalidParameter, item->where() + ": " + s.error().message);
    }
    // A key such as " \t" is refused, because begins_ignoring_blanks would match every line with
    // it.
    if (without_blanks(entry.key).empty()) {
      return make_error(error::kInvalidParameter, item->where() + ": key is empty and would match every line");
    }
    if (item->has("key_number")) {
      auto number = item->number("key_number");
      if (!number) return number.error();
      if (*number > kMaxKeyNumber) return make_error(error::kInvalidParameter, item->where() + ": key_number above 255");
      entry.key_number = static_cast<uint8_t>(*number);
    }
    if (auto s = write_settings_entry(out, entry); !s) return make_error(s.code(), item->where() + ": " + s.error().message);
  }
  return {};
}

const engine::RecordKind& settings_record_kind() {
  // Built once on first call; it ties "N6" to its walk, pack and describe functions.
  static const engine::RecordKind kind{"N6", "", "edit settings lines", &walk_settings, &pack_settings,
                                       &describe_settings};
  return kind;
}

}  // namespace varnel::actions
