/*
 * Reads, checks, describes and builds the "V2" screenshot payload. One table pairs each format
 * with its manifest name and file extension, and four lookups use it: name to format, path to
 * format, byte to format and format to name. Packing writes the picture count, then for each
 * screenshot a five-byte head and the file's bytes. Walking reads the same sequence back, skips
 * the bytes and can list facts.
 */
#include "records/scrins_payload.h"

#include <array>
#include <utility>

#include "base/text.h"
#include "engine/package_source.h"
#include "records/payload_fields.h"

namespace varnel::records {

using base::make_error;
namespace error = base::error;

namespace {

struct FormatName {
  ScrinFormat format;
  std::string_view name;
  std::string_view extension;
};

// JPEG has two rows, one for each extension. Lookups stop at the first match, so its name is
// always "jpeg".
constexpr std::array<FormatName, 5> kFormatNames = {{
    {ScrinFormat::kJpeg, "jpeg", ".jpg"},
    {ScrinFormat::kJpeg, "jpeg", ".jpeg"},
    {ScrinFormat::kBmp, "bmp", ".bmp"},
    {ScrinFormat::kGif, "gif", ".gif"},
    {ScrinFormat::kPng, "png", ".png"},
}};

// The match ignores case, so "PNG" and "png" both name the PNG format. An unknown name gives
// nothing.
std::optional<ScrinFormat> format_named(std::string_view name) {
  for (const FormatName& entry : kFormatNames) {
    if (base::equal_ignoring_case(entry.name, name)) return entry.format;
  }
  return std::nullopt;
}

// Matches the extension at the end of the path, ignoring case, and the path must be longer than
// the extension. So "shot.PNG" gives PNG, while a path that is only ".png" gives nothing.
std::optional<ScrinFormat> format_of_file(std::string_view path) {
  for (const FormatName& entry : kFormatNames) {
    if (path.size() > entry.extension.size() &&
        base::equal_ignoring_case(path.substr(path.size() - entry.extension.size()), entry.extension)) {
      return entry.format;
    }
  }
  return std::nullopt;
}

// With facts set, a known format is shown by name ("png, 2048 bytes") and an unknown byte by its
// number ("format 7, 2048 bytes"). Pictures of unknown format are still skipped, not refused.
base::Status walk_record(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_scrin_count(payload);
  if (!count) return make_error(error::kInvalidData, "picture count cut short");
  // Refuses a count the remaining payload cannot hold with five-byte heads before reading any of
  // them.
  if (!payload.can_hold(*count, kScrinHeadSize)) {
    return make_error(error::kInvalidData, "picture count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"pictures", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto head = read_scrin_head(payload);
    if (!head) return make_error(error::kInvalidData, "picture " + std::to_string(i) + " head cut short");
    if (auto s = skip_field(payload, head->size, kMaxPictureSize, "picture size"); !s) return s;
    if (facts == nullptr) continue;
    const auto format = scrin_format(head->format);
    const std::string shown = format ? std::string(scrin_format_name(*format)) : "format " + std::to_string(head->format);
    facts->push_back({"picture[" + std::to_string(i) + "]", shown + ", " + std::to_string(head->size) + " bytes"});
  }
  return {};
}

// An explicit format wins over the extension, so a ".dat" file can be packed by naming its format.
// With neither, the entry is refused before the file is opened.
base::Status pack_screenshot(const engine::ManifestTable& table, base::ByteSink& out) {
  auto source = table.text("source");
  if (!source) return source.error();
  std::optional<ScrinFormat> format;
  if (table.has("format")) {
    auto name = table.text("format");
    if (!name) return name.error();
    format = format_named(*name);
    if (!format) return make_error(error::kInvalidParameter, table.where() + ": unknown picture format \"" + *name + "\"");
  } else {
    format = format_of_file(*source);
    if (!format) return make_error(error::kInvalidParameter, table.where() + ": the format of \"" + *source + "\" is not known; name it");
  }
  auto file = open_manifest_file(table, "source", kMaxPictureSize);
  if (!file) return file.error();
  if (auto s = write_scrin_head(out, {static_cast<uint8_t>(*format), file->size}); !s) return s;
  return engine::copy_exact(*file->file, out, file->size);
}

}  // namespace

// Any byte outside 1 to 4 gives nothing. The reader keeps such pictures but raises no event for
// them.
std::optional<ScrinFormat> scrin_format(uint8_t format) {
  for (const FormatName& entry : kFormatNames) {
    if (static_cast<uint8_t>(entry.format) == format) return entry.format;
  }
  return std::nullopt;
}

std::string_view scrin_format_name(ScrinFormat format) {
  for (const FormatName& entry : kFormatNames) {
    if (entry.format == format) return entry.name;
  }
  return {};
}

base::Result<uint32_t> read_scrin_count(base::ByteSource& source) { return base::read_u32le(source); }

base::Result<ScrinHead> read_scrin_head(base::ByteSource& source) {
  ScrinHead head;
  auto format = base::read_u8(source);
  if (!format) return format.error();
  auto size = base::read_u32le(source);
  if (!size) return size.error();
  head.format = *format;
  head.size = *size;
  return head;
}

base::Status write_scrin_head(base::ByteSink& sink, const ScrinHead& head) {
  if (auto s = base::write_u8(sink, head.format); !s) return s;
  return base::write_u32le(sink, head.size);
}

base::Status walk_scrins(engine::PackageSource& payload) { return walk_record(payload, nullptr); }

base::Status describe_scrins(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_record(payload, &facts);
}

base::Status pack_scrins(const engine::ManifestTable& table, base::ByteSink& out) {
  auto screenshots = table.tables("screenshots");
  if (!screenshots) return screenshots.error();
  // The count goes first and matches the number of entries that follow, one head and one file for
  // each screenshot.
  if (auto s = base::write_u32le(out, static_cast<uint32_t>(screenshots->size())); !s) return s;
  for (const auto& screenshot : *screenshots) {
    if (auto s = pack_screenshot(*screenshot, out); !s) return s;
  }
  return {};
}

const engine::RecordKind& scrins_record_kind() {
  static const engine::RecordKind kind{"V2", "", "screenshots", &walk_scrins, &pack_scrins, &describe_scrins};
  return kind;
}

}  // namespace varnel::records
