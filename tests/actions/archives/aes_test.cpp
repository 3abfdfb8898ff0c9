/*
 * Tests the AES block cipher and the archive cipher built on it. The standard's example vectors
 * for 128-, 192- and 256-bit keys are checked in both directions, and keys of any other length are
 * refused. The archive cipher must repeat encryption on each whole block while leaving a partial
 * tail untouched. A key must be parsed from exactly 64 hexadecimal digits.
 */
#include "actions/archives/aes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::archives {
namespace {

using base::Result;

std::vector<uint8_t> hex(const std::string& text) {
  std::vector<uint8_t> bytes;
  // Each pair of digits becomes one byte, and a lone trailing digit is ignored because the loop
  // needs i + 1 < size.
  for (size_t i = 0; i + 1 < text.size(); i += 2) bytes.push_back(static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16)));
  return bytes;
}

struct VectorCase {
  const char* what;
  const char* key;
  const char* cipher;
};

class AesVectorTest : public ::testing::TestWithParam<VectorCase> {};

// The example vectors of the standard's appendix C: plaintext 00112233...eeff, key 000102...
TEST_P(AesVectorTest, EncryptsAndDecryptsTheStandardExample) {
  const VectorCase& c = GetParam();
  const std::vector<uint8_t> plain = hex("00112233445566778899aabbccddeeff");
  Result<Aes> aes = Aes::create(hex(c.key));
  ASSERT_TRUE(aes.ok()) << c.what;
  std::vector<uint8_t> block = plain;
  // first<kAesBlockSize> gives a fixed-size span over the vector's first block, which is encrypted
  // in place.
  aes->encrypt_block(std::span(block).first<kAesBlockSize>());
  EXPECT_EQ(block, hex(c.cipher)) << c.what;
  aes->decrypt_block(std::span(block).first<kAesBlockSize>());
  EXPECT_EQ(block, plain) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fips197, AesVectorTest,
    ::testing::Values(
        VectorCase{"128-bit", "000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"},
        VectorCase{"192-bit", "000102030405060708090a0b0c0d0e0f1011121314151617", "dda97ca4864cdfe06eaf70a0ec0d7191"},
        VectorCase{"256-bit", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
                   "8ea2b7ca516745bfeafc49904b496089"}));

TEST(AesTest, KeysOfOtherLengthsAreRefused) {
  // None of these sizes is 16, 24 or 32 bytes, so each must fail with kInvalidParameter.
  for (size_t size : {0u, 8u, 15u, 20u, 33u}) {
    EXPECT_EQ(Aes::create(std::vector<uint8_t>(size)).code(), base::error::kInvalidParameter) << size;
  }
}

TEST(ArchiveCipherTest, WithoutAKeyItCannotDecrypt) {
  Result<ArchiveCipher> cipher = ArchiveCipher::create(std::nullopt);
  ASSERT_FALSE(cipher.ok());
  EXPECT_EQ(cipher.error().message, "cannot decrypt");
}

// The data is two whole blocks plus 5 bytes. The expected result runs plain AES over each whole
// block kArchiveCipherPasses times and leaves the last 5 bytes as they were. The two blocks are
// independent, so interleaving their passes does not change the result.
TEST(ArchiveCipherTest, SixteenPassesPerBlockAndPartialTailUntouched) {
  ArchiveKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(i * 3 + 1);
  ArchiveCipher cipher = ArchiveCipher::create(key).value();
  Aes aes = Aes::create(key).value();
  std::vector<uint8_t> data(2 * kAesBlockSize + 5);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i);
  std::vector<uint8_t> expected = data;
  for (int pass = 0; pass < kArchiveCipherPasses; ++pass) {
    aes.encrypt_block(std::span(expected).first<kAesBlockSize>());
    aes.encrypt_block(std::span(expected).subspan(kAesBlockSize).first<kAesBlockSize>());
  }
  std::vector<uint8_t> enciphered = data;
  cipher.encrypt(enciphered);
  EXPECT_EQ(enciphered, expected);
  cipher.decrypt(enciphered);
  EXPECT_EQ(enciphered, data);
}

TEST(ArchiveKeyTest, IsReadFromSixtyFourHexadecimalDigits) {
  const std::string digits = "000102030405060708090a0b0c0d0e0f101112131415161718191A1B1C1D1E1F";
  std::optional<ArchiveKey> key = parse_archive_key(digits);
  ASSERT_TRUE(key);
  for (size_t i = 0; i < key->size(); ++i) EXPECT_EQ((*key)[i], i);
  // The bad inputs are 63 digits, 65 digits, a non-hex first digit, 64 spaces and an empty string.
  // The good input mixes lower- and upper-case digits, and byte i must equal i.
  for (const std::string& bad : {digits.substr(1), digits + "0", "g" + digits.substr(1), std::string(64, ' '),
                                 std::string()}) {
    EXPECT_FALSE(parse_archive_key(bad)) << bad;
  }
}

}  // namespace
}  // namespace varnel::archives
