/*
 * Bounds sizes before payload data is touched or held. skip_field and text_size refuse sizes above
 * a limit, read_block and read_text read exactly a counted number of bytes, and open_manifest_file
 * opens a file named in a manifest table and refuses it when its size is above a limit.
 */
#include "records/payload_fields.h"

namespace varnel::records {

using base::make_error;
namespace error = base::error;

// The limit is checked before skipping, so an oversized field is refused without moving the
// payload. Both errors name the field and size; for example, field "text" with size 5 gives "text
// 5 does not fit".
base::Status skip_field(engine::PackageSource& payload, uint64_t size, uint64_t limit, std::string_view field) {
  const std::string named = std::string(field) + " " + std::to_string(size);
  if (size > limit) return make_error(error::kInvalidData, named + " exceeds the limit");
  if (auto s = payload.skip(size); !s) return make_error(error::kInvalidData, named + " does not fit");
  return {};
}

// The full `size` is allocated before reading, so callers bound it first. A short read returns the
// read error and no bytes.
base::Result<std::vector<uint8_t>> read_block(base::ByteSource& source, uint32_t size) {
  std::vector<uint8_t> bytes(size);
  if (auto s = base::read_exact(source, bytes); !s) return s.error();
  return bytes;
}

base::Result<std::string> read_text(base::ByteSource& source, uint32_t size) {
  std::string text(size, '\0');
  if (auto s = base::read_exact(source, std::span(reinterpret_cast<uint8_t*>(text.data()), text.size())); !s) {
    return s.error();
  }
  return text;
}

// When there is no zero, find returns npos and substr keeps the whole text.
std::string text_before_zero(std::string_view text) { return std::string(text.substr(0, text.find('\0'))); }

std::span<const uint8_t> text_bytes(std::string_view text) {
  return std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

// Because `limit` is a u32, passing the check also guarantees that the cast below cannot overflow.
base::Result<uint32_t> text_size(std::string_view text, uint32_t limit, std::string_view field) {
  if (text.size() > limit) {
    return make_error(error::kInvalidParameter, std::string(field) + " of " + std::to_string(text.size()) +
                                                    " bytes exceeds the limit of " + std::to_string(limit));
  }
  return static_cast<uint32_t>(text.size());
}

// A size error keeps its code but gains the table location and key as a prefix. The limit check
// keeps the size within u32 before it is narrowed, and the file is returned still open.
base::Result<ManifestFile> open_manifest_file(const engine::ManifestTable& table, std::string_view key, uint32_t limit) {
  auto file = table.open_file(key);
  if (!file) return file.error();
  auto size = (*file)->size();
  if (!size) return make_error(size.code(), table.where() + ": " + std::string(key) + ": " + size.error().message);
  if (*size > limit) {
    return make_error(error::kInvalidParameter, table.where() + ": " + std::string(key) + " of " +
                                                    std::to_string(*size) + " bytes exceeds the limit of " +
                                                    std::to_string(limit));
  }
  return ManifestFile{std::move(*file), static_cast<uint32_t>(*size)};
}

}  // namespace varnel::records
