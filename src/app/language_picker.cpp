/*
 * Builds the borderless language picker. make measures every registered language's label to size
 * the window, then adds one row per language with a flag and a centred caption; hovering a row
 * highlights it and a click chooses it. ShowModal centres the window over its owner, highlights
 * the current language and runs the window modally. Choosing calls ChangeLanguage and ends the
 * dialog with kChosen, while Escape or a language that has left the manager hides the window.
 */
#include "app/language_picker.h"

#include <algorithm>

#include "assets_embed/skin_assets.h"
#include "ui/color.h"
#include "ui/text.h"
#include "ui/text_layout.h"

namespace varnel::app {

namespace {

const ui::Font kCaptionFont{"Arial", 12, false, false, false, ui::color_from_bgr(TfrmLanguage::kCaptionBgr)};
// Room beside the widest name, so that the centred names do not touch the edges.
constexpr int kCaptionMargin = 12;
constexpr int kMinCaptionWidth = 64;
// The row the keyboard would choose; a shade lighter than the background.
constexpr ui::Color kHighlight{74, 74, 74, 255};
// The modal result that marks a chosen language; ShowModal compares against it.
constexpr int kChosen = 1;

class RowHighlight final : public ui::Control {
 public:
  void paint(ui::Canvas& canvas) override { canvas.fill(client_rect(), kHighlight); }
};

}  // namespace

void LanguageFlag::paint(ui::Canvas& canvas) {
  // An empty picture draws nothing, which also keeps the divisions below from using a zero size.
  if (Picture.empty()) return;
  int w = width();
  int h = height();
  // Fits the picture inside the control and keeps its aspect. A 32×20 control and a 64×32 picture
  // give 1024, not above 1280, so the height becomes 32·32/64 = 16 and the picture is drawn 32×16
  // at (0, 2).
  if (w * Picture.height() > h * Picture.width()) {
    w = h * Picture.width() / Picture.height();
  } else {
    h = w * Picture.height() / Picture.width();
  }
  Picture.stretch(canvas, ui::Rect::of_size((width() - w) / 2, (height() - h) / 2, w, h));
}

void LanguageCaption::wCaption(std::string caption) {
  caption_ = std::move(caption);
  // Repaints with the new text.
  invalidate();
}

void LanguageCaption::paint(ui::Canvas& canvas) {
  ui::TextEngine* engine = text_engine();
  // Without a text engine the caption draws nothing.
  if (!engine) return;
  ui::TextFormat format;
  format.align = ui::HAlign::kCenter;
  format.layout = ui::VAlign::kCenter;
  ui::draw_text(canvas, *engine, font(), caption_, client_rect(), format);
}

base::Result<std::unique_ptr<TfrmLanguage>> TfrmLanguage::make(ui::Application& application,
                                                              TkxLangManager& languages) {
  const std::vector<TkxLangManager::Registered>& registered = languages.rLanguages();
  int caption_width = kMinCaptionWidth;
  for (const TkxLangManager::Registered& language : registered) {
    const int label_width = application.text().width(kCaptionFont, language.language->LangLabel);
    // The width is the widest label plus a margin on both sides, never below kMinCaptionWidth: a
    // 70-pixel label gives 94.
    caption_width = std::max(caption_width, label_width + 2 * kCaptionMargin);
  }
  const int rows = static_cast<int>(registered.size());
  // A window needs some height; one with no rows is never shown.
  base::Result<std::unique_ptr<ui::Window>> window = application.create_window(ui::WindowOptions{
      .bounds = ui::Rect::of_size(0, 0, kCaptionLeft + caption_width, std::max(rows, 1) * kRowHeight),
      .borderless = true,
      .centered = true});
  // A failed window creation is returned as the error, and no picker is made.
  if (!window) return window.error();
  std::unique_ptr<TfrmLanguage> picker(new TfrmLanguage(languages, std::move(*window)));
  for (int row = 0; row < rows; ++row) {
    // Rows follow registration order, as rLanguages lists them.
    picker->add_entry(*registered[static_cast<size_t>(row)].language, row, caption_width);
  }
  return picker;
}

TfrmLanguage::TfrmLanguage(TkxLangManager& languages, std::unique_ptr<ui::Window> window)
    : languages_(languages), window_(std::move(window)), highlight_(std::make_unique<RowHighlight>()) {
  window_->set_background(ui::color_from_bgr(kBackgroundBgr));
  // The title is set each time the window is shown.
  window_->on_show = [](ui::Window& shown) { shown.set_title(kTitle); };
  window_->client().handlers.key_down = [this](ui::Control&, const ui::KeyEvent& event) { key_down(event); };
  // The highlight starts hidden and appears with the first select.
  highlight_->set_visible(false);
  window_->client().add(*highlight_);
}

void TfrmLanguage::add_entry(const TkxLang& language, int row, int caption_width) {
  auto entry = std::make_unique<Entry>();
  entry->code = language.LangName;
  const int top = row * kRowHeight;
  entry->flag.set_bounds(kFlagInRow.moved(0, top));
  // A flag picture that cannot be loaded leaves the flag empty; the row still shows its caption.
  if (base::Result<ui::Picture> flag = assets::skin_picture(language.LangImage)) entry->flag.Picture.assign(*flag);
  entry->caption.set_bounds(ui::Rect::of_size(kCaptionLeft, top, caption_width, kRowHeight));
  entry->caption.set_font(kCaptionFont);
  entry->caption.wCaption(language.LangLabel);
  for (ui::Control* control : {static_cast<ui::Control*>(&entry->flag), static_cast<ui::Control*>(&entry->caption)}) {
    control->set_cursor(ui::Cursor::kHand);
    // Hovering only moves the highlight; a click changes the language.
    control->handlers.pointer_enter = [this, row](ui::Control&) { select(row); };
    control->handlers.click = [this, row](ui::Control&) { choose(row); };
    window_->client().add(*control);
  }
  entries_.push_back(std::move(entry));
}

bool TfrmLanguage::ShowModal(ui::Window* owner) {
  // A picker with no rows is never shown and reports no choice.
  if (entries_.empty()) return false;
  if (owner) {
    const ui::Rect around = owner->bounds();
    const ui::Rect own = window_->bounds();
    window_->move_to(ui::Point{around.left + (around.width() - own.width()) / 2,
                               around.top + (around.height() - own.height()) / 2});
  }
  // The highlight starts on the current language's row. It starts on the first row when no
  // language is current or the current one is not among the rows.
  int current = 0;
  for (size_t row = 0; row < entries_.size(); ++row) {
    const TkxLang* language = languages_.Find(entries_[row]->code);
    if (language && language == languages_.rCurrent()) current = static_cast<int>(row);
  }
  select(current);
  // True only when show_modal returns kChosen, which only choose sets, after a successful change.
  return window_->application().show_modal(*window_) == kChosen;
}

void TfrmLanguage::select(int row) {
  selected_ = row;
  // The bar spans the client's full width over the row's height.
  highlight_->set_bounds(ui::Rect::of_size(0, row * kRowHeight, window_->client().width(), kRowHeight));
  highlight_->set_visible(true);
}

void TfrmLanguage::choose(int row) {
  if (languages_.ChangeLanguage(entries_[static_cast<size_t>(row)]->code)) {
    window_->set_modal_result(kChosen);
  } else {
    window_->hide();  // the language left the manager since the picker was made
  }
}

void TfrmLanguage::key_down(const ui::KeyEvent& event) {
  const int last = static_cast<int>(entries_.size()) - 1;
  switch (event.key) {
    case ui::key::kUp:
      // Up and Down stop at the first and last row rather than wrapping.
      select(std::max(selected_ - 1, 0));
      break;
    case ui::key::kDown:
      select(std::min(selected_ + 1, last));
      break;
    case ui::key::kReturn:
      // Return chooses the highlighted row, as a click would.
      if (selected_ >= 0) choose(selected_);
      break;
    case ui::key::kEscape:
      // Escape closes the picker without changing the language.
      window_->hide();
      break;
    default:
      break;
  }
}

}  // namespace varnel::app
