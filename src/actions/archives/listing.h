#pragma once
// Listing any archive this system reads, for `varnel-pack img list FILE`: tells the version
// apart by the file's first bytes (and, for version 1, by the ".dir" file beside it), then
// lists entries with their offsets and sizes. Opens files for reading only and never
// changes them; an enciphered table is deciphered in memory.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/aes.h"
#include "actions/archives/archive_io.h"
#include "actions/archives/consistency.h"

namespace varnel::archives {

enum class ArchiveKind { kImgV1, kImgV2, kImgV3, kRpf2, kRpf3 };

std::string_view archive_kind_name(ArchiveKind kind);

struct ListedEntry {
  std::string name;
  uint64_t offset = 0;  // in units of ArchiveListing::unit
  uint64_t size = 0;
  bool directory = false;  // RPF directories
  bool operator==(const ListedEntry&) const = default;
};

struct ArchiveListing {
  ArchiveKind kind = ArchiveKind::kImgV2;
  uint64_t unit = 1;  // bytes per offset and size unit: 2048 (sectors, blocks) or 1
  std::vector<ListedEntry> entries;
  ConsistencyReport consistency;  // what the check found; nothing fatal
};

// `path` names the archive (for version 1 its ".img" or its ".dir" file).
Result<ArchiveListing> list_archive(platform::FileSystem& files, std::string_view path,
                                    const std::optional<ArchiveKey>& key);

// A title line, a column heading, then one line per entry: offset, size, name, and what is
// wrong with the entry ("past end", "overlaps with N"); then, when the check found
// anything, a line that sums it up.
std::string format_listing(const ArchiveListing& listing);

// The tolerable and harmless findings in one line, the tolerable first: "tolerable: 1 past
// end, 1 overlapping; harmless: 2 holes".
std::string summarize(const ConsistencyReport& report);

}  // namespace varnel::archives
