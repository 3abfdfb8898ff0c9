/*
 * Turns a text file's bytes into lines and back. parse takes the encoding from a leading
 * byte-order mark, cuts the body at CR LF, LF or CR counted in code units of that encoding, and
 * keeps for each line its UTF-8 text, its end and the raw bytes it was read with. bytes() writes
 * the raw bytes of every line still holding them and re-encodes only lines changed through
 * set_line or added through insert_line. load_text_file and LoadFile bring files in, and
 * save_text_bytes writes them out through a side file renamed over the target.
 */
#include "actions/text_file.h"

#include <algorithm>

#include "base/md5.h"
#include "base/text.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf16BeMark = "\xFE\xFF";
constexpr char16_t kCarriageReturn = u'\r';
constexpr char16_t kLineFeed = u'\n';
constexpr unsigned kByteBits = 8;
constexpr unsigned kByteMask = 0xFF;

std::string_view mark_of(TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kUtf8: return kUtf8Mark;
    case TextEncoding::kUtf16Le: return kUtf16LeMark;
    case TextEncoding::kUtf16Be: return kUtf16BeMark;
    case TextEncoding::kAnsi: break;
  }
  return {};
}

TextEncoding encoding_of(std::string_view bytes) {
  // kAnsi stays out of the loop: its mark is empty, and every text starts with an empty view, so
  // it is only the answer when no real mark matches.
  for (TextEncoding encoding : {TextEncoding::kUtf8, TextEncoding::kUtf16Le, TextEncoding::kUtf16Be}) {
    if (bytes.starts_with(mark_of(encoding))) return encoding;
  }
  return TextEncoding::kAnsi;
}

size_t unit_width(TextEncoding encoding) {
  return encoding == TextEncoding::kUtf16Le || encoding == TextEncoding::kUtf16Be ? 2 : 1;
}

// The code unit at `index` of the text after the mark: a byte, or a UTF-16 unit.
char16_t unit_at(std::string_view body, TextEncoding encoding, size_t index) {
  // Each byte goes through unsigned char first, so a byte of 0x80 or more does not spread sign
  // bits into the high half. For little-endian bytes 0D 00 the unit is 0x000D, a CR.
  auto byte = [&](size_t at) { return static_cast<char16_t>(static_cast<unsigned char>(body[at])); };
  switch (encoding) {
    case TextEncoding::kUtf16Le: return static_cast<char16_t>(byte(2 * index) | byte(2 * index + 1) << kByteBits);
    case TextEncoding::kUtf16Be: return static_cast<char16_t>(byte(2 * index) << kByteBits | byte(2 * index + 1));
    default: return byte(index);
  }
}

std::string decode(std::string_view raw, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::kAnsi: return ansi_to_text(raw);
    case TextEncoding::kUtf8: return std::string(raw);
    default: break;
  }
  std::u16string units;
  // A stray last byte of odd-length UTF-16 is left out of the text by `i + 1 < size`, though parse
  // keeps it in the line's raw bytes.
  for (size_t i = 0; i + 1 < raw.size(); i += 2) units.push_back(unit_at(raw, encoding, i / 2));
  return base::utf16_to_utf8(units);
}

}  // namespace

TextFile TextFile::parse(std::string_view bytes) {
  TextFile file;
  file.encoding_ = encoding_of(bytes);
  const std::string_view body = bytes.substr(mark_of(file.encoding_).size());
  const size_t width = unit_width(file.encoding_);
  // An odd trailing byte of UTF-16 is not a whole unit, so the loop never reads it; the check
  // after the loop picks it up. For a 5-byte body holding "a\n" plus one byte, units is 2, and the
  // byte becomes an unended last line with empty text.
  const size_t units = body.size() / width;
  size_t start = 0;
  // Stays true for an empty body, which gives no lines at all; only an unended tail below sets it
  // false.
  file.ends_with_line_end_ = true;
  for (size_t at = 0; at < units;) {
    const char16_t unit = unit_at(body, file.encoding_, at);
    if (unit != kCarriageReturn && unit != kLineFeed) {
      ++at;
      continue;
    }
    // A CR is paired only when an LF follows it; a CR as the last unit ends its line alone.
    // "a\r\nb" gives "a" ended by "\r\n", then the unended "b".
    const bool pair = unit == kCarriageReturn && at + 1 < units && unit_at(body, file.encoding_, at + 1) == kLineFeed;
    const std::string_view raw = body.substr(start * width, (at - start) * width);
    file.lines_.push_back({decode(raw, file.encoding_), pair ? "\r\n" : unit == kCarriageReturn ? "\r" : "\n",
                           std::string(raw)});
    at += pair ? 2 : 1;
    start = at;
  }
  // The rest after the last line end, with a stray byte of a UTF-16 text that has an odd length.
  if (start * width < body.size()) {
    const std::string_view raw = body.substr(start * width);
    // The unended tail borrows the end of the line before it (kDefaultLineEnd when it is the only
    // line), so that a line later appended after it gets a usual end.
    file.lines_.push_back({decode(raw, file.encoding_), file.line_end_near(file.lines_.size()), std::string(raw)});
    file.ends_with_line_end_ = false;
  }
  return file;
}

std::string TextFile::bytes() const {
  std::string out(mark_of(encoding_));
  for (size_t i = 0; i < lines_.size(); ++i) {
    const Line& line = lines_[i];
    out += line.raw ? *line.raw : encode(line.text);
    // ends_with_line_end_ is fixed by parse: after an append to an unended file the former last
    // line gets its end and the new last line goes without.
    if (i + 1 < lines_.size() || ends_with_line_end_) out += encode(line.end);
  }
  return out;
}

std::vector<std::string> TextFile::texts() const {
  std::vector<std::string> texts;
  texts.reserve(lines_.size());
  for (const Line& line : lines_) texts.push_back(line.text);
  return texts;
}

void TextFile::set_line(size_t index, std::string text) {
  Line& line = lines_[index];
  if (line.text == text) return;
  line.text = std::move(text);
  // Dropping raw is what makes bytes() encode this line anew; lines never set keep their exact
  // bytes.
  line.raw.reset();
}

void TextFile::insert_line(size_t index, std::string text) {
  // `index` must not exceed size(). Index 0 takes the first line's end, since line_end_near finds
  // no line before it.
  std::string end = line_end_near(index);
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index), Line{std::move(text), std::move(end), std::nullopt});
}

void TextFile::erase_line(size_t index) { lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(index)); }

std::optional<size_t> TextFile::nearest_equal(std::string_view text, size_t near) const {
  const size_t count = lines_.size();
  // A number past the end (from an undo record) means the last line.
  if (count == 0) return std::nullopt;
  near = std::min(near, count - 1);
  for (size_t distance = 0; distance < count; ++distance) {
    // At each distance the earlier side is checked first, so ties go to the lower index: near 5
    // with equal lines at 3 and 7 returns 3.
    if (distance <= near && near - distance < count && lines_[near - distance].text == text) return near - distance;
    if (distance > 0 && near + distance < count && lines_[near + distance].text == text) return near + distance;
  }
  return std::nullopt;
}

std::string TextFile::fingerprint() const {
  base::Md5 digest;
  constexpr uint8_t kLineFeedByte = '\n';
  for (const Line& line : lines_) {
    // Each text is followed by a line feed, so ["a","b"] hashes "a\nb\n" and ["ab"] hashes "ab\n",
    // which differ.
    digest.update({reinterpret_cast<const uint8_t*>(line.text.data()), line.text.size()});
    digest.update({&kLineFeedByte, 1});
  }
  return base::hex_upper(digest.finish());
}

std::string TextFile::encode(std::string_view text) const {
  switch (encoding_) {
    case TextEncoding::kAnsi: return text_to_ansi(text);
    case TextEncoding::kUtf8: return std::string(text);
    default: break;
  }
  std::string out;
  for (char16_t unit : base::utf8_to_utf16(text)) {
    const auto low = static_cast<char>(unit & kByteMask);
    const auto high = static_cast<char>(unit >> kByteBits);
    // Each UTF-16 unit is split into its two bytes in the file's order: 'A' (0x0041) becomes 41 00
    // in little-endian and 00 41 in big-endian.
    out += encoding_ == TextEncoding::kUtf16Le ? std::string{low, high} : std::string{high, low};
  }
  return out;
}

std::string TextFile::line_end_near(size_t index) const {
  // Indexes 1..size() take the previous line's end; index 0 or one past size() fall back to the
  // first line's end, and an empty file to kDefaultLineEnd.
  if (index > 0 && index <= lines_.size()) return lines_[index - 1].end;
  if (!lines_.empty()) return lines_.front().end;
  return std::string(kDefaultLineEnd);
}

std::string ansi_to_text(std::string_view bytes) {
  // Plain ASCII is the same in every code page and in UTF-8, so no conversion is needed for it.
  return base::is_ascii(bytes) ? std::string(bytes) : base::ansi_to_utf8(bytes);
}

std::string text_to_ansi(std::string_view text) {
  return base::is_ascii(text) ? std::string(text) : base::utf8_to_ansi(text);
}

base::Result<TextFile> load_text_file(platform::FileSystem& files, std::string_view path) {
  auto file = files.open(path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
  if (!file) return file.error();
  auto size = (*file)->size();
  if (!size) return size.error();
  // The size is checked before the buffer is allocated, so an oversized file is never read into
  // memory.
  if (*size > kMaxTextFileSize) {
    return make_error(error::kInvalidData, "\"" + std::string(path) + "\" is too large for a text file");
  }
  std::string bytes(static_cast<size_t>(*size), '\0');
  if (auto s = base::read_exact(**file, {reinterpret_cast<uint8_t*>(bytes.data()), bytes.size()}); !s) return s.error();
  return TextFile::parse(bytes);
}

bool is_missing(const base::Error& error) {
  return error.code == error::kFileNotFound || error.code == error::kPathNotFound;
}

base::Result<std::optional<TextFile>> LoadFile(platform::FileSystem& files, std::string_view path) {
  auto file = load_text_file(files, path);
  if (!file && !is_missing(file.error())) return file.error();
  // A missing file and a file that parses into no lines both come back as an empty optional; every
  // other failure is returned as it is.
  if (!file || file->empty()) return std::optional<TextFile>();
  return std::optional<TextFile>(std::move(*file));
}

base::Status save_text_file(platform::FileSystem& files, std::string_view path, const TextFile& file) {
  return save_text_bytes(files, path, file.bytes());
}

base::Status save_text_bytes(platform::FileSystem& files, std::string_view path, std::string_view bytes) {
  const std::string fresh = std::string(path) + std::string(kNewFileSuffix);
  base::Status written = [&]() -> base::Status {
    auto out = files.open(fresh, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
    if (!out) return out.error();
    if (auto s = (*out)->write_all({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}); !s) return s;
    return (*out)->flush();
  }();
  // The rename runs only after the write and the flush succeeded, so the target is never replaced
  // by a partial file.
  if (written) written = files.rename(fresh, path);
  // The side file is deleted after any failure, including a failed rename; the result of that
  // delete is ignored and the first error is returned.
  if (!written) (void)files.delete_file(fresh);
  return written;
}

}  // namespace varnel::actions
