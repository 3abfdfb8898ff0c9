/*
 * Maps a whole package before use. walk_package takes the program size from the little-endian
 * trailer at the file's end and checks it against the file size. It then walks the bytes between
 * program and trailer through one PackageSource. That range holds a presentation group and then an
 * install group, each a count followed by records. Each record's header kind must match its group,
 * and the looked-up kind's walk must consume its payload. Each record's offsets and measured size
 * go into the PackageIndex.
 */
#include "engine/record_kind.h"

namespace varnel::engine {

using base::make_error;
namespace error = base::error;

namespace {

std::string at_offset(uint64_t offset) { return "at offset " + std::to_string(offset); }

// Walks `count` records of one group, each with the kind that `lookup` gives.
base::Status walk_group(PackageSource& source, std::string_view group, char kind_letter,
                        const RecordKindLookup& lookup, std::vector<RecordEntry>& out) {
  // The offset is taken before the read, so the message points at the count itself.
  const uint64_t count_offset = source.position();
  auto count = read_count(source);
  if (!count) return make_error(error::kInvalidData, std::string(group) + " count missing " + at_offset(count_offset));
  // Every record needs at least its header, so a count above left() / kRecordHeaderSize is refused
  // before reserve can allocate for it.
  if (!source.can_hold(*count, kRecordHeaderSize)) {
    return make_error(error::kInvalidData, std::string(group) + " count " + std::to_string(*count) +
                                               " does not fit the package " + at_offset(count_offset));
  }
  out.reserve(*count);
  for (uint32_t i = 0; i < *count; ++i) {
    RecordEntry entry;
    entry.offset = source.position();
    auto header = read_record_header(source);
    if (!header) return make_error(error::kInvalidData, std::string(group) + " record header cut short " + at_offset(entry.offset));
    entry.header = *header;
    entry.identifier = record_identifier(*header);
    entry.payload_offset = source.position();
    const std::string where = "record " + entry.identifier + " " + at_offset(entry.offset);
    if (header->kind != static_cast<uint8_t>(kind_letter)) {
      return make_error(error::kInvalidData, where + ": not a " + std::string(group) + " record");
    }
    const RecordKind* kind = lookup ? lookup(entry.identifier) : nullptr;
    if (kind == nullptr || kind->walk == nullptr) {
      return make_error(error::kInvalidData, where + ": no action reads this record");
    }
    // Any walk error, kHandleEof included, is reported as kInvalidData, prefixed with the record
    // and its offset.
    if (auto s = kind->walk(source); !s) return make_error(error::kInvalidData, where + ": " + s.error().message);
    // The payload size is what the walk consumed, measured by the change in the source's position.
    entry.payload_size = source.position() - entry.payload_offset;
    out.push_back(std::move(entry));
  }
  return {};
}

}  // namespace

base::Result<PackageIndex> walk_package(platform::File& file, const RecordKindLookup& lookup) {
  PackageIndex index;
  auto size = file.size();
  if (!size) return size.error();
  index.file_size = *size;
  // A file shorter than the trailer keeps program_size at 0 and is left to check_package_bounds.
  if (index.file_size >= kTrailerSize) {
    if (auto moved = file.seek(-static_cast<int64_t>(kTrailerSize), platform::SeekFrom::kEnd); !moved) return moved.error();
    auto trailer = base::read_u32le(file);
    if (!trailer) return trailer.error();
    index.program_size = *trailer;
  }
  if (auto s = check_package_bounds(index.file_size, index.program_size); !s) return s.error();

  // Computed only after check_package_bounds accepted the sizes.
  const uint64_t body_end = index.file_size - kTrailerSize;
  PackageSource source(file, index.program_size, body_end - index.program_size);
  index.presentation_count_offset = source.position();
  if (auto s = walk_group(source, "presentation", kPresentationKind, lookup, index.presentation); !s) return s.error();
  index.install_count_offset = source.position();
  if (auto s = walk_group(source, "install", kInstallKind, lookup, index.install); !s) return s.error();
  index.slack = source.left();
  return index;
}

}  // namespace varnel::engine
