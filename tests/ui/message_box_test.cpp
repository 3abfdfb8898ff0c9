// Message boxes: button sets, defaults, and the headless script.
#include "ui/message_box.h"

#include <gtest/gtest.h>

#include <vector>

#include "ui/window.h"
#include "ui_fixtures.h"

namespace varnel::ui {
namespace {

using enum MessageResult;

TEST(MessageBox, ButtonSetsAndTheirDefaults) {
  // shown is the buttons' order on screen, and enter is what default_button picks from it. An
  // index of 5 or -1 falls back to the first button.
  const struct {
    MessageButtons buttons;
    int default_button;
    std::vector<MessageResult> shown;
    MessageResult enter;
  } cases[] = {
      {MessageButtons::kOk, 0, {kOk}, kOk},
      {MessageButtons::kOkCancel, 1, {kOk, kCancel}, kCancel},
      {MessageButtons::kAbortRetryIgnore, 2, {kAbort, kRetry, kIgnore}, kIgnore},
      {MessageButtons::kYesNoCancel, 0, {kYes, kNo, kCancel}, kYes},
      {MessageButtons::kYesNo, 1, {kYes, kNo}, kNo},
      {MessageButtons::kRetryCancel, 0, {kRetry, kCancel}, kRetry},
      {MessageButtons::kYesNo, 5, {kYes, kNo}, kYes},  // out of range: the first
      {MessageButtons::kRetryCancel, -1, {kRetry, kCancel}, kRetry},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buttons_of(c.buttons), c.shown);
    // The designated initializer leaves every other request field at its default, so only buttons
    // and default_button decide the result.
    EXPECT_EQ(default_result(MessageBoxRequest{.buttons = c.buttons, .default_button = c.default_button}), c.enter);
  }
  EXPECT_EQ(button_caption(kRetry), "Retry");
}

TEST(MessageBox, HeadlessAnswersFromTheScriptThenWithTheDefault) {
  testing::HeadlessApp h;
  auto window = h.app->create_window({"main", Rect::of_size(0, 0, 100, 100)}).value();
  // The headless backend answers boxes from this queue in order, one answer per box, whatever
  // buttons the box shows.
  h.backend->answer_message_boxes({kRetry, kCancel});
  const MessageBoxRequest download_failed{.caption = "Error!",
                                          .text = "To install the toolbar active Internet connection is required...",
                                          .icon = MessageIcon::kError,
                                          .buttons = MessageButtons::kRetryCancel};
  const MessageBoxRequest game_running{.text = "Attention! To install the modification You should finish the game!",
                                       .icon = MessageIcon::kError,
                                       .task_modal = true};
  EXPECT_EQ(h.app->message_box(download_failed), kRetry);
  // Passing an owner window still takes the next scripted answer.
  EXPECT_EQ(h.app->message_box(download_failed, window.get()), kCancel);
  EXPECT_EQ(h.app->message_box(download_failed), kRetry);  // script used up: the default button
  // game_running sets no buttons, so the default set answers with kOk once the script is empty.
  EXPECT_EQ(h.app->message_box(game_running), kOk);
  // The backend records every request, including those answered by default, in the order shown.
  const std::vector<MessageBoxRequest>& shown = h.backend->message_boxes();
  ASSERT_EQ(shown.size(), 4u);
  EXPECT_EQ(shown[0].caption, "Error!");
  EXPECT_EQ(shown[0].buttons, MessageButtons::kRetryCancel);
  EXPECT_EQ(shown[3].text, game_running.text);
  EXPECT_EQ(shown[3].icon, MessageIcon::kError);
  EXPECT_TRUE(shown[3].task_modal);
}

}  // namespace
}  // namespace varnel::ui
