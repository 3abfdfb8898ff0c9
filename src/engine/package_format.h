#pragma once
// The container layout of an installer and of an uninstall package, defined once for the
// manager, the package walker and varnel-pack:
//
//   program part (P bytes) | presentation count | presentation records |
//   install count | install records | trailer (u32 P)
//
// A record is a kind byte ("V" presentation, "N" install), a u32 record number and a
// payload whose length only the record's own kind knows (engine/record_kind.h).
// All integers are u32 little-endian; files of 4 GiB or more are outside the format.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace varnel::engine {

inline constexpr uint64_t kCountSize = 4;
inline constexpr uint64_t kTrailerSize = 4;
inline constexpr uint64_t kRecordHeaderSize = 5;  // kind byte + record number
inline constexpr uint64_t kMaxPackageFileSize = 0xFFFFFFFFull;
inline constexpr char kPresentationKind = 'V';
inline constexpr char kInstallKind = 'N';

// While an install writes its uninstall package, the file has the package's name followed
// by this: a journal, a package complete up to its last counted record at every moment,
// renamed to its own name when the install succeeded.
inline constexpr std::string_view kJournalSuffix = ".journal";
std::string journal_name(std::string_view package_path);
bool is_journal_name(std::string_view path);

struct RecordHeader {
  uint8_t kind = 0;
  uint32_t number = 0;
};

// "V1", "N3": the kind letter and the number in decimal, compared exactly with ComponentID.
std::string record_identifier(const RecordHeader& header);
// The header an identifier stands for; fails on anything but a letter and a decimal number
// that fits 32 bits ("N1" yes; "N", "N01x", "0" no).
base::Result<RecordHeader> parse_record_identifier(std::string_view identifier);

// Whether a file of `file_size` bytes whose trailer reads `program_size` can carry a
// package at all: a trailer of 0, one beyond the file, or too few bytes left for the two
// counts is refused with a message that begins "carries no mod package".
base::Status check_package_bounds(uint64_t file_size, uint32_t program_size);

base::Result<RecordHeader> read_record_header(base::ByteSource& source);
base::Status write_record_header(base::ByteSink& sink, const RecordHeader& header);
base::Result<uint32_t> read_count(base::ByteSource& source);
base::Status write_count(base::ByteSink& sink, uint32_t count);
base::Status write_trailer(base::ByteSink& sink, uint32_t program_size);

}  // namespace varnel::engine
