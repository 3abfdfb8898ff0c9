#pragma once
// Measuring and drawing one line of text. The controls see only this interface; the
// engines behind it live in backend_freetype.cpp (FreeType) and backend_dwrite.cpp
// (DirectWrite, on Windows). Line layout (wrapping, ellipsis, alignment) is built on it in
// text_layout.h.
#include <memory>
#include <string_view>

#include "base/result.h"
#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/geometry.h"

namespace varnel::ui {

struct FontMetrics {
  int ascent = 0;   // pixels above the baseline
  int descent = 0;  // pixels below it
  // The distance between lines, as plain text drawing uses it (no extra leading).
  int line_height() const { return ascent + descent; }
};

class TextEngine {
 public:
  virtual ~TextEngine() = default;

  virtual FontMetrics metrics(const Font& font) = 0;
  // The advance width of one line of UTF-8 text (line breaks are not interpreted); a tab
  // advances to the next stop, every eight widths of "x" from the line's start.
  virtual int width(const Font& font, std::string_view line) = 0;
  // Draws one line with the top of its line box at `at.y` and its pen starting at `at.x`,
  // in the font's colour and style, clipped by the canvas.
  virtual void draw(Canvas& canvas, const Font& font, Point at, std::string_view line) = 0;
};

// The system's text engine: FreeType with fontconfig, Windows families replaced by their
// stand-ins; on Windows DirectWrite, with the stand-ins for families the system lacks.
// Fails when not even the stand-in for Arial can be loaded.
base::Result<std::unique_ptr<TextEngine>> make_text_engine();

}  // namespace varnel::ui
