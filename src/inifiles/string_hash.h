#pragma once
// A fixed-size hash of texts to line indices. Texts are hashed by their UTF-16 code units so
// that look-ups behave the same for every spelling of the same characters.
#include <array>
#include <cstdint>
#include <forward_list>
#include <string>
#include <string_view>

namespace varnel::inifiles {

class TSPStringHash {
 public:
  static constexpr size_t kBucketCount = 256;
  static constexpr int kNotFound = -1;

  // Starts at 0; each code unit c makes it (hash rotated left by 2 bits) XOR c.
  static uint32_t HashOf(std::u16string_view key);

  // Puts the item at the head of its bucket's chain, so that of several equal keys the one
  // added last is found.
  void Add(std::u16string key, int value);
  void Clear();
  // The value of the first item in the chain whose key equals `key` exactly, or kNotFound.
  int ValueOf(std::u16string_view key) const;

 private:
  struct Item {
    std::u16string key;
    int value;
  };
  std::array<std::forward_list<Item>, kBucketCount> buckets_;
};

}  // namespace varnel::inifiles
