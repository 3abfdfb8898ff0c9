/*
 * Converts between UTF-8, UTF-16 and UTF-32 through one decoder: decode_utf8 turns one UTF-8
 * sequence into a code point, or U+FFFD for a broken one, and append_utf8 encodes a code point
 * back. The UTF-8 to UTF-16 and UTF-32 converters walk the text with the decoder; the reverse path
 * joins surrogate pairs before encoding, and utf16le_bytes lays UTF-16 units out as bytes.
 */
#include "base/text.h"
#include "base/utf8_decode.h"

namespace varnel::base {

namespace detail {

namespace {

constexpr char32_t kMaxOneByte = 0x7F;
constexpr char32_t kMaxTwoBytes = 0x7FF;
constexpr char32_t kMaxThreeBytes = 0xFFFF;
constexpr char32_t kMaxCode = 0x10FFFF;
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationTag = 0x80;
constexpr unsigned char kContinuationBits = 0x3F;
constexpr unsigned kBitsPerContinuation = 6;

bool is_continuation(unsigned char byte) { return (byte & kContinuationMask) == kContinuationTag; }

// Lead byte ranges and the allowed range of the second byte (Unicode table 3-7), which
// rules out overlong forms, surrogates and code points past U+10FFFF.
struct LeadRule {
  // A lead byte from first_lead to last_lead starts a sequence of length bytes; payload_mask keeps
  // its code bits, and the second byte must lie in second_low..second_high.
  unsigned char first_lead, last_lead;
  size_t length;
  unsigned char payload_mask;
  unsigned char second_low, second_high;
};

// Lead bytes 0x80-0xC1 and 0xF5-0xFF match no rule and are rejected.
constexpr LeadRule kLeadRules[] = {
    {0xC2, 0xDF, 2, 0x1F, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0x0F, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x0F, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x0F, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x0F, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x07, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x07, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x07, 0x80, 0x8F},
};

}  // namespace

DecodedChar decode_utf8(std::string_view text, size_t at) {
  auto lead = static_cast<unsigned char>(text[at]);
  // ASCII bytes stand for themselves.
  if (lead <= kMaxOneByte) return {lead, 1, true};
  const LeadRule* rule = nullptr;
  for (const LeadRule& candidate : kLeadRules) {
    if (lead >= candidate.first_lead && lead <= candidate.last_lead) rule = &candidate;
  }
  // The default DecodedChar is one invalid byte read as U+FFFD.
  if (rule == nullptr) return {};
  char32_t code = lead & rule->payload_mask;
  for (size_t i = 1; i < rule->length; ++i) {
    // A sequence cut off by the end of the text consumes the i bytes it has: E2 82 at the end is
    // two bytes and one replacement.
    if (at + i >= text.size()) return {kReplacementChar, i, false};
    auto byte = static_cast<unsigned char>(text[at + i]);
    bool fits = i == 1 ? (byte >= rule->second_low && byte <= rule->second_high) : is_continuation(byte);
    // Stopping before the bad byte leaves it for the next call: E0 80 consumes only E0, and 80
    // then becomes a second replacement.
    if (!fits) return {kReplacementChar, i, false};
    // e.g. C3 A9: 0xC3 & 0x1F = 3, shifted by 6 and joined with 0xA9 & 0x3F = 0x29, gives U+00E9.
    code = (code << kBitsPerContinuation) | (byte & kContinuationBits);
  }
  return {code, rule->length, true};
}

void append_utf8(std::string& out, char32_t code) {
  constexpr unsigned char kTwoByteTag = 0xC0;
  constexpr unsigned char kThreeByteTag = 0xE0;
  constexpr unsigned char kFourByteTag = 0xF0;
  auto continuation = [](char32_t bits) { return static_cast<char>(kContinuationTag | (bits & kContinuationBits)); };
  // Code points past U+10FFFF are written as U+FFFD.
  if (code > kMaxCode) code = kReplacementChar;
  // The branches follow the 1-, 2-, 3- and 4-byte limits; each continuation byte carries six bits
  // under the 10 tag.
  if (code <= kMaxOneByte) {
    out += static_cast<char>(code);
  } else if (code <= kMaxTwoBytes) {
    out += static_cast<char>(kTwoByteTag | (code >> kBitsPerContinuation));
    out += continuation(code);
  } else if (code <= kMaxThreeBytes) {
    out += static_cast<char>(kThreeByteTag | (code >> (2 * kBitsPerContinuation)));
    out += continuation(code >> kBitsPerContinuation);
    out += continuation(code);
  } else {
    out += static_cast<char>(kFourByteTag | (code >> (3 * kBitsPerContinuation)));
    out += continuation(code >> (2 * kBitsPerContinuation));
    out += continuation(code >> kBitsPerContinuation);
    out += continuation(code);
  }
}

}  // namespace detail

namespace {

constexpr char32_t kHighSurrogateFirst = 0xD800;
constexpr char32_t kLowSurrogateFirst = 0xDC00;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kFirstSupplementary = 0x10000;
constexpr unsigned kSurrogatePayloadBits = 10;
constexpr char32_t kSurrogatePayloadMask = 0x3FF;

bool is_high_surrogate(char16_t unit) { return unit >= kHighSurrogateFirst && unit < kLowSurrogateFirst; }
bool is_low_surrogate(char16_t unit) { return unit >= kLowSurrogateFirst && unit <= kSurrogateLast; }

}  // namespace

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // One unit per byte is enough room, since no UTF-8 sequence yields more UTF-16 units than it has
  // bytes.
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    detail::DecodedChar decoded = detail::decode_utf8(text, at);
    at += decoded.length;
    char32_t code = decoded.code;
    // Code points below U+10000 take one unit; invalid input arrives here as U+FFFD.
    if (code < kFirstSupplementary) {
      out += static_cast<char16_t>(code);
    } else {
      // e.g. U+1F600 minus 0x10000 is 0xF600: its top ten bits 0x3D give D83D and its low ten bits
      // 0x200 give DE00.
      code -= kFirstSupplementary;
      out += static_cast<char16_t>(kHighSurrogateFirst + (code >> kSurrogatePayloadBits));
      out += static_cast<char16_t>(kLowSurrogateFirst + (code & kSurrogatePayloadMask));
    }
  }
  return out;
}

std::u32string utf8_to_utf32(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const detail::DecodedChar decoded = detail::decode_utf8(text, at);
    at += decoded.length;
    out += decoded.code;
  }
  return out;
}

std::string utf16_to_utf8(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size(); ++at) {
    char16_t unit = text[at];
    char32_t code = unit;
    // A high surrogate followed by a low one is joined into one code point, and both units are
    // consumed.
    if (is_high_surrogate(unit) && at + 1 < text.size() && is_low_surrogate(text[at + 1])) {
      code = kFirstSupplementary + ((char32_t{unit} - kHighSurrogateFirst) << kSurrogatePayloadBits) +
             (char32_t{text[at + 1]} - kLowSurrogateFirst);
      ++at;
    } else if (is_high_surrogate(unit) || is_low_surrogate(unit)) {
      code = detail::kReplacementChar;
    }
    detail::append_utf8(out, code);
  }
  return out;
}

std::string utf16le_bytes(std::u16string_view text) {
  constexpr unsigned kBitsPerByte = 8;
  std::string out;
  out.reserve(text.size() * 2);
  for (char16_t unit : text) {
    // The cast to char keeps the low byte, which comes first.
    out += static_cast<char>(unit);
    out += static_cast<char>(unit >> kBitsPerByte);
  }
  return out;
}

}  // namespace varnel::base
