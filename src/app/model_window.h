#pragma once
// TfrmRPM: the replacement-model window, in which the player picks the game model the mod
// replaces. A frameless window cut to its painting: whatever is painted in the magenta of
// its background is no part of it, so the catalogue's background picture (the panel and a
// splash of stripes) gives it its outline. It holds the paged catalogue that the
// replacement-model record fills, the slider that scrolls the catalogue's page, a close
// button and invisible areas by which it is dragged.
//
// The window returns nothing: the record takes the click on a model (it updates the main
// window and the mod data store) and raises the catalogue's OnSelect, on which the window
// closes. A selection the record refuses raises nothing, and the window stays.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "app/skin.h"
#include "app/window_views.h"
#include "base/result.h"
#include "controls/kest_image_button.h"
#include "controls/kest_page_graphic_control.h"
#include "controls/kest_slider.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/window.h"

namespace varnel::app {

class TfrmRPM {
 public:
  static constexpr int kWidth = 809;
  static constexpr int kHeight = 743;
  // clFuchsia: the background, and the colour that is cut out of the window.
  static constexpr ui::Color kTransparentColor{255, 0, 255, 255};
  // The catalogue's cell: its picture backs are this size, and so is every model shown.
  static constexpr int kCellWidth = 128;
  static constexpr int kCellHeight = 115;
  static constexpr int kFirstDragArea = 4;
  static constexpr int kLastDragArea = 10;

  // The catalogue's phrases: 0 the hint of a replaced model, 1 the word written on it.
  static const std::vector<std::string>& catalogue_phrases();

  // A hidden window laid out, its catalogue still empty. Its skin pictures are decoded
  // when it is first shown: most players never open it.
  static base::Result<std::unique_ptr<TfrmRPM>> make(ui::Application& application);
  TfrmRPM(const TfrmRPM&) = delete;
  TfrmRPM& operator=(const TfrmRPM&) = delete;

  // Centres the window on `owner` (when there is one) and shows it modally until it closes.
  void ShowModal(ui::Window* owner);
  // Shows the window without holding the caller.
  void Show();

  void FormShow();
  // `delta` as the system reports it: 120 per notch, positive away from the user.
  void FormMouseWheel(int delta);
  void KestSlider1Scroll(int position);
  void KestPageGraphicControl1TabClick();
  void KestPageGraphicControl1Select();
  void KestImageButton1Click();
  // On any drag area; `event.at` is relative to that area.
  void Image5MouseDown(const ui::PointerEvent& event);
  void Image4MouseMove(const ui::PointerEvent& event);

  ui::Window& window() { return *window_; }
  // The catalogue as the replacement-model record fills it.
  CatalogueAdapter& catalogue() { return catalogue_; }
  // Drag area n, 4 to 10 (Image4 ... Image10).
  ui::Control& Image(int n) { return drag_areas_.at(static_cast<size_t>(n - kFirstDragArea)); }

  controls::KestPageGraphicControl KestPageGraphicControl1;
  controls::KestSlider KestSlider1;
  PictureView Image3;
  controls::KestImageButton KestImageButton1;

 private:
  explicit TfrmRPM(std::unique_ptr<ui::Window> window);
  void lay_out();
  // The skin's pictures, once, before the window first shows.
  void dress();
  void wire();

  std::unique_ptr<ui::Window> window_;
  CatalogueAdapter catalogue_{KestPageGraphicControl1, kCellWidth, kCellHeight};
  std::array<ui::Control, kLastDragArea - kFirstDragArea + 1> drag_areas_;
  bool dressed_ = false;
  bool dragging_ = false;
  ui::Point drag_origin_{};  // where the left button went down, relative to its drag area
};

}  // namespace varnel::app
