/*
 * Holds the encoding rules of the container, shared by the code that writes packages and the code
 * that reads them. It derives and recognises journal names and turns record headers into text
 * identifiers and back. It checks whether a trailer can describe a package in a file of a given
 * size. It also reads and writes the five-byte record header, the counts and the trailer as
 * little-endian u32 values.
 */
#include "engine/package_format.h"

#include <array>
#include <charconv>

#include "base/text.h"

namespace varnel::engine {

using base::make_error;
namespace error = base::error;

std::string journal_name(std::string_view package_path) { return std::string(package_path) + std::string(kJournalSuffix); }

// Case is ignored, and something must come before the suffix: "mod.exe.JOURNAL" matches, while
// ".journal" alone does not.
bool is_journal_name(std::string_view path) {
  return path.size() > kJournalSuffix.size() &&
         base::equal_ignoring_case(path.substr(path.size() - kJournalSuffix.size()), kJournalSuffix);
}

std::string record_identifier(const RecordHeader& header) {
  std::string identifier = std::to_string(header.number);
  // The kind byte becomes the first character: kind 'N' with number 3 gives "N3".
  identifier.insert(identifier.begin(), static_cast<char>(header.kind));
  return identifier;
}

base::Result<RecordHeader> parse_record_identifier(std::string_view identifier) {
  auto refuse = [&] { return make_error(error::kInvalidParameter, "not a record identifier: \"" + std::string(identifier) + "\""); };
  if (identifier.size() < 2) return refuse();
  const char kind = identifier[0];
  if (!((kind >= 'A' && kind <= 'Z') || (kind >= 'a' && kind <= 'z'))) return refuse();
  const std::string_view digits = identifier.substr(1);
  // Leading zeros are refused so that each header has one spelling: "N0" passes, "N01" does not.
  if (digits.size() > 1 && digits[0] == '0') return refuse();
  uint32_t number = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars takes no sign and reports overflow, so "N4294967296" and "N-1" fail, and the end
  // check refuses trailing text such as "N1x".
  if (ec != std::errc() || end != digits.data() + digits.size()) return refuse();
  return RecordHeader{static_cast<uint8_t>(kind), number};
}

base::Status check_package_bounds(uint64_t file_size, uint32_t program_size) {
  auto refuse = [](std::string why) { return make_error(error::kInvalidData, "carries no mod package (" + why + ")"); };
  if (file_size < kTrailerSize) return refuse("shorter than a trailer");
  if (file_size > kMaxPackageFileSize) return refuse("4 GiB or larger");
  if (program_size == 0) return refuse("trailer is 0");
  if (program_size > file_size) return refuse("trailer " + std::to_string(program_size) + " is beyond the end of the file");
  // Two counts and a trailer need 12 bytes after the program part: a 100-byte file with trailer 88
  // passes, and one with trailer 90 is refused.
  if (file_size - program_size < 2 * kCountSize + kTrailerSize) return refuse("truncated after the program part");
  return {};
}

// The kind byte and the number travel together: one read and one write per header.
base::Result<RecordHeader> read_record_header(base::ByteSource& source) {
  std::array<uint8_t, kRecordHeaderSize> bytes{};
  if (auto s = base::read_exact(source, bytes); !s) return s.error();
  return RecordHeader{bytes[0], base::load_u32le(&bytes[1])};
}

base::Status write_record_header(base::ByteSink& sink, const RecordHeader& header) {
  std::array<uint8_t, kRecordHeaderSize> bytes{};
  bytes[0] = header.kind;
  base::store_u32le(&bytes[1], header.number);
  return sink.write_all(bytes);
}

base::Result<uint32_t> read_count(base::ByteSource& source) { return base::read_u32le(source); }

base::Status write_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

base::Status write_trailer(base::ByteSink& sink, uint32_t program_size) {
  return base::write_u32le(sink, program_size);
}

}  // namespace varnel::engine
