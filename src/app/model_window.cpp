/*
 * Builds a frameless, centred window whose magenta background is cut out, holding a paged
 * catalogue, a slider that scrolls it, a close button and seven drag areas. make creates the
 * window, lay_out places and configures each control, and wire hooks their events. Skin pictures
 * come only from dress, which ShowModal and Show call before showing but which acts once. The
 * slider's range follows the catalogue's scroll count, the slider drives the catalogue and the
 * wheel drives the slider; a selection or the close button hides the window.
 */
#include "app/model_window.h"

#include "ui/color.h"
#include "ui/events.h"

namespace varnel::app {

namespace {

// The wheel: deltas above this move the page by themselves; a notch moves it by a quarter.
constexpr int kLargeWheelDelta = 480;
constexpr int kWheelDivisor = 4;

// Client-area rectangles; the shadow is a strip 8 high starting at y 735, so it lies along the
// bottom edge of the 743-high window.
constexpr ui::Rect kCatalogue = ui::Rect::of_size(0, 0, 792, 736);
constexpr ui::Rect kSlider = ui::Rect::of_size(616, 217, 16, 506);
constexpr ui::Rect kShadow = ui::Rect::of_size(0, 735, 656, 8);
constexpr ui::Rect kCloseButton = ui::Rect::of_size(607, 162, 34, 32);
// Entries in order Image4 to Image10, picked by n - kFirstDragArea, so the array must hold exactly
// kLastDragArea - kFirstDragArea + 1 rectangles or at() throws.
constexpr std::array<ui::Rect, 7> kDragAreas = {
    ui::Rect::of_size(425, 1, 368, 150), ui::Rect::of_size(646, 52, 147, 691), ui::Rect::of_size(0, 145, 793, 7),
    ui::Rect::of_size(568, 151, 38, 584), ui::Rect::of_size(604, 195, 10, 542), ui::Rect::of_size(629, 249, 18, 488),
    ui::Rect::of_size(615, 194, 32, 23),
};
// The slider's range before the window is first shown.
constexpr int kInitialSliderMax = 100;

ui::Font tahoma(int size, ui::Color color) {
  return ui::Font{.family = "Tahoma", .size = size, .bold = true, .color = color};
}

}  // namespace

// Built on the first call as a function-local static and returned by reference; each bracketed
// language tag is followed by its numbered phrases, with <model> left in the text.
const std::vector<std::string>& TfrmRPM::catalogue_phrases() {
  static const std::vector<std::string> phrases = {
      "[ru]", "0=Модель заменена на <model>",          "1=Заменено",
      "[en]", "0=Model is replaced by <model>",        "1=Replaced",
      "[de]", "0=Das Modell wird durch <model> ersetzt", "1=Ersetzt",
  };
  return phrases;
}

TfrmRPM::TfrmRPM(std::unique_ptr<ui::Window> window) : window_(std::move(window)) {}

base::Result<std::unique_ptr<TfrmRPM>> TfrmRPM::make(ui::Application& application) {
  base::Result<std::unique_ptr<ui::Window>> window = application.create_window(
      ui::WindowOptions{.title = "Varnel",
                        .bounds = ui::Rect::of_size(0, 0, kWidth, kHeight),
                        .borderless = true,
                        .centered = true,
                        .transparent_color = kTransparentColor});
  if (!window) return window.error();
  // Plain new because the constructor is private; the form lives on the heap, so the this pointers
  // captured in wire stay valid however the returned pointer is moved.
  std::unique_ptr<TfrmRPM> form(new TfrmRPM(std::move(*window)));
  form->lay_out();
  form->wire();
  return form;
}

void TfrmRPM::lay_out() {
  window_->set_background(kTransparentColor);
  window_->client().set_font(ui::Font{.family = "Tahoma", .size = 11});
  ui::Control& client = window_->client();

  controls::KestPageGraphicControl& catalogue = KestPageGraphicControl1;
  catalogue.set_bounds(kCatalogue);
  catalogue.TabsTop = 110;
  catalogue.TabBufferHeight = 20;
  catalogue.TabTransparentColor = ui::color_from_bgr(16712191);
  catalogue.MaxTabsWidth = 40;
  catalogue.MaxWidthTab = 65;
  catalogue.wLeftFirstImageMargin(60);
  catalogue.wTopFirstImageMargin(29);
  catalogue.wImageMargin(60);
  catalogue.wTopImageMargin(90);
  catalogue.wLineCount(3);
  catalogue.LabelDisableText = "Заменено";
  catalogue.LabelDisableDeltaWidth = -7;
  catalogue.LabelDisableDeltaTop = 80;
  catalogue.LabelFontDisable = tahoma(11, ui::color_from_bgr(0x000000));
  catalogue.FontLabels = tahoma(11, ui::color_from_bgr(0xFFFFFF));
  catalogue.FontColorDisableImages = ui::color_from_bgr(11921371);
  catalogue.set_font(tahoma(12, ui::color_from_bgr(0x000000)));
  catalogue.Transparent = true;
  catalogue.TransparentColor = kTransparentColor;
  catalogue.Langs = catalogue_phrases();
  client.add(catalogue);

  KestSlider1.set_bounds(kSlider);
  KestSlider1.set_cursor(ui::Cursor::kHand);
  KestSlider1.Max = kInitialSliderMax;
  client.add(KestSlider1);

  Image3.set_bounds(kShadow);
  Image3.set_enabled(false);
  client.add(Image3);

  KestImageButton1.SkinEnable = true;
  KestImageButton1.set_bounds(kCloseButton);
  KestImageButton1.set_cursor(ui::Cursor::kHand);
  client.add(KestImageButton1);

  for (int n = kFirstDragArea; n <= kLastDragArea; ++n) {
    ui::Control& area = Image(n);
    area.set_bounds(kDragAreas.at(static_cast<size_t>(n - kFirstDragArea)));
    area.set_cursor(ui::Cursor::kSizeAll);
    client.add(area);
  }
}

void TfrmRPM::dress() {
  // The flag makes every later Show or ShowModal skip the skin lookups, so pictures are decoded
  // only once.
  if (dressed_) return;
  dressed_ = true;
  Skin skin;
  controls::KestPageGraphicControl& catalogue = KestPageGraphicControl1;
  catalogue.wBackgroundImage(skin["model_window_background"]);
  catalogue.wTabSkin(skin["model_tab"]);
  catalogue.wTabSkinMouse(skin["model_tab_hover"]);
  catalogue.wActiveTabSkin(skin["model_tab_active"]);
  catalogue.wPictureBack(skin["model_card"]);
  catalogue.wPictureBackDisable(skin["model_card_replaced"]);
  catalogue.wPictureLabel(skin["model_replaced_band"]);
  KestSlider1.wSliderButton(skin["model_slider_thumb"]);
  KestSlider1.wSliderImage(skin["model_slider_track"]);
  Image3.picture = skin["model_window_shadow"];
  KestImageButton1.wSkinImage(skin["close"]);
}

void TfrmRPM::wire() {
  window_->on_show = [this](ui::Window&) { FormShow(); };
  window_->client().handlers.wheel = [this](ui::Control&, const ui::WheelEvent& event) { FormMouseWheel(event.delta); };
  KestSlider1.OnScroll = [this](controls::KestSlider&, int& position) { KestSlider1Scroll(position); };
  KestPageGraphicControl1.OnTabClick = [this](controls::KestPageGraphicControl&, const std::string&, int) {
    KestPageGraphicControl1TabClick();
  };
  KestPageGraphicControl1.OnSelect = [this](controls::KestPageGraphicControl&, const std::string&, int,
                                            const std::string&) { KestPageGraphicControl1Select(); };
  KestImageButton1.handlers.click = [this](ui::Control&) { KestImageButton1Click(); };
  for (int n = kFirstDragArea; n <= kLastDragArea; ++n) {
    ui::Control& area = Image(n);
    // All seven areas share one drag state: a press on any of them starts the drag, and a move or
    // release over any of them continues or ends it.
    area.handlers.pointer_down = [this](ui::Control&, const ui::PointerEvent& event) { Image5MouseDown(event); };
    area.handlers.pointer_move = [this](ui::Control&, const ui::PointerEvent& event) { Image4MouseMove(event); };
    area.handlers.pointer_up = [this](ui::Control&, const ui::PointerEvent&) { dragging_ = false; };
  }
}

void TfrmRPM::ShowModal(ui::Window* owner) {
  if (owner) {
    const ui::Rect around = owner->bounds();
    // Integer centring: an owner at 0,0 sized 1024 by 768 puts the window at 107,12, since (1024 -
    // 809) / 2 = 107 and (768 - 743) / 2 = 12.
    window_->move_to(
        ui::Point{around.left + (around.width() - kWidth) / 2, around.top + (around.height() - kHeight) / 2});
  }
  dress();
  window_->application().show_modal(*window_);
  // Cleared once the modal show returns, so a press whose release never arrived does not carry
  // into the next show.
  dragging_ = false;
}

void TfrmRPM::Show() {
  dress();
  window_->show();
}

void TfrmRPM::FormShow() { KestSlider1.Max = KestPageGraphicControl1.GetScrollCount(); }

void TfrmRPM::FormMouseWheel(int delta) {
  int position = KestSlider1.rPosition();
  // Beyond 480 either way the slider moves by the full delta, from one notch up to 480 by a
  // quarter, and below a notch not at all; positive deltas lower the position, so 600 takes 600
  // off it, and 240, if it reaches a notch, takes 60.
  if (delta > kLargeWheelDelta || delta < -kLargeWheelDelta) {
    position -= delta;
  } else if (delta >= ui::kWheelNotch || delta <= -ui::kWheelNotch) {
    position -= delta / kWheelDivisor;
  } else {
    return;
  }
  KestSlider1.wPosition(position);
}

void TfrmRPM::KestSlider1Scroll(int position) { KestPageGraphicControl1.Scroll(position); }

void TfrmRPM::KestPageGraphicControl1TabClick() {
  // Each tab restarts at the top, and the range is fetched again because the new page can scroll a
  // different amount.
  KestSlider1.wPosition(0);
  KestSlider1.Max = KestPageGraphicControl1.GetScrollCount();
}

void TfrmRPM::KestPageGraphicControl1Select() { window_->hide(); }

void TfrmRPM::KestImageButton1Click() { window_->hide(); }

void TfrmRPM::Image5MouseDown(const ui::PointerEvent& event) {
  if (event.button != ui::MouseButton::kLeft) return;
  dragging_ = true;
  drag_origin_ = event.at;
}

void TfrmRPM::Image4MouseMove(const ui::PointerEvent& event) {
  if (!dragging_) return;
  const ui::Rect bounds = window_->bounds();
  // event.at is measured in the area, which moves with the window, so the window shifts by the
  // pointer's offset from the press point: origin 10,10 and a move at 15,12 shift it 5 right and 2
  // down, and the pointer is then again at 10,10 in the area.
  window_->move_to(ui::Point{bounds.left + event.at.x - drag_origin_.x, bounds.top + event.at.y - drag_origin_.y});
}

}  // namespace varnel::app
