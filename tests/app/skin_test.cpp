// The shared skin: pictures by name with the first missing one reported, the buttons of
// each kind, and frame pictures drawn to another width.
#include "app/skin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ui/blend.h"

namespace varnel::app {
namespace {

// A missing name gives an empty picture rather than an error, and status() records only the first
// miss: after asking for "no_such_picture" and then "another_missing", the message still names
// "no_such_picture". The repeated lookup is compared by address, so a second lookup of
// "path_frame" returns the same stored picture.
TEST(Skin, pictures_come_by_name_and_the_first_missing_one_is_reported) {
  Skin skin;
  const ui::Picture& frame = skin["path_frame"];
  EXPECT_EQ(frame.width(), 640);
  EXPECT_EQ(&skin.picture("path_frame"), &frame) << "decoded once";
  EXPECT_TRUE(skin.status());
  EXPECT_TRUE(skin["no_such_picture"].empty());
  EXPECT_TRUE(skin["another_missing"].empty());
  ASSERT_FALSE(skin.status());
  EXPECT_EQ(skin.status().code(), base::error::kFileNotFound);
  EXPECT_NE(skin.status().error().message.find("no_such_picture"), std::string::npos) << skin.status().error().message;
}

// Counts as a match only when the first picture is non-empty, so two empty results from missing
// names never pass as equal; then width, height and every pixel byte must agree.
bool same(const ui::Picture& a, const ui::Picture& b) {
  return !a.empty() && a.width() == b.width() && a.height() == b.height() && std::ranges::equal(a.bytes(), b.bytes());
}

// One row per button kind: the prefix its picture names start with, its font size, and the ink for
// the normal and hover states.
struct ButtonCase {
  ButtonKind kind;
  std::string pictures;
  int font_size;
  ui::Color ink;
  ui::Color hover_ink;
};

TEST(Skin, buttons_of_each_kind_get_their_pictures_font_and_colours) {
  const ButtonCase cases[] = {
      {ButtonKind::kInstall, "install", 15, ui::color_from_bgr(0x05141B), ui::color_from_bgr(0x000000)},
      {ButtonKind::kExit, "exit", 12, ui::color_from_bgr(0xC0C0C0), ui::color_from_bgr(0xFFFFFF)},
      {ButtonKind::kOpen, "open", 12, ui::color_from_bgr(0xE3DCD8), ui::color_from_bgr(0xFFFFFF)},
      {ButtonKind::kLang, "lang", 11, ui::color_from_bgr(0xC0C0C0), ui::color_from_bgr(0x34B3F8)},
  };
  Skin skin;
  for (const ButtonCase& c : cases) {
    // With hover_as_normal true, the normal left, center and right parts take the "_hover"
    // pictures as well; the hover center and right parts use the "_hover" pictures in both passes.
    for (const bool hover_as_normal : {false, true}) {
      controls::KestStechButton button;
      dress_button(button, skin, c.kind, hover_as_normal);
      const std::string normal = hover_as_normal ? "_hover" : "";
      EXPECT_TRUE(same(button.rLeftPartButton(), skin[c.pictures + "_left" + normal])) << c.pictures;
      EXPECT_TRUE(same(button.rCenterPartButton(), skin[c.pictures + "_center" + normal])) << c.pictures;
      EXPECT_TRUE(same(button.rRightPartButton(), skin[c.pictures + "_right" + normal])) << c.pictures;
      EXPECT_TRUE(same(button.rCenterPartButtonMouse(), skin[c.pictures + "_center_hover"])) << c.pictures;
      EXPECT_TRUE(same(button.rRightPartButtonMouse(), skin[c.pictures + "_right_hover"])) << c.pictures;
      EXPECT_EQ(button.font().size, c.font_size) << c.pictures;
      EXPECT_TRUE(button.font().bold);
      EXPECT_EQ(button.rFontColorNormal(), c.ink) << c.pictures;
      EXPECT_EQ(button.FontColorMouse, c.hover_ink) << c.pictures;
    }
  }
  controls::KestCheckBox box;
  dress_check_box(box, skin);
  EXPECT_TRUE(same(box.rSkin(), skin["check_box"]));
  // Status is still good here, so every name that the dressing and the comparisons above looked up
  // exists in the skin.
  EXPECT_TRUE(skin.status());
}

// A 10 x 2 picture whose column i has red 10 * i, drawn to a width: which columns land where.
std::vector<int> columns_drawn(int width, int end) {
  // Red holds 10 * column and alpha is 255, so red / 10 gives back the source column and any drawn
  // pixel is told apart from an undrawn one.
  ui::Picture frame = ui::make_picture(10, 2).value();
  for (int x = 0; x < 10; ++x) {
    for (int y = 0; y < 2; ++y) ui::store(frame.pixel(x, y), ui::Color{static_cast<uint8_t>(10 * x), 0, 0, 255});
  }
  // The target has one spare column on each side of the drawn rect; the expected -1 at index 0 and
  // at width + 1 shows nothing is drawn outside the rect.
  ui::Picture target = ui::make_picture(width + 2, 2).value();
  ui::Canvas canvas(target);
  draw_frame(canvas, frame, ui::Rect::of_size(1, 0, width, 2), end);
  std::vector<int> columns;
  for (int x = 0; x < width + 2; ++x) {
    const ui::Color c = ui::load(target.pixel(x, 1));
    columns.push_back(c.a == 0 ? -1 : c.r / 10);
  }
  return columns;
}

// At width 6 the two end columns 8 and 9 stay and the start fills the rest as 0 to 3; at width 10
// the frame is copied unchanged; at width 13 the three extra columns repeat column 7, the last one
// before the right end.
TEST(Skin, frames_keep_their_ends_at_any_width) {
  EXPECT_EQ(columns_drawn(6, 2), (std::vector<int>{-1, 0, 1, 2, 3, 8, 9, -1}));
  EXPECT_EQ(columns_drawn(10, 2), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, -1}));
  EXPECT_EQ(columns_drawn(13, 2), (std::vector<int>{-1, 0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 8, 9, -1}));
}

}  // namespace
}  // namespace varnel::app
