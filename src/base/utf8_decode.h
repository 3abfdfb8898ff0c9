#pragma once
// Decoding of one UTF-8 sequence at a time, shared by the converters and the
// case-insensitive comparison inside base/.
#include <cstddef>
#include <string>
#include <string_view>

namespace varnel::base::detail {

inline constexpr char32_t kReplacementChar = 0xFFFD;

struct DecodedChar {
  char32_t code = kReplacementChar;  // kReplacementChar when !valid
  size_t length = 1;                 // bytes consumed, at least one
  bool valid = false;
};

// Decodes the sequence starting at text[at] (at < text.size()). An ill-formed sequence
// consumes its longest valid prefix (at least one byte), so that each broken sequence
// becomes exactly one replacement character, as Unicode recommends.
DecodedChar decode_utf8(std::string_view text, size_t at);

void append_utf8(std::string& out, char32_t code);

}  // namespace varnel::base::detail
