#pragma once
// The window side of the notice shown when the Skin Selector mod is missing: a modal
// warning with a link in its text and one "Ok" button, centred on the main window. The
// application implements it; clicking the link opens its target with the system's default
// handler.
#include <string>

namespace varnel::engine {

struct LinkDialogText {
  std::string caption;
  std::string text;  // before the link, on the same line
  std::string link_text;
  std::string link_target;  // a web address
  std::string text_after_link;
};

class LinkDialog {
 public:
  virtual ~LinkDialog() = default;
  // Modal; returns when the user closed it.
  virtual void ShowLinkDialog(const LinkDialogText& dialog) = 0;
};

}  // namespace varnel::engine
