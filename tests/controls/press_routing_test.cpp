// Every skinned control keeps a press for itself: the parent, which may drag the window,
// never sees it.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "controls/kest_check_box.h"
#include "controls/kest_check_slider.h"
#include "controls/kest_edit.h"
#include "controls/kest_image_button.h"
#include "controls/kest_label_button.h"
#include "controls/kest_label_color.h"
#include "controls/kest_slider.h"
#include "controls/kest_stech_button.h"
#include "kest_fixtures.h"

namespace varnel::controls {
namespace {

using testing::solid;
using ui::Color;
using ui::Rect;

// One colour serves every skin picture, since the test only counts which handlers fire.
constexpr Color kInk{90, 30, 30, 255};

// name becomes the test's suffix through the naming lambda below, and make builds a fresh control
// for each run.
struct PressCase {
  std::string name;
  std::function<std::unique_ptr<ui::Control>()> make;
};

// Each builder gives its control the pictures or caption it is set up with; the last three
// controls in the list are built bare.
std::unique_ptr<ui::Control> check_box() {
  auto box = std::make_unique<KestCheckBox>();
  box->wSkin(testing::strip_down(12, 12, {kInk, kInk, kInk, kInk}));
  return box;
}

std::unique_ptr<ui::Control> label_button() {
  auto button = std::make_unique<KestLabelButton>();
  button->wLeftSkinButton(solid(10, 14, kInk));
  button->wRightSkinButton(solid(10, 14, kInk));
  button->wCaptionList({"automatic", "manual"});
  return button;
}

std::unique_ptr<ui::Control> label_color() {
  auto label = std::make_unique<KestLabelColor>();
  label->wCaption("link");
  return label;
}

std::unique_ptr<ui::Control> slider() {
  auto slider = std::make_unique<KestSlider>();
  slider->wSliderImage(solid(3, 1, kInk));
  slider->wSliderButton(solid(16, 22, kInk));
  return slider;
}

std::unique_ptr<ui::Control> stech_button() {
  auto button = std::make_unique<KestStechButton>();
  button->wLeftPartButton(solid(4, 20, kInk));
  button->wCenterPartButton(solid(4, 20, kInk));
  return button;
}

class PressRoutingTest : public ::testing::TestWithParam<PressCase> {};

TEST_P(PressRoutingTest, a_press_stays_with_the_control) {
  testing::Stage stage;
  std::unique_ptr<ui::Control> control = GetParam().make();
  // A control still zero wide after building gets 30, so the press two pixels inside always lands
  // on it; the height is always 30.
  control->set_bounds(Rect::of_size(20, 20, control->width() ? control->width() : 30, 30));
  stage.add(*control);
  // The control is placed and settled before the handlers go on the window's client area, so the
  // counts cover only the click.
  stage.settle();
  int parent_presses = 0, parent_releases = 0;
  stage.window->client().handlers.pointer_down = [&](ui::Control&, const ui::PointerEvent&) { ++parent_presses; };
  stage.window->client().handlers.pointer_up = [&](ui::Control&, const ui::PointerEvent&) { ++parent_releases; };
  const ui::Point inside{control->left() + 2, control->top() + 2};
  stage.click(inside);
  // Neither the press nor the release reaches the parent's handlers.
  EXPECT_EQ(parent_presses, 0);
  EXPECT_EQ(parent_releases, 0);
}

// Eight controls are run. gtest requires test names made only of letters, digits and underscores,
// which is why the names use underscores.
INSTANTIATE_TEST_SUITE_P(Controls, PressRoutingTest,
                         ::testing::Values(PressCase{"check_box", check_box}, PressCase{"label_button", label_button},
                                           PressCase{"label_color", label_color}, PressCase{"slider", slider},
                                           PressCase{"stech_button", stech_button},
                                           PressCase{"image_button", std::make_unique<KestImageButton>},
                                           PressCase{"check_slider", std::make_unique<KestCheckSlider>},
                                           PressCase{"edit", std::make_unique<KestEdit>}),
                         [](const ::testing::TestParamInfo<PressCase>& info) { return info.param.name; });

}  // namespace
}  // namespace varnel::controls
