/*
 * Finds phrases in a component's line table by language block and position, and turns escaped line
 * feeds in them into real ones.
 */
#include "engine/lang_source.h"

#include "base/text.h"

namespace varnel::engine {

std::string expand_line_feeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash followed by anything but n stays, so backslash, backslash, n becomes a backslash
    // and a line feed, and a backslash at the very end stays.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out.push_back('\n');
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

std::string TRVLangSource::rLangPhrase(size_t n, std::string_view language) const {
  std::string header;
  header.reserve(language.size() + 2);
  header.append("[").append(language).append("]");
  for (size_t i = 0; i < lang_list_.size(); ++i) {
    if (!base::equal_ignoring_case(lang_list_[i], header)) continue;
    if (n >= lang_list_.size() - i) return {};
    const std::string& line = lang_list_[i + n];
    const size_t equals = line.find('=');
    return expand_line_feeds(equals == std::string::npos ? std::string_view(line) : std::string_view(line).substr(equals + 1));
  }
  return {};
}

}  // namespace varnel::engine
