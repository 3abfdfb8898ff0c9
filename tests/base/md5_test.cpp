/*
 * Tests MD5 as defined in RFC 1321. It covers the one-shot md5 over bytes, the incremental Md5
 * with update and finish, hex_upper formatting, and MD5Hex, which hashes text as UTF-16LE code
 * units. Piecewise input must give the same digest as one call over all of the data.
 */
#include "base/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::base {
namespace {

// Views the text's bytes as uint8_t without copying; the span is valid only while the text lives,
// and here it is used right away.
std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct DigestCase {
  std::string input;
  const char* digest;
};

// The test suite of RFC 1321, appendix A.5, plus inputs whose padding ends exactly at,
// just before and just past a 64-byte block boundary.
const DigestCase kDigestCases[] = {
    {"", "D41D8CD98F00B204E9800998ECF8427E"},
    {"a", "0CC175B9C0F1B6A831C399E269772661"},
    {"abc", "900150983CD24FB0D6963F7D28E17F72"},
    {"message digest", "F96B697D7CB7938D525A2F31AAF161D0"},
    {"abcdefghijklmnopqrstuvwxyz", "C3FCD3D76192E4007DFB496CCA67E13B"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "D174AB98D277D9F5A5611C2C9F419D9F"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57EDF4A22BE3C955AC49DA2E2107B67A"},
    {std::string(55, 'a'), "EF1772B6DFF9A122358552954AD0DF65"},
    {std::string(56, 'a'), "3B0C8AC703F828B04C6C197006D17218"},
    {std::string(57, 'a'), "652B906D60AF96844EBD21B674F35E93"},
    {std::string(63, 'a'), "B06521F39153D618550606BE297466D5"},
    {std::string(64, 'a'), "014842D480B571495A4A0363793F7367"},
    {std::string(65, 'a'), "C743A45E0D2E6A95CB859ADAE0248435"},
    {std::string(128, 'a'), "E510683B3F5FFE4093D021808BC6FF70"},
};

// MD5 appends a 0x80 byte and an 8-byte length, so 55 bytes still fit in one 64-byte block while
// 56 need a second; the 55 to 65 byte inputs test both sides of that edge.
TEST(Md5, DigestsMatchReferenceVectors) {
  for (const DigestCase& c : kDigestCases) {
    EXPECT_EQ(hex_upper(md5(as_bytes(c.input))), c.digest) << "input of " << c.input.size() << " bytes";
  }
}

TEST(Md5, PiecewiseUpdatesMatchOneShot) {
  std::vector<uint8_t> data;
  for (int round = 0; round < 4; ++round) {
    for (int byte = 0; byte < 256; ++byte) data.push_back(static_cast<uint8_t>(byte));
  }
  const std::string expected = "B2EA9F7FCEA831A4A63B213F41A8855B";
  ASSERT_EQ(hex_upper(md5(data)), expected);
  // These piece sizes make the updates cross block edges at different offsets. The last piece is
  // cut short by min: 1024 bytes in pieces of 200 are five pieces of 200 and one of 24.
  for (size_t piece : {1u, 3u, 55u, 63u, 64u, 65u, 200u}) {
    Md5 hasher;
    for (size_t at = 0; at < data.size(); at += piece) {
      hasher.update(std::span(data).subspan(at, std::min(piece, data.size() - at)));
    }
    EXPECT_EQ(hex_upper(hasher.finish()), expected) << "pieces of " << piece;
  }
}

TEST(Md5, HexUpperWritesTwoUpperCaseDigitsPerByte) {
  // Leading zeros are kept, so 0x0F gives "0F", and empty input gives an empty string.
  const uint8_t bytes[] = {0x00, 0x0F, 0xA5, 0xF0, 0xFF};
  EXPECT_EQ(hex_upper(bytes), "000FA5F0FF");
  EXPECT_EQ(hex_upper({}), "");
}

TEST(Md5, Md5HexDigestsUtf16LeUnitsOfText) {
  // The upper-case and lower-case paths give different digests, so the text is hashed as given,
  // without folding case.
  const DigestCase cases[] = {
      {"C:\\Games\\SA\\", "CAA5175AC643BD6E20F87E61489AFD67"},
      {"c:\\games\\sa\\", "F8EAA3F62E33F8B4DE87262BDFE2F69E"},
      {"Z:\\home\\игрок\\GTA San Andreas\\", "4B30931F32BA87C6AFBADDB766A83BA0"},
      {"\xF0\x9F\x98\x80", "713B431F5CAA0D142BEA157989C96852"},  // a surrogate pair
  };
  for (const DigestCase& c : cases) EXPECT_EQ(MD5Hex(c.input), c.digest) << c.input;
}

}  // namespace
}  // namespace varnel::base
