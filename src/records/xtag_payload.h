#pragma once
// The "V3" payload (X-tags), the one definition of its bytes:
//
//   offset  width   field
//   0       4       entry count
//   4       ...     entries, each:
//                     0   4       tag
//                     4   4       value
//                     8   4       text length
//                     12  length  text (UTF-8; it ends at its first zero byte, if any)
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::records {

inline constexpr size_t kXTagHeadSize = 12;

// Tags the program reads.
inline constexpr uint32_t kTagAuthorWeb = 1;
inline constexpr uint32_t kTagAuthorMail = 2;
inline constexpr uint32_t kTagAuthorName = 3;
inline constexpr uint32_t kTagUploaderName = 4;
// The model the mod was made to replace (its "_ID" key holds the model id).
inline constexpr uint32_t kTagReplacedModel = 10;

struct XTagHead {
  uint32_t tag = 0;
  uint32_t value = 0;
  uint32_t length = 0;
};

struct XTagEntry {
  uint32_t tag = 0;
  uint32_t value = 0;
  std::string text;  // the bytes as stored
};

base::Result<uint32_t> read_xtag_count(base::ByteSource& source);
base::Result<XTagHead> read_xtag_head(base::ByteSource& source);
// Head and text; a text beyond the text ceiling is refused and nothing is written.
base::Status write_xtag_entry(base::ByteSink& sink, const XTagEntry& entry);

base::Status walk_xtags(engine::PackageSource& payload);
// Walks like walk_xtags and names "entries" and each "tag[i]" ("4 (854): name").
base::Status describe_xtags(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ tag = 4, value = 854 (optional, 0), text = "..." }].
base::Status pack_xtags(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& xtag_record_kind();

}  // namespace varnel::records
