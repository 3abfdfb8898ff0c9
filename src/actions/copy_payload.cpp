/*
 * Reads, checks, lists and builds the "N1" copy payload. The read and write helpers fix the byte
 * layout. walk_copy_entries serves both walk_copy, which only checks, and describe_copy, which
 * also collects facts. pack_copy builds a payload from a manifest by streaming each source file
 * after its header, and copy_record_kind binds the three to the "N1" tag.
 */
#include "actions/copy_payload.h"

#include <array>
#include <limits>

#include "engine/package_source.h"
#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

base::Result<uint32_t> read_copy_count(base::ByteSource& source) { return base::read_u32le(source); }

// Path and size come in as one fixed block: the path is parsed from its first kPathFieldSize
// bytes, and the little-endian size from the four bytes after them.
base::Result<CopyEntryHeader> read_copy_entry_header(base::ByteSource& source) {
  std::array<uint8_t, kCopyEntryHeaderSize> block{};
  if (auto s = base::read_exact(source, block); !s) return s.error();
  auto path = parse_path_field(std::span<const uint8_t, kPathFieldSize>(block.data(), kPathFieldSize));
  if (!path) return path.error();
  return CopyEntryHeader{std::move(*path), base::load_u32le(block.data() + kPathFieldSize)};
}

base::Status write_copy_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

base::Status write_copy_entry_header(base::ByteSink& sink, const CopyEntryHeader& entry) {
  if (auto s = write_path_field(sink, entry.path); !s) return s;
  return base::write_u32le(sink, entry.data_size);
}

namespace {

base::Status walk_copy_entries(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_copy_count(payload);
  if (!count) return make_error(error::kInvalidData, "file count missing");
  // Refuses a count whose headers, kCopyEntryHeaderSize bytes each, the payload cannot hold,
  // before any entry is read.
  if (!payload.can_hold(*count, kCopyEntryHeaderSize)) {
    return make_error(error::kInvalidData, "file count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"files", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto entry = read_copy_entry_header(payload);
    // Messages number entries from 1, while the fact keys below count from 0.
    if (!entry) return make_error(error::kInvalidData, "file " + std::to_string(i + 1) + ": " + entry.error().message);
    if (auto s = platform::check_relative_path(entry->path); !s) return make_error(error::kInvalidData, s.error().message);
    // The data is skipped, not read: the walk checks only that each declared size stays inside the
    // payload.
    if (auto s = payload.skip(entry->data_size); !s) {
      return make_error(error::kInvalidData, "data of \"" + entry->path + "\" runs past the end: " + s.error().message);
    }
    if (facts != nullptr) {
      const std::string index = "[" + std::to_string(i) + "]";
      facts->push_back({"path" + index, entry->path});
      facts->push_back({"size" + index, std::to_string(entry->data_size)});
    }
  }
  return {};
}

}  // namespace

base::Status walk_copy(engine::PackageSource& payload) { return walk_copy_entries(payload, nullptr); }

base::Status describe_copy(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_copy_entries(payload, &facts);
}

base::Status pack_copy(const engine::ManifestTable& table, base::ByteSink& out) {
  auto files = table.tables("files");
  if (!files) return files.error();
  if (auto s = write_copy_count(out, static_cast<uint32_t>(files->size())); !s) return s;
  for (const auto& file : *files) {
    auto path = file->text("path");
    if (!path) return path.error();
    if (auto s = platform::check_relative_path(*path); !s) {
      return make_error(error::kInvalidParameter, file->where() + ": " + s.error().message);
    }
    auto source = file->open_file("source");
    if (!source) return source.error();
    auto size = (*source)->size();
    if (!size) return size.error();
    // The size field holds 32 bits, so a source of 4294967296 bytes or more is refused instead of
    // being cut short by the cast.
    if (*size > std::numeric_limits<uint32_t>::max()) {
      return make_error(error::kInvalidParameter, file->where() + ": source of 4 GiB or more");
    }
    if (auto s = write_copy_entry_header(out, {*path, static_cast<uint32_t>(*size)}); !s) {
      return make_error(s.code(), file->where() + ": " + s.error().message);
    }
    // Streams exactly *size bytes. Any failing file ends the pack, since the count written first
    // already promised every file.
    if (auto s = engine::copy_exact(**source, out, *size); !s) return s;
  }
  return {};
}

const engine::RecordKind& copy_record_kind() {
  static const engine::RecordKind kind{"N1", "", "copy files", &walk_copy, &pack_copy, &describe_copy};
  return kind;
}

}  // namespace varnel::actions
