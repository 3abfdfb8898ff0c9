#pragma once
// A list of text lines with hashed look-up of whole lines and of line names (the text before
// the first "="). The hashes are built on demand and dropped when the list changes, so a
// batch of changes costs one rebuild at the next look-up.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "inifiles/string_hash.h"

namespace varnel::inifiles {

class TSPHashedStringList {
 public:
  static constexpr int kNotFound = TSPStringHash::kNotFound;

  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& operator[](int index) const { return lines_[static_cast<size_t>(index)]; }
  const std::vector<std::string>& Lines() const { return lines_; }

  // Returns the index of the new line.
  int Add(std::string line);
  void Put(int index, std::string line);
  void Delete(int index);
  void Clear();

  // The index of the last line equal to `line`, or kNotFound.
  int IndexOf(std::string_view line) const;
  // The index of the last line whose name is `name`, or kNotFound. Lines without "=" have
  // no name.
  int IndexOfName(std::string_view name) const;

  // False by default: look-ups then ignore the case of all letters, not only ASCII.
  bool CaseSensitive() const { return case_sensitive_; }
  void SetCaseSensitive(bool value);

 private:
  struct LazyHash {
    TSPStringHash hash;
    bool valid = false;
  };

  // The form in which a text is entered into a hash and looked up.
  std::u16string HashKey(std::string_view text) const;
  void Invalidate();
  const TSPStringHash& WholeLineHash() const;
  const TSPStringHash& NameHash() const;

  std::vector<std::string> lines_;
  bool case_sensitive_ = false;
  mutable LazyHash whole_lines_;
  mutable LazyHash names_;
};

// The text before the first "=", or nothing for a line without "=".
std::optional<std::string_view> LineName(std::string_view line);

}  // namespace varnel::inifiles
