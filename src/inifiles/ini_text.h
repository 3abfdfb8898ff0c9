#pragma once
// The text form of INI files: encodings and byte-order marks, line splitting, the stripping
// and section-header rules shared by the in-memory and the file-backed store, and whole-file
// reads and writes.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::inifiles {

// kAnsi is the process-wide ANSI code page of base/text.h; the others carry a byte-order mark
// when written.
enum class Encoding { kAnsi, kUtf8, kUtf16LE, kUtf16BE };

struct DecodedText {
  std::string text;  // UTF-8
  Encoding encoding;
};

// Detects the encoding from a byte-order mark (UTF-8 EF BB BF, UTF-16LE FF FE, UTF-16BE FE FF),
// else takes `without_mark`, and decodes the bytes behind the mark. A zero character ends the
// text; malformed sequences become U+FFFD and an odd last byte of UTF-16 is dropped.
DecodedText DecodeIniBytes(std::span<const uint8_t> bytes, Encoding without_mark);
// The bytes of `text` in `encoding`, with the byte-order mark where it has one.
std::vector<uint8_t> EncodeIniText(std::string_view text, Encoding encoding);

// CR, LF and CR LF each end a line; a zero character ends the text. A line break at the very
// end does not start another line.
std::vector<std::string> SplitLines(std::string_view text);
// The lines joined with CR LF after each.
std::string JoinLines(const std::vector<std::string>& lines);

// Without leading and trailing characters whose code is at most 32.
std::string_view StripBlanks(std::string_view text);
// The name of a section opened by an already stripped line "[name]" (itself stripped), or
// nothing when the line is not a section header.
std::optional<std::string_view> SectionHeaderName(std::string_view stripped_line);

// The whole content of a file.
base::Result<std::vector<uint8_t>> ReadWholeFile(platform::FileSystem& files, std::string_view path);
// Creates or replaces the file with `bytes`; on failure an existing file is left as it was.
base::Status WriteWholeFile(platform::FileSystem& files, std::string_view path, std::span<const uint8_t> bytes);

}  // namespace varnel::inifiles
