/*
 * Implements AES block encryption and decryption from first principles, plus the repeated-pass
 * archive cipher and the helpers around it. The S-box, its inverse, the row-shift index tables and
 * the mix-column product tables are all built at compile time from GF(2^8) arithmetic. Aes::create
 * expands a key into round keys, which encrypt_block and decrypt_block then use for one 16-byte
 * block at a time. ArchiveCipher holds one Aes and applies it kArchiveCipherPasses times to each
 * whole block. write_deciphered keeps the enciphered bytes so a failed write can be put back.
 */
#include "actions/archives/aes.h"

#include "actions/archives/archive_io.h"

namespace varnel::archives {

namespace {

constexpr size_t kWordSize = 4;
constexpr size_t kColumns = 4;  // words per block
constexpr uint8_t kReducingPolynomial = 0x1b;  // x^8 + x^4 + x^3 + x + 1 without x^8
constexpr uint8_t kAffineConstant = 0x63;
constexpr size_t kKeyWords128 = 4;
constexpr size_t kKeyWords192 = 6;
constexpr size_t kKeyWords256 = 8;
constexpr size_t kRoundsBeyondKeyWords = 6;  // 10, 12 or 14 rounds

constexpr uint8_t xtime(uint8_t a) {
  // Multiplies by x in GF(2^8): shift left, and when the high bit falls off, fold it back in with
  // the reducing polynomial. For example, 0x80 gives 0x00 ^ 0x1b = 0x1b.
  return static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? kReducingPolynomial : 0));
}

constexpr uint8_t multiply(uint8_t a, uint8_t b) {
  uint8_t product = 0;
  // Shift-and-add multiplication: each set bit of b adds in a times the matching power of x, so
  // the loop runs at most eight times.
  for (; b != 0; b >>= 1, a = xtime(a)) {
    if (b & 1) product ^= a;
  }
  return product;
}

constexpr uint8_t rotate_left(uint8_t value, int bits) {
  // Only called with 1 to 4 bits; a shift of 0 would shift right by the full 8 bits.
  return static_cast<uint8_t>((value << bits) | (value >> (8 - bits)));
}

// The S-box from its definition: the multiplicative inverse in GF(2^8), then the affine map.
// Inverses come from powers of the generator 3: x = 3^k has the inverse 3^(255 - k).
constexpr std::array<uint8_t, 256> make_sbox() {
  constexpr uint8_t kGenerator = 3;
  constexpr int kGroupOrder = 255;
  std::array<uint8_t, 256> power{};
  std::array<int, 256> log{};
  uint8_t x = 1;
  // Walks the 255 powers of the generator, filling both the power table and its logarithm table; 0
  // has no logarithm.
  for (int k = 0; k < kGroupOrder; ++k) {
    power[k] = x;
    log[x] = k;
    x = multiply(x, kGenerator);
  }
  std::array<uint8_t, 256> box{};
  for (int value = 0; value < 256; ++value) {
    // Zero has no inverse and maps to 0, so the S-box sends 0 to kAffineConstant. The % handles
    // log 0: for value 1, (255 - 0) % 255 = 0, and power[0] = 1.
    uint8_t inverse = value == 0 ? 0 : power[(kGroupOrder - log[value]) % kGroupOrder];
    box[value] = static_cast<uint8_t>(inverse ^ rotate_left(inverse, 1) ^ rotate_left(inverse, 2) ^
                                      rotate_left(inverse, 3) ^ rotate_left(inverse, 4) ^ kAffineConstant);
  }
  return box;
}

constexpr std::array<uint8_t, 256> invert(const std::array<uint8_t, 256>& box) {
  std::array<uint8_t, 256> inverse{};
  // Every slot is filled, since the S-box is a bijection on 256 values.
  for (int x = 0; x < 256; ++x) inverse[box[x]] = static_cast<uint8_t>(x);
  return inverse;
}

constexpr std::array<uint8_t, 256> kSbox = make_sbox();
constexpr std::array<uint8_t, 256> kInverseSbox = invert(kSbox);

void add_round_key(AesBlock state, const uint8_t* key) {
  for (size_t i = 0; i < kAesBlockSize; ++i) state[i] ^= key[i];
}

// The state is column-major: byte r of column c is at 4c + r. Row r shifts left by r
// (right by r when inverting); the shifts are worked out once as index tables.
using Permutation = std::array<uint8_t, kAesBlockSize>;

constexpr Permutation row_shift(bool inverse) {
  Permutation from{};
  for (size_t c = 0; c < kColumns; ++c) {
    for (size_t r = 0; r < kWordSize; ++r) {
      // from[i] is the index that destination i takes its byte from. Forward, row 1 of column 0
      // reads column 1, so from[1] = 5; inverted, it reads column 3, so from[1] = 13.
      size_t source = inverse ? (c + kColumns - r) % kColumns : (c + r) % kColumns;
      from[kWordSize * c + r] = static_cast<uint8_t>(kWordSize * source + r);
    }
  }
  return from;
}

constexpr Permutation kShiftRows = row_shift(false);
constexpr Permutation kInverseShiftRows = row_shift(true);

// Substitution and row shift in one step, since both only move or replace bytes.
void substitute_and_shift(AesBlock state, const std::array<uint8_t, 256>& box, const Permutation& from) {
  // The permutation reads positions that the loop overwrites, so it works from a copy.
  std::array<uint8_t, kAesBlockSize> copy{};
  std::copy(state.begin(), state.end(), copy.begin());
  for (size_t i = 0; i < kAesBlockSize; ++i) state[i] = box[copy[from[i]]];
}

// Products by one constant, looked up rather than computed: the table cipher of large
// archive tables takes sixteen passes per block.
using ProductTable = std::array<uint8_t, 256>;

constexpr ProductTable products_by(uint8_t factor) {
  ProductTable table{};
  for (int x = 0; x < 256; ++x) table[x] = multiply(static_cast<uint8_t>(x), factor);
  return table;
}

using MixRow = std::array<ProductTable, kWordSize>;  // the circulant matrix's first row

constexpr MixRow kMix = {products_by(0x02), products_by(0x03), products_by(0x01), products_by(0x01)};
constexpr MixRow kInverseMix = {products_by(0x0e), products_by(0x0b), products_by(0x0d), products_by(0x09)};

void mix_columns(AesBlock state, const MixRow& row) {
  for (size_t c = 0; c < kColumns; ++c) {
    uint8_t* column = state.data() + kWordSize * c;
    const uint8_t a0 = column[0], a1 = column[1], a2 = column[2], a3 = column[3];
    // Each output row uses the same four products rotated right by one, which is the circulant
    // matrix; kMix gives 2·a0 ^ 3·a1 ^ a2 ^ a3 for the first byte.
    column[0] = row[0][a0] ^ row[1][a1] ^ row[2][a2] ^ row[3][a3];
    column[1] = row[3][a0] ^ row[0][a1] ^ row[1][a2] ^ row[2][a3];
    column[2] = row[2][a0] ^ row[3][a1] ^ row[0][a2] ^ row[1][a3];
    column[3] = row[1][a0] ^ row[2][a1] ^ row[3][a2] ^ row[0][a3];
  }
}

}  // namespace

base::Result<Aes> Aes::create(std::span<const uint8_t> key) {
  // A 17-byte key fails the % check; 16, 24 and 32 bytes give 4, 6 and 8 words.
  const size_t key_words = key.size() / kWordSize;
  if (key.size() % kWordSize != 0 ||
      (key_words != kKeyWords128 && key_words != kKeyWords192 && key_words != kKeyWords256)) {
    return base::make_error(base::error::kInvalidParameter,
                            "an AES key has 16, 24 or 32 bytes, not " + std::to_string(key.size()));
  }
  Aes aes;
  // This gives 10, 12 or 14 rounds, and 44, 52 or 60 round-key words; 60 words is the 240 bytes
  // round_keys_ holds.
  aes.rounds_ = key_words + kRoundsBeyondKeyWords;
  const size_t total_words = kColumns * (aes.rounds_ + 1);
  uint8_t* w = aes.round_keys_.data();
  // The key itself forms the first key_words words of the schedule.
  std::copy(key.begin(), key.end(), w);
  uint8_t round_constant = 1;
  for (size_t i = key_words; i < total_words; ++i) {
    std::array<uint8_t, kWordSize> temp{w[kWordSize * (i - 1)], w[kWordSize * (i - 1) + 1],
                                        w[kWordSize * (i - 1) + 2], w[kWordSize * (i - 1) + 3]};
    // At each multiple of the key length, the previous word is rotated left one byte, passed
    // through the S-box, and the round constant is XORed into its first byte. The constant then
    // doubles in GF(2^8): 1, 2, 4, …, 0x80, 0x1b, 0x36.
    if (i % key_words == 0) {
      temp = {static_cast<uint8_t>(kSbox[temp[1]] ^ round_constant), kSbox[temp[2]], kSbox[temp[3]], kSbox[temp[0]]};
      round_constant = xtime(round_constant);
    } else if (key_words == kKeyWords256 && i % key_words == kWordSize) {  // the extra step of long keys
      for (uint8_t& b : temp) b = kSbox[b];
    }
    // Each new word is the word one key length back XORed with temp.
    for (size_t k = 0; k < kWordSize; ++k) w[kWordSize * i + k] = w[kWordSize * (i - key_words) + k] ^ temp[k];
  }
  return aes;
}

void Aes::encrypt_block(AesBlock block) const {
  add_round_key(block, round_keys_.data());
  for (size_t round = 1; round <= rounds_; ++round) {
    substitute_and_shift(block, kSbox, kShiftRows);
    // The last round leaves out the column mix.
    if (round != rounds_) mix_columns(block, kMix);
    add_round_key(block, round_keys_.data() + round * kAesBlockSize);
  }
}

void Aes::decrypt_block(AesBlock block) const {
  add_round_key(block, round_keys_.data() + rounds_ * kAesBlockSize);
  // round runs from rounds_ - 1 down to 0, undoing the forward rounds in reverse: inverse shift
  // and substitution, then the round key, then the inverse mix except in the final step.
  for (size_t round = rounds_; round-- > 0;) {
    substitute_and_shift(block, kInverseSbox, kInverseShiftRows);
    add_round_key(block, round_keys_.data() + round * kAesBlockSize);
    if (round != 0) mix_columns(block, kInverseMix);
  }
}

base::Error cannot_decrypt() { return base::make_error(base::error::kInvalidData, "cannot decrypt"); }

std::optional<ArchiveKey> parse_archive_key(std::string_view hex) {
  constexpr int kDigitBits = 4;
  constexpr int kDecimalDigits = 10;
  // Exactly 64 characters; any other length is refused before any digit is read.
  if (hex.size() != 2 * kArchiveKeySize) return std::nullopt;
  const auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + kDecimalDigits;
    if (c >= 'A' && c <= 'F') return c - 'A' + kDecimalDigits;
    return -1;
  };
  ArchiveKey key{};
  for (size_t i = 0; i < key.size(); ++i) {
    const int high = digit(hex[2 * i]);
    const int low = digit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The first digit of each pair is the high nibble: "0a" gives 0x0a.
    key[i] = static_cast<uint8_t>((high << kDigitBits) | low);
  }
  return key;
}

base::Status write_deciphered(platform::File& file, std::span<const uint8_t> table) {
  std::vector<uint8_t> enciphered(table.size());
  // The enciphered bytes are read first; if that read fails, nothing is written.
  if (base::Status status = read_at(file, 0, enciphered); !status) return status;
  base::Status written = write_at(file, 0, table);
  // The restore's own result is dropped; the caller always gets the error of the first write.
  if (!written) (void)write_at(file, 0, enciphered);
  return written;
}

base::Error must_decrypt_first() {
  return base::make_error(base::error::kAccessDenied, "the archive must be decrypted before it is changed");
}

base::Result<ArchiveCipher> ArchiveCipher::create(const std::optional<ArchiveKey>& key) {
  if (!key) return cannot_decrypt();
  base::Result<Aes> aes = Aes::create(*key);
  // Any key-schedule error is passed on as is.
  if (!aes) return aes.error();
  return ArchiveCipher(*aes);
}

void ArchiveCipher::encrypt(std::span<uint8_t> blocks) const {
  // For example, 40 bytes gives blocks at 0 and 16, each enciphered in place 16 times; the last 8
  // bytes are untouched.
  for (size_t at = 0; at + kAesBlockSize <= blocks.size(); at += kAesBlockSize) {
    for (int pass = 0; pass < kArchiveCipherPasses; ++pass) aes_.encrypt_block(blocks.subspan(at).first<kAesBlockSize>());
  }
}

void ArchiveCipher::decrypt(std::span<uint8_t> blocks) const {
  // All passes use the same function on the same block, so the same number of decryptions undoes
  // the encryptions.
  for (size_t at = 0; at + kAesBlockSize <= blocks.size(); at += kAesBlockSize) {
    for (int pass = 0; pass < kArchiveCipherPasses; ++pass) aes_.decrypt_block(blocks.subspan(at).first<kAesBlockSize>());
  }
}

}  // namespace varnel::archives
