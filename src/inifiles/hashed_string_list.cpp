/*
 * Keeps the lines in a vector beside two hashes built on demand, one keyed by whole lines and one
 * by line names, both in the HashKey form. Add extends a hash that is already built. Put always
 * drops the whole-line hash, and drops the name hash only when the name changes. Delete, Clear and
 * a change of case setting drop both. IndexOf and IndexOfName rebuild a dropped hash before
 * looking up.
 */
#include "inifiles/hashed_string_list.h"

#include <utility>

#include "base/text.h"

namespace varnel::inifiles {

// The name is not stripped and ends at the first "=": "a=b=c" gives "a", "=x" gives an empty name,
// and "abc" gives nothing.
std::optional<std::string_view> LineName(std::string_view line) {
  size_t equals = line.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return line.substr(0, equals);
}

// The key goes through UTF-16 so that upper-casing also folds non-ASCII letters. Without case
// sensitivity, "key" and "KEY" give the same key.
std::u16string TSPHashedStringList::HashKey(std::string_view text) const {
  std::u16string key = base::utf8_to_utf16(text);
  return case_sensitive_ ? key : base::upper_utf16(key);
}

// A line appended at the end has the highest index, so putting it at the head of its chain
// keeps a built hash exactly as a rebuild would make it.
int TSPHashedStringList::Add(std::string line) {
  // The index is taken before push_back, so it is the new line's index. A hash that is not built
  // is left alone, because its next rebuild reads every line anyway.
  int index = Count();
  if (whole_lines_.valid) whole_lines_.hash.Add(HashKey(line), index);
  if (names_.valid) {
    if (auto name = LineName(line)) names_.hash.Add(HashKey(*name), index);
  }
  lines_.push_back(std::move(line));
  return index;
}

// Replacing a value keeps the line's name, and with it a built name hash.
void TSPHashedStringList::Put(int index, std::string line) {
  // `index` must name an existing line. The names are compared in HashKey form, so with case
  // ignored "Key=1" put as "KEY=2" keeps the name hash.
  std::string& old = lines_[static_cast<size_t>(index)];
  auto old_name = LineName(old);
  auto new_name = LineName(line);
  bool same_name = old_name.has_value() == new_name.has_value() &&
                   (!old_name || HashKey(*old_name) == HashKey(*new_name));
  old = std::move(line);
  whole_lines_.valid = false;
  if (!same_name) names_.valid = false;
}

// Erasing shifts every later index down by one, so both hashes would point at the wrong lines
// until they are rebuilt.
void TSPHashedStringList::Delete(int index) {
  lines_.erase(lines_.begin() + index);
  Invalidate();
}

void TSPHashedStringList::Clear() {
  lines_.clear();
  Invalidate();
}

// A new case setting changes every HashKey, so entries made under the old one would no longer
// match.
void TSPHashedStringList::SetCaseSensitive(bool value) {
  if (value == case_sensitive_) return;
  case_sensitive_ = value;
  Invalidate();
}

void TSPHashedStringList::Invalidate() {
  whole_lines_.valid = false;
  names_.valid = false;
}

// The hashes are mutable, which lets this const look-up rebuild them. The rebuild adds lines in
// ascending order, the same order Add uses.
const TSPStringHash& TSPHashedStringList::WholeLineHash() const {
  if (!whole_lines_.valid) {
    whole_lines_.hash.Clear();
    for (int i = 0; i < Count(); ++i) whole_lines_.hash.Add(HashKey((*this)[i]), i);
    whole_lines_.valid = true;
  }
  return whole_lines_.hash;
}

const TSPStringHash& TSPHashedStringList::NameHash() const {
  if (!names_.valid) {
    names_.hash.Clear();
    for (int i = 0; i < Count(); ++i) {
      // Lines without "=" stay out of the name hash, so IndexOfName never finds them.
      if (auto name = LineName((*this)[i])) names_.hash.Add(HashKey(*name), i);
    }
    names_.valid = true;
  }
  return names_.hash;
}

int TSPHashedStringList::IndexOf(std::string_view line) const { return WholeLineHash().ValueOf(HashKey(line)); }

int TSPHashedStringList::IndexOfName(std::string_view name) const { return NameHash().ValueOf(HashKey(name)); }

}  // namespace varnel::inifiles
