/*
 * Maps a button set to its buttons, picks the button Enter presses and gives each button its
 * caption.
 */
#include "ui/message_box.h"

namespace varnel::ui {

std::vector<MessageResult> buttons_of(MessageButtons buttons) {
  using enum MessageResult;
  switch (buttons) {
    case MessageButtons::kOk:
      return {kOk};
    case MessageButtons::kOkCancel:
      return {kOk, kCancel};
    case MessageButtons::kAbortRetryIgnore:
      return {kAbort, kRetry, kIgnore};
    case MessageButtons::kYesNoCancel:
      return {kYes, kNo, kCancel};
    case MessageButtons::kYesNo:
      return {kYes, kNo};
    case MessageButtons::kRetryCancel:
      return {kRetry, kCancel};
  }
  // Reached only for a value outside the enum's named ones, which falls back to a lone OK button.
  return {kOk};
}

MessageResult default_result(const MessageBoxRequest& request) {
  const std::vector<MessageResult> buttons = buttons_of(request.buttons);
  // buttons_of never returns an empty list, so buttons[0] exists; a negative index, or 2 for
  // kOkCancel, gives the first button.
  if (request.default_button < 0 || static_cast<size_t>(request.default_button) >= buttons.size()) return buttons[0];
  return buttons[static_cast<size_t>(request.default_button)];
}

std::string_view button_caption(MessageResult button) {
  switch (button) {
    case MessageResult::kOk:
      return "OK";
    case MessageResult::kCancel:
      return "Cancel";
    case MessageResult::kAbort:
      return "Abort";
    case MessageResult::kRetry:
      return "Retry";
    case MessageResult::kIgnore:
      return "Ignore";
    case MessageResult::kYes:
      return "Yes";
    case MessageResult::kNo:
      return "No";
    case MessageResult::kNone:
      break;
  }
  // kNone and any unnamed value have no caption.
  return "";
}

}  // namespace varnel::ui
