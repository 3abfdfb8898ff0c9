#pragma once
// TfrmLanguage: the language picker. A borderless dark window with one row per language
// registered with the manager (in registration order): the flag at the left and the
// language's name beside it. A click on either makes that language current and closes the
// picker. The keyboard does the same: Up and Down move the highlighted row, Enter chooses
// it, Escape closes the picker without a change.
#include <memory>
#include <string>
#include <vector>

#include "app/lang.h"
#include "base/result.h"
#include "controls/skin_picture.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/window.h"

namespace varnel::app {

// A flag, stretched proportionally into the control and centred, drawn by its alpha.
class LanguageFlag : public ui::Control {
 public:
  controls::SkinPicture Picture{true};
  void paint(ui::Canvas& canvas) override;
};

// A language's name, centred both ways in the control.
class LanguageCaption : public ui::Control {
 public:
  const std::string& rCaption() const { return caption_; }
  void wCaption(std::string caption);
  void paint(ui::Canvas& canvas) override;

 private:
  std::string caption_;
};

class TfrmLanguage {
 public:
  static constexpr int kRowHeight = 24;
  static constexpr ui::Rect kFlagInRow = ui::Rect::of_size(2, 0, 28, kRowHeight);
  static constexpr int kCaptionLeft = 32;
  static constexpr uint32_t kBackgroundBgr = 3618615;
  static constexpr uint32_t kCaptionBgr = 16185078;
  static constexpr std::string_view kTitle = "Varnel 3.0";

  struct Entry {
    std::string code;  // the language's LangName when the picker was made
    LanguageFlag flag;
    LanguageCaption caption;
  };

  // A hidden picker of the languages registered with `languages` now, centred on the
  // screen; `languages` must outlive it. A flag the skin does not have stays empty.
  static base::Result<std::unique_ptr<TfrmLanguage>> make(ui::Application& application, TkxLangManager& languages);

  // Shows the picker modally, centred on `owner` when there is one, until a language is
  // chosen or the picker is closed; answers whether a language was chosen. With no
  // language to offer it shows nothing.
  bool ShowModal(ui::Window* owner = nullptr);

  ui::Window& window() { return *window_; }
  const std::vector<std::unique_ptr<Entry>>& entries() const { return entries_; }
  // The highlighted row, -1 while the picker has no rows.
  int selected() const { return selected_; }

 private:
  TfrmLanguage(TkxLangManager& languages, std::unique_ptr<ui::Window> window);
  void add_entry(const TkxLang& language, int row, int caption_width);
  void select(int row);
  void choose(int row);
  void key_down(const ui::KeyEvent& event);

  TkxLangManager& languages_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<ui::Control> highlight_;
  std::vector<std::unique_ptr<Entry>> entries_;
  int selected_ = -1;
};

}  // namespace varnel::app
