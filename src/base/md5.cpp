/*
 * Computes MD5 digests incrementally: update feeds bytes, whole 64-byte blocks go straight to
 * transform, and a partial tail waits in buffer_ until later input completes it. finish sends the
 * padding and the 64-bit bit count through update itself, so the last block takes the same path,
 * then writes the four state words little-endian as the 16-byte digest. md5 wraps one hasher
 * around a single buffer, and MD5Hex hashes a text's UTF-16LE bytes and prints the digest with
 * hex_upper.
 */
#include "base/md5.h"

#include <algorithm>
#include <cstring>

#include "base/bytes.h"
#include "base/text.h"

namespace varnel::base {

namespace {

constexpr size_t kBlockSize = 64;
constexpr size_t kLengthFieldSize = 8;
constexpr uint8_t kPaddingStart = 0x80;
constexpr unsigned kBitsPerByte = 8;

constexpr uint32_t kInitialState[4] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};

// Per-step additive constants: floor(abs(sin(i + 1)) * 2^32).
constexpr uint32_t kSineTable[64] = {
    0xD76AA478, 0xE8C7B756, 0x242070DB, 0xC1BDCEEE, 0xF57C0FAF, 0x4787C62A, 0xA8304613, 0xFD469501,
    0x698098D8, 0x8B44F7AF, 0xFFFF5BB1, 0x895CD7BE, 0x6B901122, 0xFD987193, 0xA679438E, 0x49B40821,
    0xF61E2562, 0xC040B340, 0x265E5A51, 0xE9B6C7AA, 0xD62F105D, 0x02441453, 0xD8A1E681, 0xE7D3FBC8,
    0x21E1CDE6, 0xC33707D6, 0xF4D50D87, 0x455A14ED, 0xA9E3E905, 0xFCEFA3F8, 0x676F02D9, 0x8D2A4C8A,
    0xFFFA3942, 0x8771F681, 0x6D9D6122, 0xFDE5380C, 0xA4BEEA44, 0x4BDECFA9, 0xF6BB4B60, 0xBEBFBC70,
    0x289B7EC6, 0xEAA127FA, 0xD4EF3085, 0x04881D05, 0xD9D4D039, 0xE6DB99E5, 0x1FA27CF8, 0xC4AC5665,
    0xF4292244, 0x432AFF97, 0xAB9423A7, 0xFC93A039, 0x655B59C3, 0x8F0CCC92, 0xFFEFF47D, 0x85845DD1,
    0x6FA87E4F, 0xFE2CE6E0, 0xA3014314, 0x4E0811A1, 0xF7537E82, 0xBD3AF235, 0x2AD7D2BB, 0xEB86D391,
};

// Left-rotation amounts, four per round.
constexpr unsigned kShifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// bits comes only from kShifts, so it lies between 4 and 23 and neither shift reaches 32.
uint32_t rotate_left(uint32_t value, unsigned bits) { return (value << bits) | (value >> (32 - bits)); }

}  // namespace

Md5::Md5() { std::memcpy(state_, kInitialState, sizeof(state_)); }

void Md5::transform(const uint8_t* block) {
  constexpr size_t kWords = 16;
  uint32_t words[kWords];
  // The block's sixteen 32-bit words are read little-endian, as MD5 defines them.
  for (size_t i = 0; i < kWords; ++i) words[i] = load_u32le(block + 4 * i);
  uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
  for (unsigned step = 0; step < kBlockSize; ++step) {
    // Steps 0-15, 16-31, 32-47 and 48-63 form the four rounds, each with its own mixing function
    // and word order; e.g. step 17 in round 1 uses word (5*17+1)%16 = 6.
    unsigned round = step / kWords;
    uint32_t mixed = 0;
    size_t word = 0;
    switch (round) {
      case 0: mixed = (b & c) | (~b & d); word = step; break;
      case 1: mixed = (d & b) | (~d & c); word = (5 * step + 1) % kWords; break;
      case 2: mixed = b ^ c ^ d; word = (3 * step + 5) % kWords; break;
      default: mixed = c ^ (b | ~d); word = (7 * step) % kWords; break;
    }
    uint32_t next = b + rotate_left(a + mixed + kSineTable[step] + words[word], kShifts[round][step % 4]);
    // Each step's result becomes the new b while the old b, c and d move into c, d and a.
    a = d;
    d = c;
    c = b;
    b = next;
  }
  // Adding this block's result to the previous state chains the blocks together.
  state_[0] += a;
  state_[1] += b;
  state_[2] += c;
  state_[3] += d;
}

void Md5::update(std::span<const uint8_t> data) {
  // The bytes waiting in buffer_ are the running length modulo 64; length_ counts every byte
  // given, so it is updated before the early return below.
  size_t used = length_ % kBlockSize;
  length_ += data.size();
  size_t at = 0;
  if (used > 0) {
    size_t take = std::min(kBlockSize - used, data.size());
    std::memcpy(buffer_ + used, data.data(), take);
    at = take;
    // Input too short to complete the buffered block only extends it.
    if (used + take < kBlockSize) return;
    transform(buffer_);
  }
  // Whole blocks after the buffered one are hashed straight from the caller's memory.
  for (; at + kBlockSize <= data.size(); at += kBlockSize) transform(data.data() + at);
  if (at < data.size()) std::memcpy(buffer_, data.data() + at, data.size() - at);
}

std::array<uint8_t, 16> Md5::finish() {
  // The bit count is taken before the padding goes through update, which adds to length_.
  uint64_t bit_length = length_ * kBitsPerByte;
  // Only the first byte is 0x80; the rest start zero, and the length field is written right after
  // the pad bytes.
  uint8_t padding[kBlockSize + kLengthFieldSize] = {kPaddingStart};
  size_t used = length_ % kBlockSize;
  // Padding brings the length to 56 modulo 64 so the 8-byte count ends a block: with 10 bytes
  // used, pad is 46 and 46+8 completes the block; with 60 used, pad is 128-8-60 = 60 and 60+60+8 =
  // 128.
  size_t pad = used < kBlockSize - kLengthFieldSize ? kBlockSize - kLengthFieldSize - used
                                                    : 2 * kBlockSize - kLengthFieldSize - used;
  for (size_t i = 0; i < kLengthFieldSize; ++i) padding[pad + i] = static_cast<uint8_t>(bit_length >> (kBitsPerByte * i));
  update(std::span<const uint8_t>(padding, pad + kLengthFieldSize));
  std::array<uint8_t, 16> digest{};
  for (size_t i = 0; i < 4; ++i) store_u32le(digest.data() + 4 * i, state_[i]);
  return digest;
}

std::array<uint8_t, 16> md5(std::span<const uint8_t> data) {
  Md5 hasher;
  hasher.update(data);
  return hasher.finish();
}

std::string hex_upper(std::span<const uint8_t> data) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  constexpr unsigned kNibbleBits = 4;
  constexpr uint8_t kNibbleMask = 0x0F;
  std::string out;
  out.reserve(data.size() * 2);
  for (uint8_t byte : data) {
    out += kDigits[byte >> kNibbleBits];
    out += kDigits[byte & kNibbleMask];
  }
  return out;
}

std::string MD5Hex(std::string_view text) {
  std::string bytes = utf16le_bytes(utf8_to_utf16(text));
  // The UTF-16LE code units are hashed, not the UTF-8 bytes: "A" is hashed as the two bytes 41 00.
  return hex_upper(md5(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())));
}

}  // namespace varnel::base
