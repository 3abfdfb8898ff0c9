#pragma once
// The "V2" payload (screenshots), the one definition of its bytes:
//
//   offset  width  field
//   0       4      picture count
//   4       ...    pictures, each:
//                    0  1     format: 1 JPEG, 2 BMP, 3 GIF, 4 PNG (anything else is kept, not shown)
//                    1  4     size (not aligned)
//                    5  size  the picture file's bytes
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::records {

inline constexpr size_t kScrinHeadSize = 5;

enum class ScrinFormat : uint8_t { kJpeg = 1, kBmp = 2, kGif = 3, kPng = 4 };

struct ScrinHead {
  uint8_t format = 0;
  uint32_t size = 0;
};

// The format a format byte names; nothing for a byte the record does not know.
std::optional<ScrinFormat> scrin_format(uint8_t format);
std::string_view scrin_format_name(ScrinFormat format);

base::Result<uint32_t> read_scrin_count(base::ByteSource& source);
base::Result<ScrinHead> read_scrin_head(base::ByteSource& source);
base::Status write_scrin_head(base::ByteSink& sink, const ScrinHead& head);

base::Status walk_scrins(engine::PackageSource& payload);
// Walks like walk_scrins and names "pictures" and each "picture[i]" ("jpeg, 100155 bytes").
base::Status describe_scrins(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: screenshots = [{ source = "...", format = "jpeg" | "bmp" | "gif" | "png" }];
// without format, the source's extension decides.
base::Status pack_scrins(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& scrins_record_kind();

}  // namespace varnel::records
