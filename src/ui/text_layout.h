#pragma once
// Lines of text laid out in a rectangle, as labels and buttons draw them: explicit line
// breaks, word wrapping, ellipsis, accelerator markers, alignment.
#include <string>
#include <string_view>
#include <vector>

#include "ui/canvas.h"
#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/text.h"

namespace varnel::ui {

inline constexpr std::string_view kEllipsis = "...";

enum class HAlign { kLeft, kCenter, kRight };
enum class VAlign { kTop, kCenter, kBottom };

enum class Ellipsis {
  kNone,
  kEnd,   // characters are dropped from the end
  kWord,  // whole words are dropped from the end; a single long word loses characters
  kPath,  // characters are dropped before the last path separator, the file name stays
};

struct TextFormat {
  HAlign align = HAlign::kLeft;
  VAlign layout = VAlign::kTop;
  bool word_wrap = false;
  Ellipsis ellipsis = Ellipsis::kNone;
  bool accelerators = false;  // "&" marks an accelerator and is not shown; "&&" shows "&"
};

struct Size {
  int width = 0;
  int height = 0;
  friend constexpr bool operator==(Size, Size) = default;
};

// Splits at CR LF, CR and LF. An empty text is one empty line; a final break adds no line.
std::vector<std::string> split_lines(std::string_view text);

// Wraps each line of the text at word boundaries so that no line is wider than `width`.
// Spaces at a wrap point are dropped; a word wider than `width` is broken between
// characters, at least one character per line.
std::vector<std::string> wrap_text(TextEngine& engine, const Font& font, std::string_view text, int width);

// One line cut to `width` with the ellipsis style (kNone returns it unchanged).
std::string elide(TextEngine& engine, const Font& font, std::string_view line, int width, Ellipsis style);

// Wraps at `width`; while the lines do not fit in `max_lines`, whole words are dropped from
// the end and "..." is added to what remains.
std::vector<std::string> wrap_within(TextEngine& engine, const Font& font, std::string_view text, int width,
                                     int max_lines);

std::string strip_accelerators(std::string_view text);

// The lines that drawing `text` in `area` with `format` shows, before clipping.
std::vector<std::string> layout_lines(TextEngine& engine, const Font& font, std::string_view text, Size area,
                                      const TextFormat& format);

// The size of the text's lines: the widest line and the line height times the count.
// With word wrap, lines are wrapped at `wrap_width`.
Size measure_text(TextEngine& engine, const Font& font, std::string_view text, const TextFormat& format,
                  int wrap_width = 0);

// Draws the laid-out lines in `area`, clipped to it; `scroll` pixels of the block are
// moved up out of the area (the lines start above its top).
void draw_text(Canvas& canvas, TextEngine& engine, const Font& font, std::string_view text, Rect area,
               const TextFormat& format, int scroll = 0);

// Draws lines already laid out, one line height apart, each aligned in the area's width.
void draw_lines(Canvas& canvas, TextEngine& engine, const Font& font, const std::vector<std::string>& lines,
                Rect area, HAlign align, int top);

}  // namespace varnel::ui
