// The font hook of a control: called once for each real change of the font, after the new
// font is in place, and not for a font equal to the old one.
#include "ui/control.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace varnel::ui {
namespace {

// Keeps the font it sees from inside the hook.
class FontWatcher final : public Control {
 public:
  std::vector<Font> seen;

 protected:
  void font_changed() override { seen.push_back(font()); }
};

TEST(ControlFont, HookSeesEachChangeOnce) {
  const Font arial{.family = "Arial", .size = 11};
  const Font bigger{.family = "Arial", .size = 20};
  const Font red_arial{.family = "Arial", .size = 11, .color = Color{255, 0, 0, 255}};
  struct Case {
    const char* what;
    std::function<void(Control&)> change;
    std::vector<Font> expected;
  };
  const std::vector<Case> cases{
      {"the same font", [&](Control& c) { c.set_font(arial); }, {}},
      {"a new size", [&](Control& c) { c.set_font(bigger); }, {bigger}},
      {"a new colour", [&](Control& c) { c.set_font_color(red_arial.color); }, {red_arial}},
      {"the same colour", [&](Control& c) { c.set_font_color(arial.color); }, {}},
      {"two changes", [&](Control& c) {
         c.set_font(bigger);
         c.set_font(arial);
       },
       {bigger, arial}},
  };
  for (const Case& c : cases) {
    FontWatcher watcher;
    watcher.set_font(arial);
    watcher.seen.clear();
    c.change(watcher);
    EXPECT_EQ(watcher.seen, c.expected) << c.what;
  }
}

}  // namespace
}  // namespace varnel::ui
