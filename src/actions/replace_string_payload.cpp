/*
 * Reads, checks, writes and packs the "N5" payload of text-replacement entries, and builds the
 * undo entries that put back the line changes an install made. read_replace_entry and
 * write_replace_entry are the codecs for one 3081-byte entry block: reading takes the whole block
 * and then parses it from memory, while writing converts all three texts before any byte goes out.
 * walk_entries serves both the plain check and the describe path, and collects facts only when
 * asked. pack_replace_string maps manifest names to type numbers and sends each entry through
 * write_replace_entry. The record kind binds walk, pack and describe together.
 */
#include "actions/replace_string_payload.h"

#include <array>

#include "actions/text_file.h"
#include "engine/package_source.h"
#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

namespace {

// The byte written for a true inserting flag; reading takes any nonzero byte as true.
constexpr uint8_t kInsertingTrue = 1;

// Indexed by TSearchType value, so a name's position is its number: "begins" is 0 and "contains"
// is 2.
constexpr std::array<std::string_view, kSearchTypeCount> kSearchTypeNames = {"begins", "equals", "contains"};
// Names of the replace types a package may carry; the undo-only ones are written by installs.
constexpr std::array<std::string_view, rtDelete + 1> kReplaceTypeNames = {"replace", "insert_before", "insert_after",
                                                                         "delete"};

// Returns the position of the table's text under `key` within `names`, which is the enum value;
// e.g. search_type = "equals" gives 1. A missing text passes its own error on, and an unknown name
// fails with kInvalidParameter and the table's location.
base::Result<uint32_t> name_index(const engine::ManifestTable& table, std::string_view key,
                                  std::span<const std::string_view> names) {
  auto name = table.text(key);
  if (!name) return name.error();
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == *name) return static_cast<uint32_t>(i);
  }
  return make_error(error::kInvalidParameter, table.where() + ": " + std::string(key) + " \"" + *name + "\" is unknown");
}

base::Status check_types(const ReplaceEntry& entry) {
  // Every type up to rtSaved (7) passes, so undo records pass the walk as well.
  if (entry.replace_type >= kReplaceTypeCount) {
    return make_error(error::kInvalidData, "replace type " + std::to_string(entry.replace_type) + " is unknown");
  }
  // Undo-only entries hold a line number in search_type, so its range is checked only for the four
  // package types; rtRestore with search_type 40 passes.
  if (!is_undo_only(entry.replace_type) && entry.search_type >= kSearchTypeCount) {
    return make_error(error::kInvalidData, "search type " + std::to_string(entry.search_type) + " is unknown");
  }
  return {};
}

// Reads every entry in order and stops at the first bad one; a null `facts` means check only.
base::Status walk_entries(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_replace_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count missing");
  // The count is checked against the payload before any entry is read, so a count that cannot fit
  // is refused at once.
  if (!payload.can_hold(*count, kReplaceEntrySize)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto entry = read_replace_entry(payload);
    // A read failure becomes the status, so that the single error path below can prefix the entry
    // number.
    base::Status checked = entry ? check_types(*entry) : base::Status(entry.error());
    // The path is checked only after the read and the type checks pass, so `entry` is known to
    // hold a value here.
    if (checked) checked = platform::check_relative_path(entry->path);
    // Entry numbers in messages count from 1, while fact names use [i] from 0.
    if (!checked) return make_error(error::kInvalidData, "entry " + std::to_string(i + 1) + ": " + checked.error().message);
    if (facts != nullptr) {
      const std::string index = "[" + std::to_string(i) + "]";
      facts->push_back({"path" + index, entry->path});
      facts->push_back({"search" + index, entry->search});
      facts->push_back({"search_type" + index, std::to_string(entry->search_type)});
      facts->push_back({"replace_type" + index, std::to_string(entry->replace_type)});
    }
  }
  return {};
}

}  // namespace

// Values of 4 and up count as undo-only; check_types refuses 8 and up before this test matters.
bool is_undo_only(uint32_t replace_type) { return replace_type > rtDelete; }

// Builds one entry per change in the given order and then the rtSaved closer, which is why the
// reserve adds one. Each entry stores the change's line index in search_type and sets inserting.
std::vector<ReplaceEntry> undo_entries(std::string_view path, const std::vector<LineChange>& changes,
                                       std::string_view fingerprint) {
  std::vector<ReplaceEntry> entries;
  entries.reserve(changes.size() + 1);
  for (const LineChange& change : changes) {
    ReplaceEntry entry;
    // The size_t index is narrowed to the 32-bit field.
    entry.search_type = static_cast<uint32_t>(change.index);
    entry.path = std::string(path);
    entry.inserting = true;
    switch (change.kind) {
      case LineChange::Kind::kChanged:
        // A changed line is found by its new text and set back to its former text.
        entry.replace_type = rtRestore;
        entry.search = change.now;
        entry.replacement = change.former;
        break;
      case LineChange::Kind::kInserted:
        // An inserted line only needs to be found; its replacement stays empty.
        entry.replace_type = rtRemove;
        entry.search = change.now;
        break;
      case LineChange::Kind::kDeleted:
        // A deleted line has nothing left to search for; its former text goes back at the index.
        entry.replace_type = rtReinsert;
        entry.replacement = change.former;
        break;
    }
    entries.push_back(std::move(entry));
  }
  // Fields follow ReplaceEntry's order: search_type 0, rtSaved, path, the fingerprint as search,
  // an empty replacement, inserting true. Two changes give three entries, the last of them
  // rtSaved.
  entries.push_back({0, rtSaved, std::string(path), std::string(fingerprint), {}, true});
  return entries;
}

// Only read_path_field's kInvalidData failure is reworded; other errors, such as a short source,
// pass on unchanged. The field bytes are then converted from the ANSI code page.
base::Result<std::string> read_ansi_field(base::ByteSource& source) {
  auto bytes = read_path_field(source);
  if (!bytes) {
    if (bytes.code() != error::kInvalidData) return bytes.error();
    return make_error(error::kInvalidData, "text field without a terminating zero");
  }
  return ansi_to_text(*bytes);
}

base::Result<std::string> ansi_field_bytes(std::string_view text) {
  // The text is converted and then converted back, and anything that does not return equal is
  // refused.
  std::string bytes = text_to_ansi(text);
  if (ansi_to_text(bytes) != text) {
    return make_error(error::kInvalidParameter, "\"" + std::string(text) + "\" cannot be held in the ANSI code page");
  }
  // One byte must stay free for the terminating zero: with 1024-byte fields, 1023 bytes fit and
  // 1024 are refused.
  if (bytes.size() >= kTextFieldSize) {
    return make_error(error::kInvalidParameter,
                      "text of " + std::to_string(bytes.size()) + " bytes does not fit its field");
  }
  return bytes;
}

base::Status write_ansi_field(base::ByteSink& sink, std::string_view text) {
  auto bytes = ansi_field_bytes(text);
  if (!bytes) return bytes.error();
  return base::write_fixed_text(sink, *bytes, kTextFieldSize);
}

base::Result<uint32_t> read_replace_count(base::ByteSource& source) { return base::read_u32le(source); }

// Reading the block first makes a short package fail before any parsing, and a successful read
// moves the package forward by exactly one block.
base::Result<ReplaceEntry> read_replace_entry(base::ByteSource& package) {
  // One read for the whole block rather than one for each field.
  std::array<uint8_t, kReplaceEntrySize> block{};
  if (auto s = base::read_exact(package, block); !s) return s.error();
  base::MemorySource source(block);
  ReplaceEntry entry;
  auto search_type = base::read_u32le(source);
  if (!search_type) return search_type.error();
  auto replace_type = base::read_u32le(source);
  if (!replace_type) return replace_type.error();
  entry.search_type = *search_type;
  entry.replace_type = *replace_type;
  // Path, search and replacement are parsed in that order from their fixed places in the block.
  for (std::string* text : {&entry.path, &entry.search, &entry.replacement}) {
    auto field = read_ansi_field(source);
    if (!field) return field.error();
    *text = std::move(*field);
  }
  auto inserting = base::read_u8(source);
  if (!inserting) return inserting.error();
  entry.inserting = *inserting != 0;
  return entry;
}

base::Status write_replace_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

base::Status write_replace_entry(base::ByteSink& sink, const ReplaceEntry& entry) {
  // Checked whole before the first byte goes out, so that a refused entry writes nothing.
  std::array<std::string, 3> fields;
  const std::array<std::string_view, 3> texts = {entry.path, entry.search, entry.replacement};
  for (size_t i = 0; i < texts.size(); ++i) {
    auto bytes = ansi_field_bytes(texts[i]);
    if (!bytes) return bytes.error();
    fields[i] = std::move(*bytes);
  }
  // The type numbers are written as given, without a range check here.
  if (auto s = base::write_u32le(sink, entry.search_type); !s) return s;
  if (auto s = base::write_u32le(sink, entry.replace_type); !s) return s;
  for (const std::string& field : fields) {
    if (auto s = base::write_fixed_text(sink, field, kTextFieldSize); !s) return s;
  }
  return base::write_u8(sink, entry.inserting ? kInsertingTrue : 0);
}

base::Status walk_replace_string(engine::PackageSource& payload) { return walk_entries(payload, nullptr); }

base::Status describe_replace_string(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_entries(payload, &facts);
}

// The count goes out first and then each entry, so a failure on a later entry returns with the
// earlier bytes already in `out`.
base::Status pack_replace_string(const engine::ManifestTable& table, base::ByteSink& out) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  if (auto s = write_replace_count(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& item : *entries) {
    ReplaceEntry entry;
    // All three texts are required; a missing one returns the table's error.
    for (auto [key, text] : {std::pair{"path", &entry.path}, std::pair{"search", &entry.search},
                             std::pair{"replacement", &entry.replacement}}) {
      auto value = item->text(key);
      if (!value) return value.error();
      *text = std::move(*value);
    }
    if (auto s = platform::check_relative_path(entry.path); !s) {
      return make_error(error::kInvalidParameter, item->where() + ": " + s.error().message);
    }
    auto search_type = name_index(*item, "search_type", kSearchTypeNames);
    if (!search_type) return search_type.error();
    // kReplaceTypeNames holds only the four package types, so a manifest cannot produce an
    // undo-only type.
    auto replace_type = name_index(*item, "replace_type", kReplaceTypeNames);
    if (!replace_type) return replace_type.error();
    entry.search_type = *search_type;
    entry.replace_type = *replace_type;
    // inserting is optional and stays false when absent; values above 1 are refused.
    if (item->has("inserting")) {
      auto inserting = item->number("inserting");
      if (!inserting) return inserting.error();
      if (*inserting > 1) return make_error(error::kInvalidParameter, item->where() + ": inserting must be 0 or 1");
      entry.inserting = *inserting == 1;
    }
    // A refused write keeps its error code and gains the manifest item's location.
    if (auto s = write_replace_entry(out, entry); !s) return make_error(s.code(), item->where() + ": " + s.error().message);
  }
  return {};
}

// Built once on first call; it ties "N5" to its walk, pack and describe functions.
const engine::RecordKind& replace_string_record_kind() {
  static const engine::RecordKind kind{"N5", "", "replace strings in text files", &walk_replace_string,
                                       &pack_replace_string, &describe_replace_string};
  return kind;
}

}  // namespace varnel::actions
