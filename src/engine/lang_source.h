#pragma once
// TRVLangSource: a component with a phrase table. A table is a list of lines; a line
// "[EN]" (any letter case) opens a language's block and phrase n is the n-th line after
// it, whatever number is written before its "=".
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace varnel::engine {

// A phrase's text as shown: "\n" (a backslash and a lower-case n) becomes a line feed; every
// other character stays.
std::string expand_line_feeds(std::string_view text);

class TRVLangSource {
 public:
  virtual ~TRVLangSource() = default;

  const std::vector<std::string>& rLangList() const { return lang_list_; }
  // Replaces the whole table.
  void wLangList(std::vector<std::string> lines) { lang_list_ = std::move(lines); }

  // Phrase n (from 1) in the language with this code ("EN"): the text after the line's
  // first "=" (the whole line when it has none), with every "\n" turned into a line feed.
  // Empty when the language has no block or n runs past the end of the table.
  std::string rLangPhrase(size_t n, std::string_view language) const;

 private:
  std::vector<std::string> lang_list_;
};

}  // namespace varnel::engine
