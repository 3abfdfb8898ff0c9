// Line layout on the stand-in fonts. Limits are given as the width of a sample text (plus
// or minus pixels), so that the tables say what fits without depending on glyph sizes.
#include "ui/text_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui_fixtures.h"

namespace varnel::ui {
namespace {

using Lines = std::vector<std::string>;
using testing::inked;
using testing::text_engine;

// Every case is laid out in this one font, so the widths in the tables are all measured in it.
const Font kArial{"Arial", 11};

// Turns a sample into a width limit: its measured width plus extra pixels. With extra = -1 the
// sample itself no longer fits.
int width_of(const std::string& sample, int extra = 0) { return text_engine().width(kArial, sample) + extra; }

TEST(SplitLines, BreaksAtEveryLineEndKind) {
  const struct {
    std::string text;
    Lines lines;
  } cases[] = {
      {"", {""}},
      {"one", {"one"}},
      {"one\r\ntwo", {"one", "two"}},
      {"one\ntwo\rthree", {"one", "two", "three"}},
      {"one\r\n", {"one"}},
      {"one\r\n\r\ntwo", {"one", "", "two"}},
      {"\n", {""}},
      {"\n\n", {"", ""}},
      {"a\r\rb", {"a", "", "b"}},
  };
  // "\r\n" counts as one break, and a lone "\r" or "\n" counts as one each. A final break adds no
  // empty last line, yet "" and "\n" both give one empty line, and "a\r\rb" keeps the empty line
  // between its two breaks.
  for (const auto& c : cases) EXPECT_EQ(split_lines(c.text), c.lines) << c.text;
}

TEST(WrapText, BreaksAtWordsWithinTheWidth) {
  const struct {
    std::string text;
    std::string fit;
    int extra;
    Lines lines;
  } cases[] = {
      {"aaa bbb ccc", "aaa bbb ccc", 0, {"aaa bbb ccc"}},
      {"aaa bbb ccc", "aaa bbb ccc", -1, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", "aaa bbb", 0, {"aaa bbb", "ccc"}},
      {"aaa bbb ccc", "aaa bb", 0, {"aaa", "bbb", "ccc"}},
      // spaces at a wrap point go; spaces inside a line and before the first word stay
      {"aaa    bbb", "aaa", 0, {"aaa", "bbb"}},
      {"  aaa bbb", "  aaa", 0, {"  aaa", "bbb"}},
      {"aaa  bbb", "aaa  bbb", 0, {"aaa  bbb"}},
      {"aaa ", "aaa", 0, {"aaa"}},
      // a word wider than the line is broken between characters
      {"abcdefgh", "abc", 0, {"abc", "def", "gh"}},
      {"xy abcdefgh", "abc", 0, {"xy", "abc", "def", "gh"}},
      // explicit breaks stay, empty lines included
      {"aaa\r\n\r\nbbb ccc", "bbb", 0, {"aaa", "", "bbb", "ccc"}},
      {"", "a", 0, {""}},
      // UTF-8 is broken between characters, never inside one
      {"ЖЖЖЖЖЖ", "ЖЖ", 0, {"ЖЖ", "ЖЖ", "ЖЖ"}},
  };
  // In the second case the limit is one pixel short of the whole text, so "ccc" moves down. In the
  // fourth, "aaa bb" leaves no room for "bbb", so each word gets its own line.
  for (const auto& c : cases) {
    const int width = width_of(c.fit, c.extra);
    EXPECT_EQ(wrap_text(text_engine(), kArial, c.text, width), c.lines) << c.text << " in " << width;
  }
}

// The text has no explicit breaks, so no line may be empty. A one-byte line may be wider than the
// limit at widths such as 1 or 7, since there is no smaller place to break; every other line must
// fit.
TEST(WrapText, NoLineIsWiderThanTheWidthUnlessOneCharacterIs) {
  const std::string text =
      "The modification replaces the police car with a detailed model, new wheels and lights. "
      "Installation is automatic; the uninstaller restores every file.";
  for (const int width : {1, 7, 40, 80, 150, 319}) {
    const Lines lines = wrap_text(text_engine(), kArial, text, width);
    for (const std::string& line : lines) {
      const bool one_char = line.size() == 1;
      if (!one_char) {
        EXPECT_LE(text_engine().width(kArial, line), width) << line;
      }
      EXPECT_FALSE(line.empty());
    }
  }
}

// A word of 8000 'w's has no spaces, so it is broken between characters. Joining the lines must
// give back the word exactly. elide with kEnd keeps as many 'w's as fit before kEllipsis, so one
// more 'w' pushes the result past 319.
TEST(WrapText, LongWordFromAPackageBreaksIntoFittingLines) {
  const std::string word(8000, 'w');
  const Lines lines = wrap_text(text_engine(), kArial, word, 319);
  std::string joined;
  for (const std::string& line : lines) {
    EXPECT_LE(text_engine().width(kArial, line), 319);
    joined += line;
  }
  EXPECT_EQ(joined, word);
  const std::string cut = elide(text_engine(), kArial, word, 319, Ellipsis::kEnd);
  EXPECT_LE(text_engine().width(kArial, cut), 319);
  EXPECT_GT(text_engine().width(kArial, cut + "w"), 319);
  EXPECT_EQ(cut, std::string(cut.size() - kEllipsis.size(), 'w') + std::string(kEllipsis));
}

// The texts hold byte sequences that are not valid UTF-8. At every width, including 0, wrapping
// must keep each non-space byte in order, and only spaces may be lost at wrap points. elide's
// result must stay within the input's length plus the ellipsis.
TEST(WrapText, BrokenUtf8FromAPackageLosesOnlySpaces) {
  const std::string texts[] = {"\x80\x80" "abc \xff\xfe def", "\xd0", "a\xe2\x82 \xe2\x82\xac\xe2\x82", "\x80 \x80"};
  for (const std::string& text : texts) {
    for (const int width : {0, 5, 20, 100}) {
      std::string joined, expected;
      for (const std::string& line : wrap_text(text_engine(), kArial, text, width)) joined += line;
      for (const char c : text) {
        if (c != ' ') expected += c;
      }
      std::erase(joined, ' ');
      EXPECT_EQ(joined, expected) << width;
      EXPECT_LE(elide(text_engine(), kArial, text, width, Ellipsis::kEnd).size(), text.size() + kEllipsis.size());
    }
  }
}

// kEnd drops the spaces left before "...", so one pixel less than "Hello w..." loses 'w' and then
// the space, giving "Hello...". kWord cuts at a word end unless the line is one word. kPath keeps
// the last part after a separator and elides before it; if even that part is too wide, it is cut
// and ends in "..." too. kNone returns the line whole even when it is too wide.
TEST(Elide, CutsWhatDoesNotFit) {
  const struct {
    std::string line;
    Ellipsis style;
    std::string fit;
    int extra;
    std::string shown;
  } cases[] = {
      {"Hello world", Ellipsis::kEnd, "Hello world", 0, "Hello world"},
      {"Hello world", Ellipsis::kEnd, "Hello w...", 0, "Hello w..."},
      {"Hello world", Ellipsis::kEnd, "Hello w...", -1, "Hello..."},
      {"Hello world", Ellipsis::kEnd, "Hello ...", 0, "Hello..."},  // spaces before "..." go
      {"Hello world", Ellipsis::kEnd, "..", 0, ".."},
      {"Hello big world", Ellipsis::kWord, "Hello big wo...", 0, "Hello big..."},
      {"Hello big world", Ellipsis::kWord, "Hello...", 0, "Hello..."},
      {"Helloworld", Ellipsis::kWord, "Hell...", 0, "Hell..."},
      {"C:\\Games\\GTA San Andreas\\gta_sa.exe", Ellipsis::kPath, "C:\\Ga...\\gta_sa.exe", 0, "C:\\Ga...\\gta_sa.exe"},
      {"C:\\Games\\GTA San Andreas\\gta_sa.exe", Ellipsis::kPath, "...\\gta_sa.exe", 0, "...\\gta_sa.exe"},
      {"C:\\Games\\gta_sa.exe", Ellipsis::kPath, "...\\gta", 0, "...\\g..."},
      {"no separators here", Ellipsis::kPath, "no sep...", 0, "no sep..."},
      {"Hello world", Ellipsis::kNone, "Hello", 0, "Hello world"},
      {"Привет мир", Ellipsis::kEnd, "При...", 0, "При..."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(elide(text_engine(), kArial, c.line, width_of(c.fit, c.extra), c.style), c.shown) << c.line;
  }
}

// The width fits "one two three". With one line, "three" is dropped whole to make room for the
// ellipsis. With two lines the first stays as wrapped and the second ends in "...". A limit above
// the wrapped line count gives the same lines as wrap_text, and 0 is treated as 1.
TEST(WrapWithin, DropsWholeWordsAndEndsInEllipsisUntilTheLinesFit) {
  const std::string text = "one two three four five six seven eight nine ten eleven twelve";
  const int width = width_of("one two three");
  const struct {
    int max_lines;
    Lines lines;
  } cases[] = {
      {1, {"one two..."}},
      {2, {"one two three", "four five six..."}},
      {100, wrap_text(text_engine(), kArial, text, width)},
      {0, {"one two..."}},  // at least one line is always shown
  };
  for (const auto& c : cases) EXPECT_EQ(wrap_within(text_engine(), kArial, text, width, c.max_lines), c.lines) << c.max_lines;
}

// A lone '&' is removed and "&&" becomes '&'. In "a&&&b" the pair gives '&' and the third marker
// is dropped; a trailing '&' is dropped as well.
TEST(StripAccelerators, DropsMarkersAndKeepsDoubledAmpersands) {
  const struct {
    std::string text;
    std::string shown;
  } cases[] = {
      {"&Open", "Open"}, {"Save && exit", "Save & exit"}, {"a&&&b", "a&b"}, {"end&", "end"}, {"none", "none"}, {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(strip_accelerators(c.text), c.shown) << c.text;
}

// An area one line tall caps the output at one line, so wrap plus kEnd gives "aaa...". Markers are
// only stripped when accelerators is set; otherwise "&File" is shown as written.
TEST(LayoutLines, AppliesWrapEllipsisAndAccelerators) {
  const int line = text_engine().metrics(kArial).line_height();
  const struct {
    std::string text;
    TextFormat format;
    Size area;
    Lines lines;
  } cases[] = {
      {"aaa bbb", {.word_wrap = true}, {width_of("aaa"), line}, {"aaa", "bbb"}},
      {"aaa bbb ccc", {.word_wrap = true, .ellipsis = Ellipsis::kEnd}, {width_of("aaa bbb"), line}, {"aaa..."}},
      {"aaa bbb ccc", {.ellipsis = Ellipsis::kEnd}, {width_of("aaa b..."), line}, {"aaa b..."}},
      {"&File\r\nE&xit", {.accelerators = true}, {100, 2 * line}, {"File", "Exit"}},
      {"&File", {}, {100, line}, {"&File"}},
  };
  for (const auto& c : cases) EXPECT_EQ(layout_lines(text_engine(), kArial, c.text, c.area, c.format), c.lines) << c.text;
}

// Empty text still measures one line tall with zero width, and the width is that of the widest
// line. With wrapping at the width of "aaa b", "aaa bbbb" takes two lines, the widest being
// "bbbb". With accelerators, "&&x" measures as "&x".
TEST(MeasureText, WidestLineByLineCount) {
  const int line = text_engine().metrics(kArial).line_height();
  EXPECT_EQ(measure_text(text_engine(), kArial, "", {}), (Size{0, line}));
  EXPECT_EQ(measure_text(text_engine(), kArial, "ab\r\nabcd", {}), (Size{width_of("abcd"), 2 * line}));
  EXPECT_EQ(measure_text(text_engine(), kArial, "aaa bbbb", {.word_wrap = true}, width_of("aaa b")),
            (Size{width_of("bbbb"), 2 * line}));
  EXPECT_EQ(measure_text(text_engine(), kArial, "&&x", {.accelerators = true}), (Size{width_of("&x"), line}));
}


// Draws onto a 200 x 100 picture filled opaque white, so that inked finds only the text's pixels.
// scroll is passed straight to draw_text.
Picture drawn(std::string_view text, Rect area, const TextFormat& format, int scroll = 0) {
  Picture p = make_picture(200, 100).value();
  Canvas canvas(p);
  canvas.fill(Rect{0, 0, 200, 100}, Color{255, 255, 255, 255}, Blend::kCopy);
  draw_text(canvas, text_engine(), kArial, text, area, format, scroll);
  return p;
}

// The area spans x 20..180 and y 10..90, so it is 160 wide and 80 tall; the centred line starts at
// 20 + (160 - w) / 2. The ink must stay inside the line's box, and its right edge must come within
// 3 pixels of the advance, so that right alignment really reaches the area's edge.
TEST(DrawText, AlignsLinesAndBlocksInTheArea) {
  const Rect area{20, 10, 180, 90};
  const int w = width_of("HHHH");
  const int line = text_engine().metrics(kArial).line_height();
  const struct {
    HAlign align;
    VAlign layout;
    int left;   // where the line's box starts
    int top;
  } cases[] = {
      {HAlign::kLeft, VAlign::kTop, 20, 10},
      {HAlign::kRight, VAlign::kTop, 180 - w, 10},
      {HAlign::kCenter, VAlign::kCenter, 20 + (160 - w) / 2, 10 + (80 - line) / 2},
      {HAlign::kLeft, VAlign::kBottom, 20, 90 - line},
  };
  for (const auto& c : cases) {
    const Rect box = inked(drawn("HHHH", area, {.align = c.align, .layout = c.layout}));
    ASSERT_FALSE(box.empty());
    EXPECT_GE(box.left, c.left);
    EXPECT_LE(box.right, c.left + w);
    EXPECT_GE(box.top, c.top);
    EXPECT_LE(box.bottom, c.top + line);
    EXPECT_LE(c.left + w - box.right, 3);  // the ink reaches near the end of its advance
  }
}

// The area is two lines tall and three lines are drawn. Scrolling by one line height puts the
// second line where the first stood. A single line scrolled by its own height is clipped away,
// leaving no ink.
TEST(DrawText, ScrollMovesLinesUpAndClipsToTheArea) {
  const int line = text_engine().metrics(kArial).line_height();
  const Rect area{20, 10, 180, 10 + 2 * line};
  const Rect unscrolled = inked(drawn("H\r\nH\r\nH", area, {}));
  EXPECT_GE(unscrolled.top, area.top);
  EXPECT_LE(unscrolled.bottom, area.bottom);
  const Rect scrolled = inked(drawn("H\r\nH\r\nH", area, {}, line));
  EXPECT_EQ(scrolled.top, unscrolled.top);  // the second line now stands where the first did
  EXPECT_EQ(inked(drawn("H", area, {}, line)).empty(), true);
}

}  // namespace
}  // namespace varnel::ui
