/*
 * Measures and draws one line of text for engines that supply glyph coverage masks. width() and
 * draw() both go through walk(), which selects the font's face, turns the line into code points
 * and moves a pen glyph by glyph, with tabs jumping to the next stop. draw() fills each covered
 * mask pixel in the font's colour, then underlines the walked advance.
 */
#include "ui/glyph_text_engine.h"

#include <algorithm>

#include "base/text.h"
#include "ui/blend.h"

namespace varnel::ui {

namespace {

constexpr int kTabStopChars = 8;
constexpr char32_t kTabStopMeasure = U'x';

}  // namespace

// Calls visit(glyph, pen) for each character, the pen being its x from the line's start;
// tabs only move the pen. Returns the pen at the end: the line's advance width.
template <class Visit>
int GlyphTextEngine::walk(const Font& font, std::string_view line, Visit visit) {
  if (!select(font)) return 0;
  int pen = 0;
  int tab = 0;
  for (const char32_t c : base::utf8_to_utf32(line)) {
    if (c == U'\t') {
      // The tab width is eight advances of 'x', measured once at the first tab of each walk; max
      // keeps it at least 1, so the division below never divides by zero.
      if (tab == 0) tab = std::max(1, kTabStopChars * glyph(kTabStopMeasure).advance);
      // Always moves to the next stop, even from one: with a tab of 64, a pen at 70 or at 64 goes
      // to 128.
      pen = (pen / tab + 1) * tab;
      continue;
    }
    const Glyph& g = glyph(c);
    visit(g, pen);
    pen += g.advance;
  }
  return pen;
}

int GlyphTextEngine::width(const Font& font, std::string_view line) {
  return walk(font, line, [](const Glyph&, int) {});
}

void GlyphTextEngine::draw(Canvas& canvas, const Font& font, Point at, std::string_view line) {
  const FontMetrics m = metrics(font);
  const int baseline = at.y + m.ascent;
  const int advance = walk(font, line, [&](const Glyph& glyph, int pen) {
    for (int row = 0; row < glyph.height; ++row) {
      for (int col = 0; col < glyph.width; ++col) {
        const uint8_t cover = glyph.coverage[static_cast<size_t>(row * glyph.width + col)];
        if (cover == 0) continue;
        const int x = at.x + pen + glyph.left + col;
        const int y = baseline - glyph.top + row;
        // Each covered pixel gets the font's colour with its alpha scaled by the coverage byte;
        // uncovered bytes were skipped above.
        canvas.fill(Rect{x, y, x + 1, y + 1}, font.color.with_alpha(scale255(font.color.a, cover)));
      }
    }
  });
  // select() runs again because underline() reads the selected face; a line with no advance gets
  // no underline.
  if (font.underline && advance > 0 && select(font)) {
    const UnderlineMetrics line_metrics = underline();
    // Both are clamped to at least one pixel, so the line lies below the baseline and is never
    // zero thick.
    canvas.fill(Rect::of_size(at.x, baseline + std::max(1, line_metrics.position), advance,
                              std::max(1, line_metrics.thickness)),
                font.color);
  }
}

}  // namespace varnel::ui
