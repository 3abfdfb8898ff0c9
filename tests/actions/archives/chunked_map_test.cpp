/*
 * Checks ChunkedMap against std::map as a reference. Both receive the same appends, inserts and
 * erasures, and after every step lower_bound must agree, including on end. At intervals, a full
 * iteration in both directions must match the reference.
 */
#include "actions/archives/chunked_map.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <random>
#include <vector>

namespace varnel::archives {
namespace {

// The map's entries in order, walked forwards and then backwards from its end.
std::vector<std::pair<uint64_t, int>> walk(ChunkedMap<int>& map) {
  std::vector<std::pair<uint64_t, int>> forwards(map.begin(), map.end());
  std::vector<std::pair<uint64_t, int>> backwards;
  // Stepping back from end checks decrement across every chunk boundary, not only forward
  // iteration.
  for (auto at = map.end(); at != map.begin();) backwards.push_back(*--at);
  EXPECT_EQ(std::vector(backwards.rbegin(), backwards.rend()), forwards) << "walked backwards";
  return forwards;
}

// Copies the pair without the const key so it compares with ChunkedMap's entry type.
std::pair<uint64_t, int> entry(const std::pair<const uint64_t, int>& e) { return {e.first, e.second}; }

std::vector<std::pair<uint64_t, int>> entries(const std::map<uint64_t, int>& map) {
  std::vector<std::pair<uint64_t, int>> all;
  for (const auto& e : map) all.push_back(entry(e));
  return all;
}

TEST(ChunkedMapTest, AgreesWithAnOrderedMapThroughAddsRemovalsAndLookUps) {
  // Filled in order, then changed at random: first keys crowd into one band until its
  // chunks split, then leave another until its chunks are empty, then anything goes.
  std::mt19937 generator(15122026);
  ChunkedMap<int> map;
  std::map<uint64_t, int> expected;
  for (uint64_t key = 0; key < 3000; key += 3) {
    map.append(key, static_cast<int>(key));
    expected.emplace(key, static_cast<int>(key));
  }
  for (int step = 0; step < 20000; ++step) {
    // Steps 0 to 3999 only insert keys 900 to 1299. Steps 4000 to 9999 only erase keys 1800 to
    // 2599. Later steps insert or erase with equal odds anywhere in 0 to 3099, which reaches past
    // the last initial key, 2997.
    const bool crowding = step < 4000;
    const bool leaving = !crowding && step < 10000;
    const uint64_t key = crowding ? 900 + generator() % 400 : leaving ? 1800 + generator() % 800 : generator() % 3100;
    if (crowding || (!leaving && generator() % 2 == 0)) {
      // For a key already present, both maps must report no insertion and keep the old value.
      auto [at, added] = map.try_emplace(key);
      ASSERT_EQ(added, !expected.contains(key)) << key;
      ASSERT_EQ(at->first, key);
      if (added) at->second = step;
      expected.try_emplace(key, step);
    } else if (auto at = map.find(key); at != map.end()) {
      ASSERT_TRUE(expected.contains(key)) << key;
      // The iterator returned by erase must land on the same next key as std::map's, or be end in
      // both.
      auto next = map.erase(at);
      auto expected_next = expected.erase(expected.find(key));
      ASSERT_EQ(next == map.end(), expected_next == expected.end()) << key;
      if (next != map.end()) {
        ASSERT_EQ(next->first, expected_next->first) << key;
      }
    } else {
      ASSERT_FALSE(expected.contains(key)) << key;
    }
    const auto bound = map.lower_bound(key);
    const auto expected_bound = expected.lower_bound(key);
    ASSERT_EQ(bound == map.end(), expected_bound == expected.end()) << key;
    if (bound != map.end()) {
      ASSERT_EQ(*bound, entry(*expected_bound)) << key;
    }
    if (step % 1000 == 0) {
      ASSERT_EQ(walk(map), entries(expected)) << "step " << step;
    }
  }
  ASSERT_EQ(walk(map), entries(expected));
  // Taken out to the last entry.
  while (!map.empty()) {
    ASSERT_EQ(map.front().first, expected.begin()->first);
    map.erase(map.begin());
    expected.erase(expected.begin());
  }
  EXPECT_TRUE(expected.empty());
  EXPECT_EQ(map.begin(), map.end());
}

}  // namespace
}  // namespace varnel::archives
