/*
 * Chained hash of UTF-16 keys to ints; Add prepends to a bucket's chain and ValueOf scans from its
 * head, so the latest equal key wins.
 */
#include "inifiles/string_hash.h"

#include <bit>
#include <utility>

namespace varnel::inifiles {

uint32_t TSPStringHash::HashOf(std::u16string_view key) {
  uint32_t hash = 0;
  // For "ab": 0x61, rotated to 0x184, XOR 0x62 gives 0x1E6, which lands in bucket 230.
  for (char16_t unit : key) hash = std::rotl(hash, 2) ^ static_cast<uint32_t>(unit);
  return hash;
}

void TSPStringHash::Add(std::u16string key, int value) {
  auto& chain = buckets_[HashOf(key) % kBucketCount];
  chain.push_front(Item{std::move(key), value});
}

void TSPStringHash::Clear() {
  for (auto& chain : buckets_) chain.clear();
}

int TSPStringHash::ValueOf(std::u16string_view key) const {
  for (const Item& item : buckets_[HashOf(key) % kBucketCount]) {
    if (item.key == key) return item.value;
  }
  return kNotFound;
}

}  // namespace varnel::inifiles
