#pragma once
// An ordered map from 64-bit keys kept as a list of sorted chunks of up to a few hundred
// entries. Filled from keys in order it is made in one pass, where a tree spends a node and
// a rebalancing on each of tens of thousands of keys; a key is found by two binary searches,
// and adding or taking out one moves the entries of one chunk at most.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace varnel::archives {

template <class Value>
class ChunkedMap {
 public:
  using value_type = std::pair<uint64_t, Value>;

  class iterator {
   public:
    using iterator_category = std::bidirectional_iterator_tag;
    using value_type = ChunkedMap::value_type;
    using difference_type = std::ptrdiff_t;
    using pointer = value_type*;
    using reference = value_type&;

    iterator() = default;
    reference operator*() const { return map_->chunks_[chunk_][at_]; }
    pointer operator->() const { return &**this; }
    iterator& operator++() {
      if (++at_ == map_->chunks_[chunk_].size()) {
        ++chunk_;
        at_ = 0;
      }
      return *this;
    }
    iterator& operator--() {
      if (at_ == 0) at_ = map_->chunks_[--chunk_].size();
      --at_;
      return *this;
    }
    iterator operator++(int) {
      iterator was = *this;
      ++*this;
      return was;
    }
    iterator operator--(int) {
      iterator was = *this;
      --*this;
      return was;
    }
    bool operator==(const iterator& other) const { return chunk_ == other.chunk_ && at_ == other.at_; }

   private:
    friend class ChunkedMap;
    iterator(ChunkedMap* map, size_t chunk, size_t at) : map_(map), chunk_(chunk), at_(at) {}
    ChunkedMap* map_ = nullptr;
    size_t chunk_ = 0;  // chunks_.size() at the end
    size_t at_ = 0;
  };

  bool empty() const { return chunks_.empty(); }
  // The entry of the lowest key; the map must not be empty.
  const value_type& front() const { return chunks_.front().front(); }
  iterator begin() { return {this, 0, 0}; }
  iterator end() { return {this, chunks_.size(), 0}; }

  // Adds an entry whose key is larger than every key held: the way to fill the map.
  Value& append(uint64_t key, Value value) {
    if (chunks_.empty() || chunks_.back().size() >= kChunk) new_chunk(chunks_.size());
    return chunks_.back().emplace_back(key, std::move(value)).second;
  }

  // The first entry whose key is not below `key`.
  iterator lower_bound(uint64_t key) {
    const auto chunk = std::partition_point(chunks_.begin(), chunks_.end(),
                                            [key](const Chunk& c) { return c.back().first < key; });
    if (chunk == chunks_.end()) return end();
    const auto at = std::partition_point(chunk->begin(), chunk->end(), [key](const value_type& e) { return e.first < key; });
    return {this, static_cast<size_t>(chunk - chunks_.begin()), static_cast<size_t>(at - chunk->begin())};
  }

  iterator find(uint64_t key) {
    const iterator at = lower_bound(key);
    return at != end() && at->first == key ? at : end();
  }

  // The entry of `key`, added with a default value unless there was one; true when added.
  std::pair<iterator, bool> try_emplace(uint64_t key) {
    iterator at = lower_bound(key);
    if (at != end() && at->first == key) return {at, false};
    if (at == end()) {
      // Past every key: at the end of the last chunk.
      if (chunks_.empty()) new_chunk(0);
      at = {this, chunks_.size() - 1, chunks_.back().size()};
    }
    Chunk& chunk = chunks_[at.chunk_];
    chunk.emplace(chunk.begin() + static_cast<std::ptrdiff_t>(at.at_), key, Value{});
    if (chunk.size() > 2 * kChunk) {
      // Split in halves; the second goes into a chunk of its own after this one.
      new_chunk(at.chunk_ + 1);
      Chunk& first = chunks_[at.chunk_];
      Chunk& second = chunks_[at.chunk_ + 1];
      second.assign(first.begin() + kChunk, first.end());
      first.resize(kChunk);
      if (at.at_ >= kChunk) at = {this, at.chunk_ + 1, at.at_ - kChunk};
    }
    return {at, true};
  }

  // Takes the entry out; the entry after it.
  iterator erase(iterator at) {
    Chunk& chunk = chunks_[at.chunk_];
    chunk.erase(chunk.begin() + static_cast<std::ptrdiff_t>(at.at_));
    if (chunk.empty()) {
      chunks_.erase(chunks_.begin() + static_cast<std::ptrdiff_t>(at.chunk_));
      return {this, at.chunk_, 0};
    }
    if (at.at_ == chunk.size()) return {this, at.chunk_ + 1, 0};
    return at;
  }

 private:
  using Chunk = std::vector<value_type>;
  static constexpr size_t kChunk = 128;  // entries a chunk is filled with; split past twice that

  void new_chunk(size_t at) {
    chunks_.emplace(chunks_.begin() + static_cast<std::ptrdiff_t>(at))->reserve(2 * kChunk + 1);
  }

  std::vector<Chunk> chunks_;  // none empty; the keys ascend through all of them
};

}  // namespace varnel::archives
