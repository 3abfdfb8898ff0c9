#pragma once
// MD5 (RFC 1321).
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace varnel::base {

class Md5 {
 public:
  Md5();
  void update(std::span<const uint8_t> data);
  std::array<uint8_t, 16> finish();

 private:
  void transform(const uint8_t* block);
  uint32_t state_[4];
  uint64_t length_ = 0;
  uint8_t buffer_[64];
};

std::array<uint8_t, 16> md5(std::span<const uint8_t> data);
// Upper-case hexadecimal digits of bytes.
std::string hex_upper(std::span<const uint8_t> data);
// Digest of the text's UTF-16LE code units, as 32 upper-case hexadecimal digits: the key
// of an account (a game folder) in the installed-mod records.
std::string MD5Hex(std::string_view text);

}  // namespace varnel::base
