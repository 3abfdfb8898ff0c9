/*
 * Reading takes the bytes from ReadWholeFile through DecodeIniBytes and SplitLines. Writing takes
 * lines through JoinLines, EncodeIniText and WriteWholeFile. All text between those ends is UTF-8.
 * StripBlanks and SectionHeaderName are the parsing rules shared by both stores.
 */
#include "inifiles/ini_text.h"

#include <algorithm>
#include <array>

#include "base/text.h"

namespace varnel::inifiles {
namespace {

constexpr std::array<uint8_t, 3> kUtf8Mark = {0xEF, 0xBB, 0xBF};
constexpr std::array<uint8_t, 2> kUtf16LEMark = {0xFF, 0xFE};
constexpr std::array<uint8_t, 2> kUtf16BEMark = {0xFE, 0xFF};
// Each read_some asks for at most 64 KiB.
constexpr size_t kReadChunk = 64 * 1024;
// The new content is written beside the file and then renamed over it, so that a failed
// write leaves the old file whole.
constexpr std::string_view kFreshFileSuffix = ".varnel-new";

template <size_t N>
bool StartsWith(std::span<const uint8_t> bytes, const std::array<uint8_t, N>& mark) {
  return bytes.size() >= N && std::equal(mark.begin(), mark.end(), bytes.begin());
}

// Without a zero byte the whole span is kept.
std::string_view UpToZero(std::span<const uint8_t> bytes) {
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  return text.substr(0, text.find('\0'));
}

// Units are taken two bytes at a time in the given byte order: bytes 41 00 read little-endian give
// U+0041. A zero unit ends the text, and the loop condition leaves out a last odd byte.
std::string DecodeUtf16(std::span<const uint8_t> bytes, bool big_endian) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    uint8_t first = bytes[i];
    uint8_t second = bytes[i + 1];
    auto unit = static_cast<char16_t>(big_endian ? (first << 8) | second : (second << 8) | first);
    if (unit == u'\0') break;
    units.push_back(unit);
  }
  return base::utf16_to_utf8(units);
}

std::string Decode(std::span<const uint8_t> bytes, Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf8:
      // Through UTF-16 and back, so that malformed sequences cannot reach the store.
      return base::utf16_to_utf8(base::utf8_to_utf16(UpToZero(bytes)));
    case Encoding::kUtf16LE:
      return DecodeUtf16(bytes, false);
    case Encoding::kUtf16BE:
      return DecodeUtf16(bytes, true);
    case Encoding::kAnsi:
      break;
  }
  // The ANSI conversion also stops at the first zero byte.
  return base::ansi_to_utf8(UpToZero(bytes));
}

template <size_t N>
void Append(std::vector<uint8_t>& out, const std::array<uint8_t, N>& mark) {
  out.insert(out.end(), mark.begin(), mark.end());
}

void Append(std::vector<uint8_t>& out, std::string_view bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

}  // namespace

// The three marks differ in their first bytes, so at most one test can match. The encoding is
// returned with the text so that a caller can write back in the same form.
DecodedText DecodeIniBytes(std::span<const uint8_t> bytes, Encoding without_mark) {
  if (StartsWith(bytes, kUtf8Mark)) return {Decode(bytes.subspan(kUtf8Mark.size()), Encoding::kUtf8), Encoding::kUtf8};
  if (StartsWith(bytes, kUtf16LEMark)) {
    return {Decode(bytes.subspan(kUtf16LEMark.size()), Encoding::kUtf16LE), Encoding::kUtf16LE};
  }
  if (StartsWith(bytes, kUtf16BEMark)) {
    return {Decode(bytes.subspan(kUtf16BEMark.size()), Encoding::kUtf16BE), Encoding::kUtf16BE};
  }
  return {Decode(bytes, without_mark), without_mark};
}

std::vector<uint8_t> EncodeIniText(std::string_view text, Encoding encoding) {
  std::vector<uint8_t> out;
  switch (encoding) {
    case Encoding::kAnsi:
      // ANSI is written without any mark.
      Append(out, base::utf8_to_ansi(text));
      break;
    case Encoding::kUtf8:
      Append(out, kUtf8Mark);
      Append(out, text);
      break;
    case Encoding::kUtf16LE:
      Append(out, kUtf16LEMark);
      Append(out, base::utf16le_bytes(base::utf8_to_utf16(text)));
      break;
    case Encoding::kUtf16BE: {
      Append(out, kUtf16BEMark);
      // Big-endian bytes are built from the little-endian ones by swapping each pair, so 'A' as 41
      // 00 becomes 00 41.
      std::string units = base::utf16le_bytes(base::utf8_to_utf16(text));
      for (size_t i = 0; i + 1 < units.size(); i += 2) std::swap(units[i], units[i + 1]);
      Append(out, units);
      break;
    }
  }
  return out;
}

// Example: "a\r\nb\n\nc" gives "a", "b", "" and "c"; "a\r\n" gives only "a"; "\r\r" gives two
// empty lines; empty text gives no lines.
std::vector<std::string> SplitLines(std::string_view text) {
  text = text.substr(0, text.find('\0'));
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    // A CR directly followed by LF is one break, not two.
    if (text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

std::string_view StripBlanks(std::string_view text) {
  // This covers space, tab, CR, LF, the zero character and every other control code.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= ' '; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

std::optional<std::string_view> SectionHeaderName(std::string_view stripped_line) {
  // "[]" gives an empty name and "[ a ]" gives "a"; a lone "[" or "]" is not a header.
  if (stripped_line.size() < 2 || stripped_line.front() != '[' || stripped_line.back() != ']') return std::nullopt;
  return StripBlanks(stripped_line.substr(1, stripped_line.size() - 2));
}

base::Result<std::vector<uint8_t>> ReadWholeFile(platform::FileSystem& files, std::string_view path) {
  // The file is opened for reading while others may also read it. The loop ends when read_some
  // returns 0 or fails.
  auto file = files.open(path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
  if (!file) return file.error();
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> chunk(kReadChunk);
  for (;;) {
    auto count = (*file)->read_some(chunk);
    if (!count) return count.error();
    if (*count == 0) return bytes;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*count));
  }
}

base::Status WriteWholeFile(platform::FileSystem& files, std::string_view path, std::span<const uint8_t> bytes) {
  const std::string fresh = std::string(path) + std::string(kFreshFileSuffix);
  base::Status written = [&]() -> base::Status {
    // Always creating the file replaces any fresh file left from an earlier run.
    auto file = files.open(fresh, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
    if (!file) return file.error();
    if (auto status = (*file)->write_all(bytes); !status) return status;
    return (*file)->flush();
  }();
  // The rename happens only after writing and flushing succeed. On any failure the fresh file is
  // deleted and the first error is returned.
  if (written) written = files.rename(fresh, path);
  if (!written) (void)files.delete_file(fresh);
  return written;
}

}  // namespace varnel::inifiles
