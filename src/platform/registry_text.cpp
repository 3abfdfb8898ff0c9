/*
 * Converts between a root's RegistryKey tree and the text of a registry export file. Writing walks
 * the tree depth first and emits a section per key with CRLF line ends. For each value it picks
 * the quoted, dword or hex form that reproduces the stored bytes exactly, then encodes everything
 * as UTF-16LE behind a byte order mark. Reading accepts UTF-16LE or UTF-8, splits the lines and
 * lets Parser apply sections and values in order to a fresh tree. Later lines override earlier
 * ones, "-" entries remove what came before, and any malformed line refuses the whole file.
 */
#include "platform/registry_text.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"

namespace varnel::platform {

namespace {

using base::make_error;

constexpr std::string_view kHeader = "Windows Registry Editor Version 5.00";
constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kUtf16LeMark = "\xFF\xFE";
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kDwordTag = "dword:";
constexpr std::string_view kHexTag = "hex";
constexpr std::string_view kWhitespace = " \t";
constexpr char kQuote = '"';
constexpr char kEscape = '\\';
constexpr char kDefaultValueName = '@';
constexpr char kComment = ';';
constexpr char kDelete = '-';
constexpr char kHexDigits[] = "0123456789abcdef";
constexpr size_t kDwordDigits = 8;
constexpr size_t kMaxTypeDigits = 8;
constexpr size_t kMaxByteDigits = 2;
// Registry editors wrap long hex data; this many bytes per line keeps lines near 80 columns.
constexpr size_t kHexBytesPerLine = 25;
constexpr std::string_view kHexContinuation = "\\\r\n  ";
constexpr unsigned kBitsPerHexDigit = 4;
constexpr unsigned kHexBase = 16;
constexpr uint32_t kFirstLetterDigit = 10;
constexpr char16_t kFirstPrintable = 0x20;

// ---- writing ----

std::string hex_number(uint32_t number, size_t width) {
  // Digits are inserted at the front, so the most significant digit comes first. The do-while
  // gives "0" for zero. Padding only widens and never cuts: hex_number(0x1a, 8) is "0000001a", and
  // width 1 means no padding.
  std::string digits;
  do {
    digits.insert(digits.begin(), kHexDigits[number % kHexBase]);
    number /= kHexBase;
  } while (number != 0);
  if (digits.size() < width) digits.insert(0, width - digits.size(), '0');
  return digits;
}

std::string quoted(std::string_view text) {
  std::string out(1, kQuote);
  // Only the quote and the backslash are escaped: a\b"c becomes "a\\b\"c". Other characters pass
  // through unchanged, which is why plain_text refuses control characters.
  for (char c : text) {
    if (c == kQuote || c == kEscape) out += kEscape;
    out += c;
  }
  out += kQuote;
  return out;
}

// The text of string data that the quoted form holds exactly, if it does: one terminating
// zero, no other zero or control character, no unpaired surrogate.
std::optional<std::string> plain_text(const RegistryValue& value) {
  // Only plain strings take the quoted form; expandable strings are written as hex(2).
  if (value.type != value_type::kString) return std::nullopt;
  std::string text = text_of_string_data(value.data);
  std::u16string units = base::utf8_to_utf16(text);
  if (std::any_of(units.begin(), units.end(), [](char16_t unit) { return unit < kFirstPrintable; })) {
    return std::nullopt;
  }
  // Rebuilding the data from the text must give the same bytes. Data with a missing or extra
  // terminating zero, or anything else the text form would alter, falls to hex instead.
  if (string_data(text) != value.data) return std::nullopt;
  return text;
}

void append_hex(std::string& out, const RegistryValue& value) {
  out += kHexTag;
  // Types other than binary carry their number in lower-case hex without padding: type 2 becomes
  // "hex(2):", type 0 becomes "hex(0):".
  if (value.type != value_type::kBinary) out += "(" + hex_number(value.type, 1) + ")";
  out += ':';
  for (size_t i = 0; i < value.data.size(); ++i) {
    if (i > 0) out += ',';
    // After every 25 bytes the line continues after the comma. With 30 bytes, 25 go on the first
    // line, then comma, backslash, CRLF and indent, then the last 5.
    if (i > 0 && i % kHexBytesPerLine == 0) out += kHexContinuation;
    // High nibble first: 0xAB is written "ab".
    out += kHexDigits[value.data[i] >> kBitsPerHexDigit];
    out += kHexDigits[value.data[i] % kHexBase];
  }
}

void append_value(std::string& out, const RegistryValue& value) {
  // The empty name is written as @. A value literally named "@" is quoted, so the two stay
  // distinct.
  out += value.name.empty() ? std::string(1, kDefaultValueName) : quoted(value.name);
  out += '=';
  if (std::optional<std::string> text = plain_text(value)) {
    out += quoted(*text);
  } else if (value.type == value_type::kDword && value.data.size() == sizeof(uint32_t)) {
    out += std::string(kDwordTag) + hex_number(base::load_u32le(value.data.data()), kDwordDigits);
  } else {
    append_hex(out, value);
  }
  out += kLineEnd;
}

void append_key(std::string& out, const RegistryKey& key, const std::string& path, bool is_root) {
  // Every key gets a section, empty ones too, so that they survive; the root only when it
  // holds values.
  if (!is_root || !key.values.empty()) {
    // A blank line precedes each section.
    out += std::string(kLineEnd) + "[" + path + "]" + std::string(kLineEnd);
    for (const RegistryValue& value : key.values) append_value(out, value);
  }
  // A subkey's path is its parent's path plus a backslash and its name, e.g.
  // HKEY_CURRENT_USER\SOFTWARE\Torlane.
  for (const RegistryKey& subkey : key.subkeys) append_key(out, subkey, path + "\\" + subkey.name, false);
}

// ---- reading ----

std::string_view trimmed(std::string_view text) {
  // Only spaces and tabs are trimmed; split_lines has already removed the carriage return.
  size_t first = text.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) return {};
  size_t last = text.find_last_not_of(kWhitespace);
  return text.substr(first, last - first + 1);
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && base::equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

std::optional<uint32_t> hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + kFirstLetterDigit;
  if (c >= 'A' && c <= 'F') return c - 'A' + kFirstLetterDigit;
  return std::nullopt;
}

std::optional<uint32_t> parse_hex(std::string_view digits, size_t max_digits) {
  // At most 8 digits always fit in uint32_t: "ffffffff" is 4294967295, while 9 digits, a sign or
  // "0x" are refused.
  if (digits.empty() || digits.size() > max_digits) return std::nullopt;
  uint32_t number = 0;
  for (char c : digits) {
    std::optional<uint32_t> digit = hex_digit(c);
    if (!digit) return std::nullopt;
    number = number * kHexBase + *digit;
  }
  return number;
}

Result<std::string> decoded_text(std::string_view bytes) {
  // A UTF-16LE file must hold whole units after its mark. A file without a mark, or with the UTF-8
  // mark, is read as UTF-8.
  if (bytes.starts_with(kUtf16LeMark)) {
    bytes.remove_prefix(kUtf16LeMark.size());
    if (bytes.size() % sizeof(char16_t) != 0) {
      return make_error(base::error::kInvalidData, "a UTF-16 registry file with an odd number of bytes");
    }
    std::u16string units;
    units.reserve(bytes.size() / sizeof(char16_t));
    for (size_t at = 0; at < bytes.size(); at += sizeof(char16_t)) {
      units += static_cast<char16_t>(base::load_u16le(reinterpret_cast<const uint8_t*>(bytes.data() + at)));
    }
    return base::utf16_to_utf8(units);
  }
  if (bytes.starts_with(kUtf8Mark)) bytes.remove_prefix(kUtf8Mark.size());
  // Broken sequences become U+FFFD once, here, so that nothing later meets them.
  return base::utf16_to_utf8(base::utf8_to_utf16(bytes));
}

std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  // Splits on LF and drops one CR, so CRLF and LF both work. "a\r\nb\r\n" gives "a", "b" and "",
  // and the trailing empty line is skipped like any blank line.
  while (start <= text.size()) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

class Parser {
 public:
  // lines_ are views into `text`, so that text must outlive the Parser; parse_registry_file keeps
  // it alive for the whole run.
  Parser(std::string_view text, RegistryRoot root) : lines_(split_lines(text)), root_(root) {}

  Result<RegistryKey> run() {
    while (index_ < lines_.size() && trimmed(lines_[index_]).empty()) ++index_;
    if (index_ == lines_.size()) return std::move(tree_);
    // The header must match exactly, case included, after trimming.
    if (trimmed(lines_[index_]) != kHeader) return fault("not a registry export file");
    for (++index_; index_ < lines_.size(); ++index_) {
      std::string_view line = trimmed(lines_[index_]);
      if (line.empty() || line.front() == kComment) continue;
      Status read = line.front() == '[' ? read_section(line) : read_value(line);
      if (!read) return read.error();
    }
    return std::move(tree_);
  }

 private:
  base::Error fault(std::string_view why) const {
    // Line numbers count from 1 and name the line where reading stopped; for continued hex data
    // this is its last line.
    return make_error(base::error::kInvalidData, "line " + std::to_string(index_ + 1) + ": " + std::string(why));
  }

  Status read_section(std::string_view line) {
    if (!line.ends_with(']')) return fault("a key line without its closing bracket");
    // The brackets are stripped, and a leading "-" marks a deleted key.
    std::string_view inner = line.substr(1, line.size() - 2);
    bool deleting = inner.starts_with(kDelete);
    if (deleting) inner.remove_prefix(1);
    size_t split = inner.find('\\');
    std::string_view root_text = inner.substr(0, split);
    // The root is compared ignoring case and must be this file's root, so a section such as
    // [HKEY_LOCAL_MACHINE\X] in the current-user file refuses the file.
    if (!base::equal_ignoring_case(root_text, registry_root_name(root_)) || root_text.empty()) {
      return fault("not a key of " + std::string(registry_root_name(root_)));
    }
    // The path from the first backslash onward goes to split_key_path, which drops that backslash.
    // [HKEY_CURRENT_USER] alone gives the empty path, which is the root.
    Result<std::vector<std::string>> path =
        split_key_path(split == std::string_view::npos ? std::string_view{} : inner.substr(split));
    if (!path) return fault(path.error().message);
    // Reset before the branch, so values below a deleting section go nowhere.
    current_ = nullptr;
    in_deleted_key_ = deleting;
    if (!deleting) {
      current_ = &tree_.add(*path);
      return {};
    }
    if (path->empty()) return fault("the root cannot be deleted");
    std::string last = path->back();
    path->pop_back();
    // Deleting a key whose parent is absent from the tree changes nothing.
    if (RegistryKey* parent = tree_.find(*path)) parent->remove_subkey(last);
    return {};
  }

  // A quoted text starting at `line[at]`; `at` moves past its closing quote.
  std::optional<std::string> read_quoted(std::string_view line, size_t& at) const {
    std::string text;
    for (++at; at < line.size(); ++at) {
      char c = line[at];
      if (c == kQuote) {
        ++at;
        return text;
      }
      if (c == kEscape && at + 1 < line.size() && (line[at + 1] == kQuote || line[at + 1] == kEscape)) c = line[++at];
      text += c;
    }
    return std::nullopt;
  }

  Status read_value(std::string_view line) {
    std::string name;
    size_t at = 0;
    // An @ starts the default value, whose name stays empty.
    if (line.front() == kDefaultValueName) {
      at = 1;
    } else if (line.front() == kQuote) {
      std::optional<std::string> quoted_name = read_quoted(line, at);
      if (!quoted_name) return fault("a value name without its closing quote");
      name = std::move(*quoted_name);
    } else {
      return fault("neither a key nor a value");
    }
    std::string_view rest = trimmed(line.substr(at));
    if (!rest.starts_with('=')) return fault("a value name without \"=\"");
    rest = trimmed(rest.substr(1));
    // The name is checked only once the "=" is found, so a line without "=" reports that first.
    Status named = check_value_name(name);
    if (!named) return fault(named.error().message);
    // Values outside any section are refused, but values below a deleted section pass.
    if (current_ == nullptr && !in_deleted_key_) return fault("a value before any key");
    // "=-" removes the value; inside a deleted section it is ignored.
    if (rest.size() == 1 && rest.front() == kDelete) {
      if (current_ != nullptr) current_->remove_value(name);
      return {};
    }
    // Starts as the fault, so data in none of the three forms is refused.
    Result<RegistryValue> value = fault("unknown value data");
    if (rest.starts_with(kQuote)) {
      value = read_string(rest);
    } else if (starts_with_ignoring_case(rest, kDwordTag)) {
      value = read_dword(rest);
    } else if (starts_with_ignoring_case(rest, kHexTag)) {
      value = read_hex(rest);
    }
    if (!value) return value.error();
    // Values of a deleted key are read and ignored, as registry editors do.
    if (current_ != nullptr) current_->set_value(name, value->type, std::move(value->data));
    return {};
  }

  Result<RegistryValue> read_string(std::string_view rest) const {
    size_t at = 0;
    std::optional<std::string> text = read_quoted(rest, at);
    if (!text) return fault("a string without its closing quote");
    // The string must end the line, so trailing text such as a comment after it is refused.
    if (at != rest.size()) return fault("text after a string");
    return RegistryValue{{}, value_type::kString, string_data(*text)};
  }

  Result<RegistryValue> read_dword(std::string_view rest) const {
    // The tag matches ignoring case and then needs 1 to 8 digits: "dword:1A" stores the bytes 1a
    // 00 00 00.
    std::optional<uint32_t> number = parse_hex(rest.substr(kDwordTag.size()), kDwordDigits);
    if (!number) return fault("a dword that is not 1 to 8 hexadecimal digits");
    std::vector<uint8_t> data(sizeof(uint32_t));
    base::store_u32le(data.data(), *number);
    return RegistryValue{{}, value_type::kDword, std::move(data)};
  }

  // "hex:" or "hex(type):" and bytes, the line continued by the next while it ends in "\".
  Result<RegistryValue> read_hex(std::string_view rest) {
    std::string joined(rest);
    // Each continuation line is trimmed before it is joined, so "hex:01,\" followed by "  02"
    // becomes "hex:01,02". A backslash on the file's last line is dropped.
    while (joined.ends_with(kEscape) && index_ + 1 < lines_.size()) {
      joined.pop_back();
      joined += trimmed(lines_[++index_]);
    }
    if (joined.ends_with(kEscape)) joined.pop_back();
    std::string_view text = std::string_view(joined).substr(kHexTag.size());
    uint32_t type = value_type::kBinary;
    // A bracketed type of up to 8 digits, e.g. hex(7):, sets the type; without brackets the value
    // is binary.
    if (text.starts_with('(')) {
      size_t close = text.find(')');
      std::optional<uint32_t> number =
          close == std::string_view::npos ? std::nullopt : parse_hex(text.substr(1, close - 1), kMaxTypeDigits);
      if (!number) return fault("a hex type that is not 1 to 8 hexadecimal digits in brackets");
      type = *number;
      text.remove_prefix(close + 1);
    }
    if (!text.starts_with(':')) return fault("hex data without \":\"");
    text.remove_prefix(1);
    std::vector<uint8_t> data;
    size_t start = 0;
    while (start <= text.size()) {
      size_t end = std::min(text.find(',', start), text.size());
      std::string_view token = trimmed(text.substr(start, end - start));
      // Nothing after the colon, or after a last comma, ends the bytes.
      if (token.empty() && end == text.size()) break;
      std::optional<uint32_t> byte = parse_hex(token, kMaxByteDigits);
      if (!byte) return fault("hex data that is not bytes separated by commas");
      data.push_back(static_cast<uint8_t>(*byte));
      start = end + 1;
    }
    return RegistryValue{{}, type, std::move(data)};
  }

  std::vector<std::string_view> lines_;
  RegistryRoot root_;
  size_t index_ = 0;
  RegistryKey tree_;
  // Points at the key of the current section, or is null before any section and below a deleted
  // one.
  RegistryKey* current_ = nullptr;
  bool in_deleted_key_ = false;
};

}  // namespace

std::string format_registry_file(const RegistryKey& tree, RegistryRoot root) {
  // Header, then the root's tree, then a final CRLF; the whole text is encoded as UTF-16LE behind
  // its mark.
  std::string text(kHeader);
  text += kLineEnd;
  append_key(text, tree, std::string(registry_root_name(root)), true);
  text += kLineEnd;
  return std::string(kUtf16LeMark) + base::utf16le_bytes(base::utf8_to_utf16(text));
}

Result<RegistryKey> parse_registry_file(std::string_view bytes, RegistryRoot root) {
  // A UTF-16 file with an odd byte count fails here, before any line is parsed.
  Result<std::string> text = decoded_text(bytes);
  if (!text) return text.error();
  return Parser(*text, root).run();
}

}  // namespace varnel::platform
