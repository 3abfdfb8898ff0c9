#pragma once
// Pieces shared by the payloads of the screenshot, X-tag and replacement-model records:
// ceilings for the sizes they hold in memory, counted texts and byte blocks, and files
// named in a manifest table.
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/package_source.h"
#include "engine/record_kind.h"
#include "platform/files.h"

namespace varnel::records {

// Presentation records keep what they read in memory: a size beyond these is refused even
// when the package holds that many bytes.
inline constexpr uint32_t kMaxPictureSize = 32 * 1024 * 1024;
inline constexpr uint32_t kMaxTextSize = 1024 * 1024;

// Passes over `size` bytes of the field named `field`; refused when the size is above
// `limit` or beyond the bytes left.
base::Status skip_field(engine::PackageSource& payload, uint64_t size, uint64_t limit, std::string_view field);

base::Result<std::vector<uint8_t>> read_block(base::ByteSource& source, uint32_t size);
// The bytes exactly as stored (zero bytes included).
base::Result<std::string> read_text(base::ByteSource& source, uint32_t size);
// `text` up to its first zero byte.
std::string text_before_zero(std::string_view text);

std::span<const uint8_t> text_bytes(std::string_view text);
// The size of a text as a u32 field; refused above `limit`.
base::Result<uint32_t> text_size(std::string_view text, uint32_t limit, std::string_view field);

// A file named by a manifest table, opened for streaming, with its size checked.
struct ManifestFile {
  std::unique_ptr<platform::File> file;
  uint32_t size = 0;
};
base::Result<ManifestFile> open_manifest_file(const engine::ManifestTable& table, std::string_view key, uint32_t limit);

}  // namespace varnel::records
