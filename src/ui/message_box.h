#pragma once
// Message boxes and balloon hints as the windows use them. Backends show them; the
// headless backend records them and answers message boxes from a script.
#include <string>
#include <string_view>
#include <vector>

#include "ui/geometry.h"

namespace varnel::ui {

enum class MessageIcon { kNone, kError, kWarning, kInformation, kQuestion };

// The button sets of Windows message boxes, in their order there.
enum class MessageButtons { kOk, kOkCancel, kAbortRetryIgnore, kYesNoCancel, kYesNo, kRetryCancel };

// The pressed button, with the values Windows gives them.
enum class MessageResult { kNone = 0, kOk = 1, kCancel = 2, kAbort = 3, kRetry = 4, kIgnore = 5, kYes = 6, kNo = 7 };

struct MessageBoxRequest {
  std::string caption{};
  std::string text{};
  MessageIcon icon = MessageIcon::kNone;
  MessageButtons buttons = MessageButtons::kOk;
  int default_button = 0;   // index into buttons_of(buttons)
  bool task_modal = false;  // no owner window; every window of the program waits
};

// The buttons of a set, left to right.
std::vector<MessageResult> buttons_of(MessageButtons buttons);
// The button that Enter presses: the default one, or the first when the index is out of range.
MessageResult default_result(const MessageBoxRequest& request);
// The caption on a button.
std::string_view button_caption(MessageResult button);

// A hint shown in a balloon near the pointer; `at` is in the window's client coordinates.
struct BalloonHint {
  std::string text{};
  Point at{};
  friend bool operator==(const BalloonHint&, const BalloonHint&) = default;
};

}  // namespace varnel::ui
