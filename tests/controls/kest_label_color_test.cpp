/*
 * Tests KestLabelColor, a label whose font colour becomes FontColorMouse while the pointer is over
 * it and goes back to FontColor when the pointer leaves. The fixture makes it transparent, gives
 * it one caption and settles once, so the auto-sized bounds already fit the caption when each test
 * starts.
 */
#include "controls/kest_label_color.h"

#include <gtest/gtest.h>

#include "kest_fixtures.h"
#include "ui/text_layout.h"
#include "ui/ui_fixtures.h"

namespace varnel::controls {
namespace {

using ui::Color;
using ui::Point;
using ui::Rect;

constexpr Color kSilver{0xC0, 0xC0, 0xC0, 255};
constexpr Color kAmber{0xF8, 0xB3, 0x34, 255};
constexpr Color kBlack{0, 0, 0, 255};

class LabelColorTest : public ::testing::Test {
 protected:
  LabelColorTest() {
    label.set_bounds(Rect::of_size(50, 50, 10, 10));
    label.wTransparent(true);
    label.wCaption("www.example.org");
    stage.add(label);
    stage.settle();
  }
  testing::Stage stage;
  KestLabelColor label;
};

TEST_F(LabelColorTest, the_pointer_over_it_switches_between_the_two_colours) {
  label.wFontColor(kSilver);
  // Setting FontColorMouse does not change the font until the pointer enters.
  label.FontColorMouse = kAmber;
  EXPECT_EQ(label.font().color, kSilver);
  stage.move(Point{52, 52});
  EXPECT_EQ(label.font().color, kAmber);
  stage.move(Point{300, 250});
  EXPECT_EQ(label.font().color, kSilver);
}

TEST_F(LabelColorTest, leaving_restores_font_color_not_the_colour_before_entering) {
  label.set_font_color(kSilver);  // the font's colour, not FontColor
  label.FontColorMouse = kAmber;
  stage.move(Point{52, 52});
  stage.move(Point{300, 250});
  // FontColor was never set, so leaving restores its value, black here, and not the silver that
  // was on the font before entering.
  EXPECT_EQ(label.font().color, kBlack);
}

TEST_F(LabelColorTest, auto_size_takes_the_size_of_the_caption) {
  // With auto size on, the bounds equal the measured caption. With it off, a new caption leaves
  // the 10 x 10 bounds alone.
  const ui::Size text = ui::measure_text(ui::testing::text_engine(), label.font(), "www.example.org", {});
  EXPECT_EQ(label.bounds(), Rect::of_size(50, 50, text.width, text.height));
  label.wAutoSize(false);
  label.set_bounds(Rect::of_size(50, 50, 10, 10));
  label.wCaption("longer text than before");
  stage.settle();
  EXPECT_EQ(label.bounds(), Rect::of_size(50, 50, 10, 10));
}

TEST_F(LabelColorTest, a_right_aligned_label_keeps_its_right_edge) {
  label.wAlignment(ui::HAlign::kRight);
  const int right = label.bounds().right;
  label.wCaption("a much longer caption than before");
  // Right-aligned, the label grows leftward, so its left moves below 50.
  EXPECT_EQ(label.bounds().right, right);
  EXPECT_LT(label.left(), 50);
}

TEST_F(LabelColorTest, an_opaque_label_fills_its_background) {
  label.wColor(kAmber);
  const Point corner{label.bounds().right - 1, label.top()};  // above the last letter
  EXPECT_EQ(stage.at(corner), testing::kBackground);
  // While transparent the window background shows through; once opaque, the label fills with
  // Color.
  label.wTransparent(false);
  EXPECT_EQ(stage.at(corner), kAmber);
}

}  // namespace
}  // namespace varnel::controls
