#include "inifiles/string_hash.h"

#include <gtest/gtest.h>

namespace varnel::inifiles {
namespace {

struct HashCase {
  std::u16string key;
  uint32_t hash;
};

TEST(StringHash, HashesUtf16UnitsWithRotateLeftTwoAndXor) {
  const HashCase cases[] = {
      {u"", 0x0},
      {u"A", 0x41},
      {u"AB", 0x146},
      {u"MOD_NAME", 0x16E9E1},
      {u"ПРИВЕТ", 0x150F56},
      // Long enough for bits to rotate out at the top and back in at the bottom.
      {u"ABCDEFGHIJKLMNOPQRSTUVWXYZ", 0x6C955547},
      // A surrogate pair counts as two units.
      {u"\U0001F600", 0x3BEF4},
  };
  for (const auto& c : cases) EXPECT_EQ(TSPStringHash::HashOf(c.key), c.hash);
}

TEST(StringHash, FindsItemsThatShareABucket) {
  // U+0141 and "A" both land in bucket 0x41.
  ASSERT_EQ(TSPStringHash::HashOf(u"\u0141") % TSPStringHash::kBucketCount,
            TSPStringHash::HashOf(u"A") % TSPStringHash::kBucketCount);
  TSPStringHash hash;
  hash.Add(u"A", 1);
  hash.Add(u"\u0141", 2);
  EXPECT_EQ(hash.ValueOf(u"A"), 1);
  EXPECT_EQ(hash.ValueOf(u"\u0141"), 2);
  EXPECT_EQ(hash.ValueOf(u"a"), TSPStringHash::kNotFound);
}

TEST(StringHash, LastAddedOfEqualKeysWins) {
  TSPStringHash hash;
  hash.Add(u"KEY", 3);
  hash.Add(u"KEY", 7);
  EXPECT_EQ(hash.ValueOf(u"KEY"), 7);
  hash.Clear();
  EXPECT_EQ(hash.ValueOf(u"KEY"), TSPStringHash::kNotFound);
}

}  // namespace
}  // namespace varnel::inifiles
