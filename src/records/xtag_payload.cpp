/*
 * Reads, describes and packs the "V3" X-tag payload: a little-endian u32 entry count, then per
 * entry a 12-byte head of three u32 fields followed by the text bytes. walk_record is shared by
 * the plain check (walk_xtags, no fact list) and the inspect view (describe_xtags), and it checks
 * the count against the bytes left before looping. pack_xtags writes the count of manifest tables,
 * then packs each table in manifest order through pack_entry and write_xtag_entry.
 * xtag_record_kind bundles the walk, pack and describe functions under the identifier "V3".
 */
#include "records/xtag_payload.h"

#include "engine/package_source.h"
#include "records/payload_fields.h"

namespace varnel::records {

using base::make_error;
namespace error = base::error;

namespace {

// The count is checked with can_hold against the 12-byte head size before the loop, so an
// impossible count fails at once: a count of 1000 needs at least 12000 bytes left. Texts are read
// only when facts are wanted and their length is within both the ceiling and the bytes left;
// otherwise skip_field moves past them.
base::Status walk_record(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_xtag_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count cut short");
  if (!payload.can_hold(*count, kXTagHeadSize)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto head = read_xtag_head(payload);
    if (!head) return make_error(error::kInvalidData, "entry " + std::to_string(i) + " head cut short");
    // Only inspect needs the text; a length that cannot be read is refused by the skip.
    if (facts == nullptr || head->length > kMaxTextSize || head->length > payload.left()) {
      if (auto s = skip_field(payload, head->length, kMaxTextSize, "text length"); !s) return s;
      continue;
    }
    auto text = read_text(payload, head->length);
    if (!text) return make_error(error::kInvalidData, "entry " + std::to_string(i) + " text cut short");
    // The fact reads "tag (value): text", with the text cut at its first zero byte, e.g. "tag[0]"
    // = "4 (854): name".
    facts->push_back({"tag[" + std::to_string(i) + "]", std::to_string(head->tag) + " (" + std::to_string(head->value) +
                                                           "): " + text_before_zero(*text)});
  }
  return {};
}

// Tag and text are required; a missing "value" leaves the entry's default of 0. A write failure
// keeps its code but gets the table's location prefixed to the message.
base::Status pack_entry(const engine::ManifestTable& table, base::ByteSink& out) {
  XTagEntry entry;
  auto tag = table.number("tag");
  if (!tag) return tag.error();
  entry.tag = *tag;
  if (table.has("value")) {
    auto value = table.number("value");
    if (!value) return value.error();
    entry.value = *value;
  }
  auto text = table.text("text");
  if (!text) return text.error();
  entry.text = *text;
  if (auto s = write_xtag_entry(out, entry); !s) return make_error(s.code(), table.where() + ": " + s.error().message);
  return {};
}

}  // namespace

base::Result<uint32_t> read_xtag_count(base::ByteSource& source) { return base::read_u32le(source); }

// Fields are read in the order tag, value, length; the first short read returns its error and the
// partly filled head is dropped.
base::Result<XTagHead> read_xtag_head(base::ByteSource& source) {
  XTagHead head;
  for (uint32_t* field : {&head.tag, &head.value, &head.length}) {
    auto value = base::read_u32le(source);
    if (!value) return value.error();
    *field = *value;
  }
  return head;
}

// The length field is the checked size from text_size, not recomputed, and the raw text bytes
// follow it with no terminator.
base::Status write_xtag_entry(base::ByteSink& sink, const XTagEntry& entry) {
  auto length = text_size(entry.text, kMaxTextSize, "text");
  if (!length) return length.error();
  for (uint32_t field : {entry.tag, entry.value, *length}) {
    if (auto s = base::write_u32le(sink, field); !s) return s;
  }
  return sink.write_all(text_bytes(entry.text));
}

base::Status walk_xtags(engine::PackageSource& payload) { return walk_record(payload, nullptr); }

base::Status describe_xtags(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_record(payload, &facts);
}

base::Status pack_xtags(const engine::ManifestTable& table, base::ByteSink& out) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  // The count is taken from the number of tables before any entry is packed; if an entry fails
  // midway, the bytes already written stay in out.
  if (auto s = base::write_u32le(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& entry : *entries) {
    if (auto s = pack_entry(*entry, out); !s) return s;
  }
  return {};
}

const engine::RecordKind& xtag_record_kind() {
  // Built once on first call; the fields are the identifier, an empty string, the display name,
  // then the walk, pack and describe functions.
  static const engine::RecordKind kind{"V3", "", "X-tag data", &walk_xtags, &pack_xtags, &describe_xtags};
  return kind;
}

}  // namespace varnel::records
