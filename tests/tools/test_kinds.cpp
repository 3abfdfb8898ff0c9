/*
 * Defines two record kinds for tests, each a walk, pack and describe function over one payload
 * layout. pack writes the payload from a manifest table, walk skips over it, and describe reads it
 * back as facts. walk and describe have to consume exactly the bytes pack wrote, or the next
 * record would be read from the wrong place. The kinds are gathered in kKinds and wrapped once in
 * a static KindTable.
 */
#include "test_kinds.h"

#include <array>

#include "base/bytes.h"
#include "engine/package_source.h"

namespace varnel::pack::testing {

namespace {

using base::Status;

// The text goes out as a u32 little-endian byte count followed by the raw bytes with no
// terminator. For example, "abc" becomes 03 00 00 00 'a' 'b' 'c', seven bytes in all.
Status write_text(base::ByteSink& out, const std::string& text) {
  if (auto s = base::write_u32le(out, static_cast<uint32_t>(text.size())); !s) return s;
  return out.write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// Reads a u32 length, then skips that many bytes; an error from either step is returned as it is.
Status skip_sized(engine::PackageSource& payload) {
  auto size = base::read_u32le(payload);
  if (!size) return size.error();
  return payload.skip(*size);
}

Status walk_note(engine::PackageSource& payload) { return skip_sized(payload); }

Status pack_note(const engine::ManifestTable& table, base::ByteSink& out) {
  auto text = table.text("text");
  if (!text) return text.error();
  return write_text(out, *text);
}

// Reads the same length-prefixed text that write_text produced and reports it under the fact name
// "mode".
Status describe_note(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  auto size = base::read_u32le(payload);
  if (!size) return size.error();
  std::string text(*size, '\0');
  if (auto s = base::read_exact(payload, {reinterpret_cast<uint8_t*>(text.data()), text.size()}); !s) return s;
  facts.push_back({"mode", text});
  return {};
}

Status walk_files(engine::PackageSource& payload) {
  auto count = base::read_u32le(payload);
  if (!count) return count.error();
  // Each entry takes at least the 8 bytes of its two u32 lengths. The count is checked against the
  // payload this way before looping, so a count of 1000 needs at least 8000 bytes.
  if (!payload.can_hold(*count, 8)) return base::make_error(base::error::kInvalidData, "file count does not fit");
  for (uint32_t i = 0; i < *count; ++i) {
    // The first sized field is the name, the second the file contents.
    if (auto s = skip_sized(payload); !s) return s;
    if (auto s = skip_sized(payload); !s) return s;
  }
  return {};
}

Status pack_files(const engine::ManifestTable& table, base::ByteSink& out) {
  auto files = table.tables("files");
  if (!files) return files.error();
  if (auto s = base::write_u32le(out, static_cast<uint32_t>(files->size())); !s) return s;
  for (const auto& entry : *files) {
    auto name = entry->text("name");
    if (!name) return name.error();
    auto source = entry->open_file("source");
    if (!source) return source.error();
    // The size is needed up front because it is written before the bytes, and copy_exact then
    // copies exactly that many.
    auto size = (*source)->size();
    if (!size) return size.error();
    if (auto s = write_text(out, *name); !s) return s;
    if (auto s = base::write_u32le(out, static_cast<uint32_t>(*size)); !s) return s;
    if (auto s = engine::copy_exact(**source, out, *size); !s) return s;
  }
  return {};
}

Status describe_files(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  auto count = base::read_u32le(payload);
  if (!count) return count.error();
  // Only the entry count becomes a fact; names and contents are skipped over.
  facts.push_back({"files", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    if (auto s = skip_sized(payload); !s) return s;
    if (auto s = skip_sized(payload); !s) return s;
  }
  return {};
}

// Identifier, an empty second field, a label, then the walk, pack and describe functions.
const engine::RecordKind kNote{"V1", "", "test note", &walk_note, &pack_note, &describe_note};
const engine::RecordKind kFiles{"N1", "", "test files", &walk_files, &pack_files, &describe_files};
const std::array<const engine::RecordKind*, 2> kKinds = {&kNote, &kFiles};

}  // namespace

const KindTable& test_kinds() {
  // Built on the first call and the same table on every call after it.
  static const KindTable table(kKinds);
  return table;
}

}  // namespace varnel::pack::testing
