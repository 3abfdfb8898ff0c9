/*
 * Tests KestLabel: wFontColor both sets the font colour and remembers it for rFontColor, and the
 * label reports its scroll limits through OnCaptionChange as the scrolling label does.
 */
#include "controls/kest_label.h"

#include <gtest/gtest.h>

#include <string>

#include "kest_fixtures.h"
#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kSilver{0xC0, 0xC0, 0xC0, 255};

TEST(KestLabel, font_color_sets_the_font_and_is_remembered) {
  testing::Stage stage;
  KestLabel label;
  stage.add(label);
  label.wFontColor(kSilver);
  EXPECT_EQ(label.rFontColor(), kSilver);
  EXPECT_EQ(label.font().color, kSilver);

  label.wAutoSize(false);
  label.set_bounds(Rect::of_size(10, 10, 80, 20));
  label.wCaption("Description");
  stage.settle();
  int inked = 0;
  // Scans every pixel of the 80 x 20 bounds at 10,10 and counts exact matches.
  for (int x = 10; x < 90; ++x) {
    for (int y = 10; y < 30; ++y) inked += stage.at(Point{x, y}) == kSilver;
  }
  EXPECT_GT(inked, 0);  // the fully covered pixels of the text take the colour
}

TEST(KestLabel, scrolls_like_the_scrolling_label) {
  testing::Stage stage;
  KestLabel label;
  stage.add(label);
  const int line = ui::testing::text_engine().metrics(label.font()).line_height();
  label.wAutoSize(false);
  label.set_bounds(Rect::of_size(0, 0, 200, 5 * line));
  std::string text;
  // Twelve lines in a box five lines tall, so the limits expected below are 12 - 5 = 7 and 0.
  for (int i = 0; i < 12; ++i) text += "line " + std::to_string(i) + "\r\n";
  label.wCaption(text);
  int max = -1, min = -1;
  label.OnCaptionChange = [&](TSPCustomLabel&, int& m, int& n) {
    max = m;
    min = n;
  };
  // The handler is already in place when this change and the settle paint happen.
  label.wFontColor(kSilver);
  stage.settle();
  EXPECT_EQ(max, 7);
  EXPECT_EQ(min, 0);
}

}  // namespace
}  // namespace varnel::controls
