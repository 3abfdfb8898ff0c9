/*
 * Tests the word-wrapping, scrolling description label and its smaller features: its defaults, how
 * an ellipsis and auto size turn each other off, auto sizing with right alignment, and accelerator
 * focus. For scrolling, the tests check which line a scroll position makes the first painted one
 * and what range the label reports through OnCaptionChange. They also check how the first paint
 * writes the wrap points back into the caption and how a disabled label paints. The Described
 * stage sets the label up as the main window's description and records every report. Painted
 * frames are compared with a second label that holds only the lines expected to show, so no pixel
 * position is written out by hand.
 */
#include "controls/sp_custom_label.h"

#include <gtest/gtest.h>

#include "kest_fixtures.h"
#include "ui/text_layout.h"

namespace varnel::controls {
namespace {

using ui::Rect;

constexpr ui::Color kSilver{192, 192, 192, 255};

std::string numbered_lines(int first, int count) {
  std::string text;
  for (int i = first; i < first + count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// A label on a stage, as the main window's description: word wrap on, no auto size,
// transparent, Arial 11 silver; `lines` lines high.
struct Described : testing::Stage {
  explicit Described(int lines = 5) {
    label.wAutoSize(false);
    label.wWordWrap(true);
    label.wFont(ui::Font{.family = "Arial", .size = 11, .color = kSilver});
    add(label);
    line_height = harness.app->text().metrics(label.font()).line_height();
    // The height is a whole number of the font's lines, so with the default 5 lines and a 12-line
    // caption the range reported later is 12 - 5 = 7.
    label.set_bounds(Rect::of_size(0, 0, 160, lines * line_height));
    // Only the last report is kept; -1 means the label never reported, and reports counts every
    // call.
    label.OnCaptionChange = [this](TSPCustomLabel&, int& max, int& min) {
      reported_max = max;
      reported_min = min;
      ++reports;
    };
  }
  ui::Picture painted() {
    // The whole window is invalidated first, so each call repaints everything rather than only
    // what changed.
    window->invalidate();
    settle();
    return window->frame();
  }
  TSPLabel label;
  int line_height = 0;
  int reported_max = -1;
  int reported_min = -1;
  int reports = 0;
};

TEST(TSPLabel, StartsAsTheDesignSays) {
  TSPLabel label;
  // An unconfigured label starts at the origin, 65 wide and 17 high.
  EXPECT_EQ(label.bounds(), Rect::of_size(0, 0, 65, 17));
  EXPECT_TRUE(label.rAutoSize());
  EXPECT_TRUE(label.rShowAccelChar());
  EXPECT_TRUE(label.rTransparent());
  EXPECT_EQ(label.rEllipsisPosition(), epNone);
}

TEST(TSPLabel, EllipsisAndAutoSizeExcludeEachOther) {
  TSPLabel label;
  // Choosing an ellipsis switches auto size off, and switching auto size back on resets the
  // ellipsis to none.
  label.wEllipsisPosition(epEndEllipsis);
  EXPECT_FALSE(label.rAutoSize());
  label.wAutoSize(true);
  EXPECT_EQ(label.rEllipsisPosition(), epNone);
}

struct ScrollCase {
  const char* name;
  int total_lines;
  std::vector<int> scroll_positions;  // set and painted in turn
  int max;
  int first_shown;  // the text of the last paint starts at this line
};

class Scrolling : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(Scrolling, ReportsTheRangeAndShowsTheRightLines) {
  const ScrollCase& c = GetParam();
  Described scrolled;
  scrolled.label.wCaption(numbered_lines(0, c.total_lines));
  ui::Picture shown;
  for (const int position : c.scroll_positions) {
    scrolled.label.wScrollPos(position);
    shown = scrolled.painted();
  }
  // Only the range of the last report is checked, and its minimum is 0 in every case.
  EXPECT_EQ(scrolled.reported_max, c.max);
  EXPECT_EQ(scrolled.reported_min, 0);
  // The same picture as a label holding only the lines from the expected one on.
  Described reference;
  reference.label.wCaption(numbered_lines(c.first_shown, c.total_lines - c.first_shown));
  EXPECT_EQ(shown, reference.painted());
}

INSTANTIATE_TEST_SUITE_P(
    DescriptionLabel, Scrolling,
    ::testing::Values(ScrollCase{"top", 12, {0}, 7, 0}, ScrollCase{"last_range_line", 12, {7}, 7, 7},
                      ScrollCase{"last_line", 12, {11}, 7, 11},
                      ScrollCase{"beyond_keeps_last_valid", 12, {7, 20}, 7, 7},
                      ScrollCase{"beyond_after_top", 12, {3, 12}, 7, 3},
                      ScrollCase{"fits_ignores_position", 5, {3}, 0, 0},
                      ScrollCase{"negative_is_top", 12, {-4}, 7, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TSPLabel, EmptyCaptionReportsNoRange) {
  // Even with a scroll position of 4 set, an empty caption gives exactly one report, with a range
  // of 0.
  Described empty;
  empty.label.wScrollPos(4);
  empty.painted();
  EXPECT_EQ(empty.reports, 1);
  EXPECT_EQ(empty.reported_max, 0);
  EXPECT_EQ(empty.label.rCaption(), "");
}

TEST(TSPLabel, FirstPaintStoresTheWrapPointsAsLineBreaks) {
  Described wrapped;
  // A width of 60 forces these eight words onto several lines.
  wrapped.label.set_width(60);
  const std::string text = "alpha beta gamma delta epsilon zeta eta theta";
  wrapped.label.wCaption(text);
  wrapped.painted();
  const std::string stored = wrapped.label.rCaption();
  ASSERT_GE(stored.size(), 2u);
  EXPECT_EQ(stored.substr(stored.size() - 2), "\r\n");
  // Every line ends with CR LF, fits the width, and the words are those of the text.
  std::string words;
  int lines = 0;
  for (size_t start = 0; start < stored.size();) {
    const size_t end = stored.find("\r\n", start);
    ASSERT_NE(end, std::string::npos);
    const std::string line = stored.substr(start, end - start);
    EXPECT_LE(wrapped.harness.app->text().width(wrapped.label.font(), line), 60) << line;
    // Rejoining the lines with single spaces must give back the original, so wrapping only
    // replaces the spaces it broke at.
    words += (words.empty() ? "" : " ") + line;
    ++lines;
    start = end + 2;
  }
  EXPECT_GT(lines, 1);
  EXPECT_EQ(words, text);
  // Laid out again, the stored text stays as it is.
  wrapped.painted();
  EXPECT_EQ(wrapped.label.rCaption(), stored);
}

// A disabled label ignores its scroll position of 7 and sends no reports. It is drawn engraved,
// with both a white highlight and the kShadowBgr shadow showing.
TEST(TSPLabel, DisabledLabelIsEngravedWithoutScrollingOrReports) {
  Described disabled;
  disabled.label.wCaption(numbered_lines(0, 12));
  disabled.label.wScrollPos(7);
  disabled.label.set_enabled(false);
  const ui::Picture shown = disabled.painted();
  EXPECT_EQ(disabled.reports, 0);
  bool highlight = false, shadow = false;
  for (int y = 0; y < shown.height(); ++y) {
    for (int x = 0; x < shown.width(); ++x) {
      // Alpha is forced to 255, so only the first three channels are compared against the two
      // colours.
      const ui::Color c{shown.pixel(x, y)[0], shown.pixel(x, y)[1], shown.pixel(x, y)[2], 255};
      highlight |= c == ui::Color{255, 255, 255, 255};
      shadow |= c == ui::color_from_bgr(TSPCustomLabel::kShadowBgr);
    }
  }
  EXPECT_TRUE(highlight);
  EXPECT_TRUE(shadow);
  // Drawn from the first line, as an unscrolled disabled label is.
  Described unscrolled;
  unscrolled.label.wCaption(numbered_lines(0, 12));
  unscrolled.label.set_enabled(false);
  EXPECT_EQ(shown, unscrolled.painted());
}

// An auto-sized label takes the caption's text width and one line height. Once right-aligned, it
// keeps its right edge while the caption grows and the font changes.
TEST(TSPLabel, AutoSizeFitsTheTextAndRightAlignmentKeepsTheRightEdge) {
  testing::Stage stage;
  TSPLabel label;
  stage.add(label);
  ui::TextEngine& text = stage.harness.app->text();
  const int line_height = text.metrics(label.font()).line_height();
  label.wCaption("Fit me");
  EXPECT_EQ(label.bounds(), Rect::of_size(0, 0, text.width(label.font(), "Fit me"), line_height));
  label.set_bounds(Rect::of_size(100, 5, label.width(), label.height()));
  label.wAlignment(ui::HAlign::kRight);
  const int right = label.bounds().right;
  label.wCaption("A longer caption");
  EXPECT_EQ(label.bounds().right, right);
  EXPECT_EQ(label.width(), text.width(label.font(), "A longer caption"));
  label.wFont(ui::Font{.family = "Arial", .size = 20});
  EXPECT_EQ(label.height(), text.metrics(label.font()).line_height());
  EXPECT_EQ(label.bounds().right, right);
}

TEST(TSPLabel, AcceleratorFocusesItsControlOnlyWhenAllowed) {
  testing::Stage stage;
  TSPLabel label;
  ui::Control target;
  stage.add(label);
  stage.add(target);
  label.wCaption("&Folder");
  // The F of "&Folder" returns true and moves focus only when a focus control is set, the
  // character matches, accelerators are shown and the target is enabled.
  EXPECT_FALSE(label.DialogChar('F'));  // no focus control yet
  label.wFocusControl(&target);
  EXPECT_FALSE(label.DialogChar('G'));
  label.wShowAccelChar(false);
  EXPECT_FALSE(label.DialogChar('F'));
  label.wShowAccelChar(true);
  target.set_enabled(false);
  EXPECT_FALSE(label.DialogChar('F'));
  target.set_enabled(true);
  EXPECT_TRUE(label.DialogChar('F'));
  EXPECT_EQ(stage.window->focus(), &target);
}

}  // namespace
}  // namespace varnel::controls
