#pragma once
// KestPageGraphicControl: pictures in pages. A strip of skinned tabs at the top, one per
// page, and below it the active page's pictures in a grid of LineCount columns, each with
// its caption under it. An outside slider scrolls the grid (GetScrollCount, Scroll).
// Pictures whose id has an entry in DisabledNames are drawn as replaced by another mod.
//
// Tab captions and picture names come from small INI texts, so that the control can re-text
// itself when the language changes: a page's text has a section named by its kind in
// decimal, a picture's text one named by its id, each with one key per language code.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/color.h"
#include "ui/control.h"
#include "ui/picture.h"
#include "ui/timers.h"

namespace varnel::controls {

struct TImageData {
  ui::Rect rect{};  // where it was last laid out, in control coordinates
  ui::Picture picture;
  bool enabled = true;  // false once marked as replaced
  std::string name;     // the caption, in the current language
  std::string hint;     // the "replaced" phrase, or the full name of a shortened caption
  bool faded = false;   // its alpha was reduced once (DisabledAlpha)
  std::string data;     // INI text: section = id, one name per language
  uint32_t id = 0;
};

struct TObjectData {
  ui::Rect tab_rect{};  // where the tab was last drawn
  std::vector<std::unique_ptr<TImageData>> images;
  bool caption_shortened = false;
  std::string config;  // INI text: section = kind, one caption per language
  uint16_t kind = 0;
};

class KestPageGraphicControl : public ui::Control {
 public:
  // How long Scroll lets slider moves gather before the grid is painted again.
  static constexpr ui::Millis kScrollRepaintDelay{20};

  KestPageGraphicControl();

  // --- pages and pictures ---
  int AddPage(const std::string& caption, const std::string& config, uint16_t kind);
  // The caption comes from the text: section = kind, key = the language in lower case,
  // else "en", else "All".
  int AddPage(const std::string& config, uint16_t kind, const std::string& language);
  // Copies the picture. Ignored while there are no pages or the page does not exist.
  void AddImage(const std::string& name, int page, const ui::Picture& picture, bool enabled, const std::string& hint,
                const std::string& data, uint32_t id);
  // Appends a copy of the record (its layout state starts afresh).
  void AddImage(const TImageData& record, int page);
  int page_count() const { return static_cast<int>(pages_.size()); }
  // The page's pictures in display order; empty for a page that does not exist.
  int image_count(int page) const;

  const std::vector<std::string>& rTabs() const { return tabs_; }
  // Copies the captions; pages without one show none.
  void wTabs(const std::vector<std::string>& tabs);
  int rActiveTabIndex() const { return active_; }
  // An index outside the pages is ignored.
  void SetActiveTab(int index);
  void SetLanguage(const std::string& language);
  const std::string& language() const { return language_; }

  // Lines "model id=name of the mod that replaced it". Every picture is enabled again;
  // the next paint marks the replaced ones.
  void SetDisabledNames(const std::vector<std::string>& names);
  const std::vector<std::string>& rDisabledNames() const { return disabled_names_; }

  // A bitmap owned by the control, valid until its next use: the picture alone (raw) or
  // drawn over PictureBackDisable when replaced, else over PictureBack. Empty for an index
  // outside the lists.
  const ui::Picture& GetPreparedPicture(int index, int page, bool raw);
  const ui::Picture& DrawMainPicture(const ui::Picture& picture, bool normal);
  // The picture of that record on the active page (nullptr outside the list).
  const ui::Picture* FGetPicture(int index) const;
  const TImageData* fImageDataList(int page, int index) const;
  const TObjectData* page_data(int page) const;

  // The scroll range in pixels for the outside slider.
  int GetScrollCount() const;
  // Moves the active page's grid up by `position` pixels (on a page with pictures).
  void Scroll(int position);
  int scroll_offset() const { return offset_; }

  // Raises OnImageClick when assigned.
  void ImageClick(const std::string& name, const std::string& data, int index, const std::string& tab_name,
                  uint32_t& id);
  // Raises OnSelect when assigned: the host's way to report a selection.
  void Select(const std::string& name, int index, const std::string& tab_name);
  // The "replaced" hint of the current language for the mod `name` ("" for "").
  std::string GenerateLangPhrase(const std::string& name) const;
  // Compares names by character codes with ASCII letters upper-cased: <0, 0 or >0.
  static int _SortByName(const TImageData& a, const TImageData& b);

  // --- skins and layout ---
  void wTabSkin(const ui::Picture& picture);
  void wTabSkinMouse(const ui::Picture& picture) { assign(tab_skin_mouse_, picture); }
  void wActiveTabSkin(const ui::Picture& picture) { assign(active_tab_skin_, picture); }
  void wBackgroundImage(const ui::Picture& picture) { assign(background_, picture); }
  void wPictureBack(const ui::Picture& picture) { assign(picture_back_, picture); }
  void wPictureBackDisable(const ui::Picture& picture) { assign(picture_back_disable_, picture); }
  void wPictureLabel(const ui::Picture& picture) { assign(picture_label_, picture); }

  int TabsTop = 0;
  int TabBufferHeight = 0;
  ui::Color TabTransparentColor{};
  int MaxWidthTab = 0;
  int MaxTabsWidth = 0;
  ui::Font FontLabels{};
  ui::Color FontColorDisableImages{};
  std::string LabelDisableText;
  ui::Font LabelFontDisable{};
  int LabelDisableDeltaWidth = 0;
  int LabelDisableDeltaTop = 0;
  bool DisabledAlpha = false;
  // Percent of opacity a replaced picture loses when faded; above 100 acts as 100.
  int DisableAlphaValue = 0;
  // The phrase table, INI lines: sections by language code; key 0 the "replaced" hint
  // with the placeholder "<model>", key 1 the word written on a replaced picture.
  std::vector<std::string> Langs;
  ui::Color TransparentColor{};
  bool Transparent = true;  // kept for the host: the tab band is always drawn from BackgroundImage

  // Negative values are stored as 0.
  int rLeftFirstImageMargin() const { return left_first_margin_; }
  void wLeftFirstImageMargin(int value) { store_margin(left_first_margin_, value); }
  int rTopFirstImageMargin() const { return top_first_margin_; }
  void wTopFirstImageMargin(int value) { store_margin(top_first_margin_, value); }
  int rImageMargin() const { return image_margin_; }
  void wImageMargin(int value) { store_margin(image_margin_, value); }
  int rTopImageMargin() const { return top_image_margin_; }
  void wTopImageMargin(int value) { store_margin(top_image_margin_, value); }
  // At least 1.
  int rLineCount() const { return line_count_; }
  void wLineCount(int value);

  // --- events ---
  std::function<void(KestPageGraphicControl& sender, const std::string& caption, int index)> OnTabClick;
  std::function<void(KestPageGraphicControl& sender, const std::string& name, int index, const std::string& tab_name)>
      OnSelect;
  std::function<void(KestPageGraphicControl& sender, const std::string& name, const std::string& data, int index,
                     const std::string& tab_name, uint32_t& id)>
      OnImageClick;

  // A caption cut to `width` in the font: while it is wider and longer than 4 characters,
  // its last character goes and its last three become "..."; `cut` says whether it was.
  std::string shortened(const ui::Font& font, const std::string& text, int width, bool& cut) const;

  // --- run-time state ---
  int middle_width() const { return middle_width_; }
  int hovered_tab() const { return hovered_tab_; }
  int hovered_picture() const { return hovered_picture_; }
  int laid_out_count() const { return laid_out_; }

  void paint(ui::Canvas& canvas) override;
  bool on_pointer_down(const ui::PointerEvent& event) override;
  bool on_pointer_up(const ui::PointerEvent& event) override;
  bool on_pointer_move(const ui::PointerEvent& event) override;
  bool on_pointer_leave() override;
  void on_click() override;

 protected:
  void resized() override { compute_middle_width(); }

 private:
  TObjectData* active_page();
  const TObjectData* active_page() const;
  void assign(ui::Picture& slot, const ui::Picture& picture);
  // Negative margins are stored as 0.
  void store_margin(int& slot, int value);
  void compute_middle_width();
  void paint_pictures(ui::Canvas& canvas);
  void paint_picture(ui::Canvas& canvas, TImageData& image, int cell_width);
  void paint_tab_band(ui::Canvas& canvas);
  void paint_tab(ui::Canvas& canvas, int index, bool active);
  void mark(TImageData& image) const;
  std::string disabled_name(uint32_t id) const;
  const ui::Picture& prepared(const ui::Picture& picture, const ui::Picture& back);
  void clear_hover_hint();
  void show_hint_at(const std::string& text, ui::Point at);
  void leave_hover();

  std::vector<std::string> tabs_;
  std::vector<std::unique_ptr<TObjectData>> pages_;
  int active_ = 0;
  std::string language_;
  std::vector<std::string> disabled_names_;

  ui::Picture tab_skin_;
  ui::Picture tab_skin_mouse_;
  ui::Picture active_tab_skin_;
  ui::Picture background_;
  ui::Picture picture_back_;
  ui::Picture picture_back_disable_;
  ui::Picture picture_label_;
  ui::Picture prepared_;

  int left_first_margin_ = 0;
  int top_first_margin_ = 0;
  int image_margin_ = 0;
  int top_image_margin_ = 0;
  int line_count_ = 1;

  int hovered_tab_ = -1;
  int hovered_picture_ = -1;
  int hint_tab_ = -1;
  int offset_ = 0;
  int middle_width_ = 0;
  std::optional<int> first_row_top_;
  int row_height_ = 0;
  int laid_out_ = 0;
  ui::Point release_point_{};
  ui::Timer scroll_repaint_;
};

}  // namespace varnel::controls
