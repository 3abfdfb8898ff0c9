#pragma once
// What the text engines share: glyphs rendered into coverage masks and kept per face, size
// and character; lines walked glyph by glyph with the tab rule; coverage blended in the
// font's colour; the underline. An engine supplies its faces and renders the glyphs.
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ui/text.h"

namespace varnel::ui {

struct Glyph {
  int advance = 0;
  int left = 0;  // mask offset from the pen
  int top = 0;   // mask top above the baseline
  int width = 0;
  int height = 0;
  std::vector<uint8_t> coverage;  // width * height, rows top down
};

struct UnderlineMetrics {
  int position = 1;  // pixels below the baseline
  int thickness = 1;
};

class GlyphTextEngine : public TextEngine {
 public:
  int width(const Font& font, std::string_view line) override;
  void draw(Canvas& canvas, const Font& font, Point at, std::string_view line) override;

 protected:
  // Makes the font's face, at the font's size, the one glyph() and underline() use; false
  // when no face can draw the font.
  virtual bool select(const Font& font) = 0;
  virtual const Glyph& glyph(char32_t c) = 0;
  virtual UnderlineMetrics underline() = 0;

  // The glyph kept for a face (by its number), pixel size and character; render() makes it
  // the first time.
  template <class Render>
  const Glyph& cached_glyph(uint64_t face, int size, char32_t c, Render render) {
    const uint64_t key = face << kFaceShift | (static_cast<uint64_t>(size) & kSizeMask) << kSizeShift | c;
    auto found = glyphs_.find(key);
    if (found == glyphs_.end()) found = glyphs_.emplace(key, render()).first;
    return found->second;
  }

 private:
  template <class Visit>
  int walk(const Font& font, std::string_view line, Visit visit);

  // Keyed by face, pixel size and character, packed into one number.
  static constexpr int kFaceShift = 48;
  static constexpr int kSizeShift = 32;
  static constexpr uint64_t kSizeMask = 0xFFFF;
  std::unordered_map<uint64_t, Glyph> glyphs_;
};

}  // namespace varnel::ui
