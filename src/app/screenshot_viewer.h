#pragma once
// TfrmScrinShot: one screenshot at its natural size in a borderless framed window that
// fades in over the main window. The main window keeps two of them and alternates, so that
// moving to another screenshot cross-fades: the new one opens on top, and the old one is
// hidden once the new one is fully opaque. Arrow buttons on the picture (and the left and
// right arrow keys) move through the strip; dragging the window moves it.
#include <array>
#include <functional>
#include <memory>

#include "app/skin.h"
#include "app/window_views.h"
#include "base/result.h"
#include "controls/kest_image_button.h"
#include "controls/skin_picture.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/timers.h"
#include "ui/window.h"

namespace varnel::app {

class TfrmScrinShot;

// What a viewer reaches in its owner: the strip of screenshots and the main window's memory
// of what is shown where.
struct ScreenshotViewerOwner {
  std::function<int()> picture_count;
  std::function<int()> current_index;
  // Makes that screenshot the strip's current one and opens it (the strip's fPicture).
  std::function<void(int index)> choose;
  // The viewer is closing: the same screenshot may be opened again.
  std::function<void()> forget_shown;
  // The viewer was dragged; the next screenshot opens centred on `centre`.
  std::function<void(ui::Point centre)> moved;
  // The viewer became fully opaque: the other viewer (the one with another tag) goes.
  std::function<void(TfrmScrinShot& opaque)> hide_others;
};

// A skin picture stretched over the control's bounds: a piece of the viewer's frame.
class FramePiece final : public ui::Control {
 public:
  controls::SkinPicture picture{true};
  void paint(ui::Canvas& canvas) override { picture.stretch(canvas, client_rect()); }
};

class TfrmScrinShot {
 public:
  // Behind the frame, whose soft shadow blends into it: the dark of the action bar
  // (#0B0D10), so that no light edge shows around the frame.
  static constexpr uint32_t kBackgroundBgr = 0x100D0B;
  static constexpr int kFramePieceCount = 16;
  static constexpr int kFadeStep = 15;
  static constexpr ui::Millis kFadeInterval{1};

  // A hidden, fully transparent viewer dressed from `skin`.
  static base::Result<std::unique_ptr<TfrmScrinShot>> make(ui::Application& application, Skin& skin,
                                                          ScreenshotViewerOwner owner);

  // Gives the viewer `picture`, sizes the window around it and centres it on `centre`.
  void Prepare(const ui::Picture& picture, ui::Point centre);
  // Shows the viewer; FormShow starts the fade-in.
  void Show() { window_->show(); }

  void FormShow();
  void Timer1Timer();
  void btnExitClick();
  void prewClick();
  void nextClick();
  void FormKeyDown(int key);
  void FormMouseDown(const ui::PointerEvent& event);
  // `event.at` is relative to the element the pointer is over (the window or imgScreen).
  void imgBackMouseMove(const ui::PointerEvent& event);
  void imgScreenMouseLeave();
  void FormResize();
  void LayoutFrame();
  void PlaceCloseButton();

  ui::Window& window() { return *window_; }
  // Frame piece n, 1 to 16 (Image1 ... Image16).
  FramePiece& Image(int n) { return frame_.at(static_cast<size_t>(n - 1)); }
  int current_index() const { return current_index_; }
  bool closing() const { return closing_; }
  bool prew_highlighted() const { return prew_lit_; }
  bool next_highlighted() const { return next_lit_; }

  // Tells the two viewers of the main window apart (1 or 3 for the first, 2 for the second).
  int Tag = 0;
  PictureView imgScreen;
  controls::KestImageButton btnExit, prew, next;
  ui::Timer Timer1;

 private:
  TfrmScrinShot(ScreenshotViewerOwner owner, std::unique_ptr<ui::Window> window);
  void dress(Skin& skin);
  void wire();
  void highlight(bool prew_lit, bool next_lit);

  ScreenshotViewerOwner owner_;
  std::unique_ptr<ui::Window> window_;
  std::array<FramePiece, kFramePieceCount> frame_;
  // The arrows' looks at rest and highlighted.
  ui::Picture prew_look_, prew_lit_look_, next_look_, next_lit_look_;
  int current_index_ = 0;
  bool closing_ = false;
  bool dragging_ = false;
  ui::Point drag_origin_{};
  bool prew_lit_ = false;
  bool next_lit_ = false;
};

}  // namespace varnel::app
