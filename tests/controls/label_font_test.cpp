// Auto-sized labels fit themselves to a font set from outside (set_font, as a window sets
// the fonts of its controls), not only to one given through wFont.
#include <gtest/gtest.h>

#include <string>

#include "controls/kest_label.h"
#include "controls/sp_custom_label.h"
#include "kest_fixtures.h"
#include "ui/text.h"

namespace varnel::controls {
namespace {

using ui::Rect;

const ui::Font kSmall{.family = "Arial", .size = 11};
const ui::Font kLarge{.family = "Tahoma", .size = 24, .bold = true};
constexpr std::string_view kCaption = "Refit me";

// Places the small-font label at 200, 20, sized to its own fit. The test then switches to the
// large font and expects the size to follow the large font's text width and line height. The top
// stays put, and so does the right edge for right alignment or the left edge otherwise.
template <typename Label>
void check_refit(ui::HAlign alignment) {
  testing::Stage stage;
  Label label;
  label.set_font(kSmall);
  stage.add(label);
  label.wAlignment(alignment);
  label.wCaption(std::string(kCaption));
  label.set_bounds(Rect::of_size(200, 20, label.width(), label.height()));
  const Rect before = label.bounds();
  ui::TextEngine& text = stage.harness.app->text();
  // The label must already fit the small font, so the later growth is measured from a fitted
  // start.
  ASSERT_EQ(before.width(), text.width(kSmall, kCaption));

  label.set_font(kLarge);
  const int width = text.width(kLarge, kCaption);
  // Without a wider large font, an unchanged width could not be told apart from a refit.
  EXPECT_GT(width, before.width());
  EXPECT_EQ(label.width(), width);
  EXPECT_EQ(label.height(), text.metrics(kLarge).line_height());
  EXPECT_EQ(label.top(), before.top);
  if (alignment == ui::HAlign::kRight) {
    EXPECT_EQ(label.bounds().right, before.right);
  } else {
    EXPECT_EQ(label.left(), before.left);
  }
}

TEST(LabelFont, AutoSizedLabelsRefitToANewFont) {
  for (const ui::HAlign alignment : {ui::HAlign::kLeft, ui::HAlign::kRight}) {
    SCOPED_TRACE(alignment == ui::HAlign::kLeft ? "left" : "right");
    // Both label types are checked under both alignments.
    check_refit<TSPLabel>(alignment);
    check_refit<KestLabel>(alignment);
  }
}

TEST(LabelFont, FixedSizeLabelKeepsItsBounds) {
  testing::Stage stage;
  KestLabel label;
  stage.add(label);
  label.wAutoSize(false);
  const Rect fixed = Rect::of_size(10, 10, 40, 15);
  label.set_bounds(fixed);
  label.wCaption(std::string(kCaption));
  // With auto size off, neither the caption nor the font moves the fixed bounds, yet the font
  // itself is still taken.
  label.set_font(kLarge);
  // A colour change after set_font must not bring back the old font size.
  label.wFontColor(ui::Color{0x80, 0x80, 0x80, 255});
  EXPECT_EQ(label.bounds(), fixed);
  EXPECT_EQ(label.font().size, kLarge.size);
}

}  // namespace
}  // namespace varnel::controls
