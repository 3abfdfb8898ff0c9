/*
 * Reports an installer window's progress on the taskbar. The headless backend's window starts with
 * no progress, and after two calls it holds only the second value and total, with numbers above 32
 * bits carried unchanged.
 */
#include "app/taskbar_progress.h"

#include <gtest/gtest.h>

#include "ui/ui_fixtures.h"

namespace varnel::app {
namespace {

TEST(TaskbarProgress, the_window_shows_the_last_value_of_its_total) {
  ui::testing::HeadlessApp h;
  auto window = h.app->create_window({"Varnel", ui::Rect::of_size(0, 0, 100, 100)}).value();
  const ui::HeadlessWindow& native = *h.backend->window(window->native().id());
  EXPECT_FALSE(native.taskbar_progress());
  SetTaskbarProgress(*window, 40, 250);
  // 5000000000 is larger than 2^32 (4294967296), so keeping it intact needs a 64-bit path from
  // this call through to the window.
  SetTaskbarProgress(*window, 5000000000, 10000000000);  // past 32 bits
  ASSERT_TRUE(native.taskbar_progress());
  EXPECT_EQ(native.taskbar_progress()->value, 5000000000u);
  EXPECT_EQ(native.taskbar_progress()->total, 10000000000u);
}

}  // namespace
}  // namespace varnel::app
