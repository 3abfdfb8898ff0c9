// The main window's screenshot viewers: opening a screenshot chosen in the strip, and
// alternating between the two viewers so that each change cross-fades.
#include "app/main_window.h"
#include "ui/picture_codec.h"

namespace varnel::app {

namespace {

constexpr int kTagA = 1;
constexpr int kTagB = 2;
constexpr int kTagFirst = 3;  // A, opened while no viewer was shown

}  // namespace

// Both viewers share one set of callbacks. hide_others hides every viewer whose Tag differs from
// the given viewer's. If making the second viewer fails, the first is kept.
base::Status TfrmMain::make_screenshot_viewers(Skin& skin) {
  const ScreenshotViewerOwner owner{
      .picture_count = [this] { return SPImageScroll.rImagesCount(); },
      .current_index = [this] { return SPImageScroll.current_index(); },
      .choose = [this](int index) { SPImageScroll.fPicture(index); },
      .forget_shown = [this] { last_shown_screenshot_ = -1; },
      .moved = [this](ui::Point centre) { viewer_centre_ = centre; },
      .hide_others =
          [this](TfrmScrinShot& opaque) {
            for (TfrmScrinShot* viewer : {viewer_a_.get(), viewer_b_.get()}) {
              if (viewer->Tag != opaque.Tag) viewer->window().hide();
            }
          },
  };
  for (std::unique_ptr<TfrmScrinShot>* viewer : {&viewer_a_, &viewer_b_}) {
    base::Result<std::unique_ptr<TfrmScrinShot>> made = TfrmScrinShot::make(application_, skin, owner);
    if (!made) return made.error();
    *viewer = std::move(*made);
  }
  SPImageScroll.OnImageClick = [this](controls::TSPImageScroll&, const ui::Picture& picture, int& index) {
    SPImageScrollImageClick(picture, index);
  };
  return skin.status();
}

// Choosing the screenshot already shown does nothing; forget_shown resets the index to -1 so that
// it can open again.
void TfrmMain::SPImageScrollImageClick(const ui::Picture& picture, int index) {
  if (index == last_shown_screenshot_) return;
  last_shown_screenshot_ = index;
  SPImageScroll.bring_to_front();
  btnUp.bring_to_front();
  btnDwn.bring_to_front();
  TfrmScrinShot* shown = nullptr;
  // The viewer that is not showing takes the new picture, so each change cross-fades. With neither
  // viewer shown, A opens at the main window's centre: a window at (100, 50) sized 1095x601 gives
  // (647, 350).
  if (viewer_a_->window().shown()) {
    viewer_b_->Tag = kTagB;
    shown = viewer_b_.get();
  } else if (viewer_b_->window().shown()) {
    viewer_a_->Tag = kTagA;
    shown = viewer_a_.get();
  } else {
    viewer_a_->Tag = kTagFirst;
    const ui::Rect main = window_->bounds();
    viewer_centre_ = ui::Point{main.left + main.width() / 2, main.top + main.height() / 2};
    shown = viewer_a_.get();
  }
  // The strip's picture stands in for one that no longer decodes (not enough memory).
  base::Result<ui::Picture> whole = index >= 0 && static_cast<size_t>(index) < screenshot_files_.size()
                                        ? ui::decode_picture(*screenshot_files_[static_cast<size_t>(index)])
                                        : base::Result<ui::Picture>(picture);
  // Falls back to the strip's picture when the index lies outside the stored files or the file
  // does not decode.
  shown->Prepare(whole ? *whole : picture, viewer_centre_);
  shown->Show();
}

// Checks for null, so it is harmless before make_screenshot_viewers has made the viewers.
void TfrmMain::hide_screenshot_viewers() {
  for (TfrmScrinShot* viewer : {viewer_a_.get(), viewer_b_.get()}) {
    if (viewer != nullptr && viewer->window().shown()) viewer->window().hide();
  }
}

}  // namespace varnel::app
