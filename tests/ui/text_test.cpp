// The FreeType engine with the stand-in fonts: families, metrics, widths and drawing.
#include "ui/text.h"

#include <gtest/gtest.h>

#include <string>

#include "ui/blend.h"
#include "ui/font.h"
#include "ui_fixtures.h"

namespace varnel::ui {
namespace {

using testing::inked;
using testing::text_engine;

TEST(StandInFamily, WindowsFamiliesMapToMetricCompatibleFonts) {
  const struct {
    const char* family;
    const char* stand_in;
  } cases[] = {
      {"Arial", "Liberation Sans"},      {"arial", "Liberation Sans"},       {"ARIAL", "Liberation Sans"},
      {"Tahoma", "DejaVu Sans"},         {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {"Liberation Sans", "Liberation Sans"}, {"Some Other Face", "Some Other Face"},
  };
  for (const auto& c : cases) EXPECT_EQ(stand_in_family(c.family), c.stand_in) << c.family;
}

// For each size and both weights, Arial and Liberation Sans must give the same width and the same
// line height.
TEST(TextEngine, ArialMeasuresAsItsStandIn) {
  TextEngine& t = text_engine();
  for (const int size : {10, 11, 13, 20}) {
    for (const bool bold : {false, true}) {
      const Font arial{"Arial", size, bold};
      const Font liberation{"Liberation Sans", size, bold};
      EXPECT_EQ(t.width(arial, "Hello, world"), t.width(liberation, "Hello, world")) << size << bold;
      EXPECT_EQ(t.metrics(arial).line_height(), t.metrics(liberation).line_height()) << size << bold;
    }
  }
}

TEST(TextEngine, ArialLineHeightFollowsItsVerticalMetrics) {
  // Arial's ascent and descent are 1854 and 434 units of 2048; lines are their sum,
  // each rounded up to whole pixels.
  const struct {
    int size;
    int ascent;
    int descent;
  } cases[] = {{10, 10, 3}, {11, 10, 3}, {13, 12, 3}, {20, 19, 5}};
  // For example, at 11 px the ascent is 1854 * 11 / 2048 = 9.96, rounded up to 10, and the descent
  // is 434 * 11 / 2048 = 2.33, rounded up to 3, so a line is 13. At 20 px this gives 18.1 → 19 and
  // 4.24 → 5.
  for (const auto& c : cases) {
    const FontMetrics m = text_engine().metrics(Font{"Arial", c.size});
    EXPECT_EQ(m.ascent, c.ascent) << c.size;
    EXPECT_EQ(m.descent, c.descent) << c.size;
    EXPECT_EQ(m.line_height(), c.ascent + c.descent) << c.size;
  }
}

TEST(TextEngine, WidthsAddUpWithoutKerning) {
  // Plain Windows text drawing does not kern; captions measured in pieces must add up.
  TextEngine& t = text_engine();
  const Font font{"Arial", 11};
  const struct {
    const char* left;
    const char* right;
  } cases[] = {{"A", "V"}, {"T", "o"}, {"Wa", "ve"}, {"Привет, ", "мир"}, {"", "x"}};
  // Pairs such as "AV" and "To" would move closer under kerning. The "" + "x" case also checks
  // that an empty piece adds nothing.
  for (const auto& c : cases) {
    EXPECT_EQ(t.width(font, std::string(c.left) + c.right), t.width(font, c.left) + t.width(font, c.right))
        << c.left << c.right;
  }
}

// Ten zeros and ten ones measure alike, so digits share one width. Bold must be wider than
// regular, Tahoma must differ from Arial, and empty text measures 0.
TEST(TextEngine, DigitsShareOneWidthAndStylesDiffer) {
  TextEngine& t = text_engine();
  const Font regular{"Arial", 11};
  Font bold = regular;
  bold.bold = true;
  EXPECT_EQ(t.width(regular, "0000000000"), t.width(regular, "1111111111"));
  EXPECT_GT(t.width(regular, "W"), t.width(regular, "i"));
  EXPECT_GT(t.width(bold, "Install the modification"), t.width(regular, "Install the modification"));
  EXPECT_NE(t.width(Font{"Tahoma", 11}, "Install the modification"), t.width(regular, "Install the modification"));
  EXPECT_EQ(t.width(regular, ""), 0);
}

// A stop lies every 8 widths of "x". In "a\tb" the tab advances from after 'a' to the first stop,
// so the width is stop + width("b") and not width("a") + stop + width("b").
TEST(TextEngine, TabsAdvanceToStopsOfEightXWidths) {
  TextEngine& t = text_engine();
  const Font font{"Arial", 11};
  const int stop = 8 * t.width(font, "x");
  EXPECT_EQ(t.width(font, "\t"), stop);
  EXPECT_EQ(t.width(font, "a\tb"), stop + t.width(font, "b"));
  EXPECT_EQ(t.width(font, "\t\t"), 2 * stop);
}

// Fills with kCopy so every pixel is opaque white before drawing; inked then sees only what is
// drawn.
Picture white(int width, int height) {
  Picture p = make_picture(static_cast<uint64_t>(width), static_cast<uint64_t>(height)).value();
  Canvas(p).fill(Rect{0, 0, width, height}, Color{255, 255, 255, 255}, Blend::kCopy);
  return p;
}


// The ink must lie within the advance (plus one pixel) and between the top and the baseline. Red
// blended over white keeps the red channel at 255 and only lowers green and blue, so every inked
// pixel has r == 255. At least one fully covered pixel must be exactly the font colour.
TEST(TextEngine, DrawsInTheFontColourInsideTheLineBox) {
  TextEngine& t = text_engine();
  const Font font{"Arial", 20, true, false, false, Color{255, 0, 0, 255}};
  Picture p = white(200, 60);
  Canvas canvas(p);
  t.draw(canvas, font, Point{10, 15}, "Hello");
  const Rect box = inked(p);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.left, 10);
  EXPECT_LE(box.right, 10 + t.width(font, "Hello") + 1);
  EXPECT_GE(box.top, 15);
  EXPECT_LE(box.bottom, 15 + t.metrics(font).ascent);  // no descenders in "Hello"
  bool solid_red = false;
  for (int y = box.top; y < box.bottom; ++y) {
    for (int x = box.left; x < box.right; ++x) {
      const Color c = load(p.pixel(x, y));
      EXPECT_EQ(c.r, 255) << x << "," << y;  // red over white keeps red full
      solid_red = solid_red || c == Color{255, 0, 0, 255};
    }
  }
  EXPECT_TRUE(solid_red);
}

TEST(TextEngine, UnderlineRunsTheWholeAdvanceBelowTheBaseline) {
  TextEngine& t = text_engine();
  Font font{"Arial", 20};
  font.underline = true;
  Picture p = white(200, 60);
  Canvas canvas(p);
  t.draw(canvas, font, Point{10, 10}, "ooo");
  const int baseline = 10 + t.metrics(font).ascent;
  bool found = false;
  // Looks from the baseline down to the bottom of the line box for a row in which every pixel
  // across the advance of "ooo" is exactly the font colour. The gaps between glyphs are covered
  // only by an underline that spans the whole advance.
  for (int y = baseline; y < 10 + t.metrics(font).line_height() && !found; ++y) {
    bool full = true;
    for (int x = 10; x < 10 + t.width(font, "ooo"); ++x) full = full && load(p.pixel(x, y)) == font.color;
    found = full;
  }
  EXPECT_TRUE(found);
}

TEST(TextEngine, DrawingStaysInsideTheClip) {
  TextEngine& t = text_engine();
  const Font font{"Arial", 20};
  Picture p = white(200, 60);
  // The canvas is clipped to x 20..40 and y 10..40. Text far wider than the clip, starting at x =
  // -5, must leave no ink outside it.
  Canvas canvas = Canvas(p).sub(Rect{20, 10, 40, 40});
  t.draw(canvas, font, Point{-5, 0}, "WWWWWWWWWW");
  const Rect box = inked(p);
  ASSERT_FALSE(box.empty());
  EXPECT_GE(box.left, 20);
  EXPECT_LE(box.right, 40);
  EXPECT_GE(box.top, 10);
  EXPECT_LE(box.bottom, 40);
}

}  // namespace
}  // namespace varnel::ui
