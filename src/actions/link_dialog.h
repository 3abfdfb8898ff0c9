#pragma once
// The window side of the notice an archive action shows when the Skin Selector mod is
// missing: an error message with a link in its text and one OK button. The application
// implements it; clicking the link opens its target with the system's default handler.
#include <string>

namespace varnel::actions {

struct LinkDialogText {
  std::string caption;
  std::string text;             // before the link, on the same line
  std::string link_text;
  std::string link_target;      // a web address
  std::string text_after_link;
};

class LinkDialog {
 public:
  virtual ~LinkDialog() = default;
  // Modal; returns when the user closed it.
  virtual void ShowLinkDialog(const LinkDialogText& dialog) = 0;
};

}  // namespace varnel::actions
