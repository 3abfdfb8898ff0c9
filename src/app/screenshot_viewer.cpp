/*
 * A borderless framed window that shows one screenshot. make creates the window, dresses it with
 * skin pictures and wires its handlers. Prepare gives it a picture, lays out the sixteen frame
 * pieces around it, sizes and centres the window, and places the close and arrow buttons. Showing
 * the window runs FormShow, which starts Timer1. Each tick moves the opacity by kFadeStep, up to
 * opaque (then the owner hides the other viewer) or, after the close button, down to transparent
 * (then the window hides). Arrows and arrow keys go through the owner's choose; dragging moves the
 * window and gives the owner the new centre.
 */
#include "app/screenshot_viewer.h"

#include <algorithm>
#include <string>
#include <tuple>

#include "ui/color.h"
#include "ui/events.h"

namespace varnel::app {

TfrmScrinShot::TfrmScrinShot(ScreenshotViewerOwner owner, std::unique_ptr<ui::Window> window)
    : owner_(std::move(owner)), window_(std::move(window)) {}

base::Result<std::unique_ptr<TfrmScrinShot>> TfrmScrinShot::make(ui::Application& application, Skin& skin,
                                                                ScreenshotViewerOwner owner) {
  // Prepare gives the window its real size.
  base::Result<std::unique_ptr<ui::Window>> window = application.create_window(
      ui::WindowOptions{.title = "Varnel", .bounds = ui::Rect::of_size(0, 0, 100, 100), .borderless = true});
  // A window that cannot be created gives its error and no viewer.
  if (!window) return window.error();
  // The constructor is private, so std::make_unique cannot reach it.
  std::unique_ptr<TfrmScrinShot> viewer(new TfrmScrinShot(std::move(owner), std::move(*window)));
  viewer->dress(skin);
  viewer->wire();
  return viewer;
}

void TfrmScrinShot::dress(Skin& skin) {
  window_->set_background(ui::color_from_bgr(kBackgroundBgr));
  // Opacity 0 keeps the viewer invisible until FormShow fades it in.
  window_->set_opacity(0);
  ui::Control& client = window_->client();
  client.add(imgScreen);
  for (int n = 1; n <= kFramePieceCount; ++n) {
    FramePiece& piece = Image(n);
    // Piece n takes the skin picture "viewer_frame_n".
    piece.picture.assign(skin["viewer_frame_" + std::to_string(n)]);
    piece.set_bounds(ui::Rect::of_size(0, 0, piece.picture.width(), piece.picture.height()));
    // The pieces take no input: pressing or moving over the frame is over the window.
    piece.set_enabled(false);
    client.add(piece);
  }
  btnExit.SkinEnable = true;
  btnExit.wSkinImage(skin["close"]);
  btnExit.set_bounds(ui::Rect::of_size(0, 0, 34, 32));
  client.add(btnExit);
  prew_look_ = skin["viewer_prev"];
  prew_lit_look_ = skin["viewer_prev_hover"];
  next_look_ = skin["viewer_next"];
  next_lit_look_ = skin["viewer_next_hover"];
  // Both arrows are dressed alike: the disabled picture is the look at rest, and the move picture
  // is the look under the pointer. They stay hidden until FormShow decides which have a neighbour.
  for (auto [button, look, lit] : {std::tuple{&prew, &prew_look_, &prew_lit_look_},
                                   std::tuple{&next, &next_look_, &next_lit_look_}}) {
    button->MouseActionsDisable = true;
    button->wBitmapDisable(*look);
    button->wBitmapMove(*lit);
    button->set_bounds(ui::Rect::of_size(0, 0, 100, 89));
    button->set_cursor(ui::Cursor::kHand);
    button->set_visible(false);
    client.add(*button);
  }
}

void TfrmScrinShot::wire() {
  window_->on_show = [this](ui::Window&) { FormShow(); };
  Timer1.set_on_tick([this] { Timer1Timer(); });
  btnExit.handlers.click = [this](ui::Control&) { btnExitClick(); };
  prew.handlers.click = [this](ui::Control&) { prewClick(); };
  next.handlers.click = [this](ui::Control&) { nextClick(); };
  ui::Control& client = window_->client();
  client.handlers.key_down = [this](ui::Control&, const ui::KeyEvent& event) { FormKeyDown(event.key); };
  // Both the window's client and the picture get the pointer handlers, because either one may be
  // under the pointer.
  for (ui::Control* element : {&client, static_cast<ui::Control*>(&imgScreen)}) {
    element->handlers.pointer_down = [this](ui::Control&, const ui::PointerEvent& event) { FormMouseDown(event); };
    element->handlers.pointer_move = [this](ui::Control&, const ui::PointerEvent& event) { imgBackMouseMove(event); };
    element->handlers.pointer_up = [this](ui::Control&, const ui::PointerEvent&) { dragging_ = false; };
  }
  imgScreen.handlers.pointer_leave = [this](ui::Control&) { imgScreenMouseLeave(); };
}

void TfrmScrinShot::Prepare(const ui::Picture& picture, ui::Point centre) {
  imgScreen.picture = picture;
  // The corner pieces keep their own sizes, so the picture's place is known before the layout.
  imgScreen.set_bounds(ui::Rect::of_size(Image(1).width(), Image(4).height(), picture.width(), picture.height()));
  // LayoutFrame reads imgScreen's size, so the picture's bounds must be set first.
  LayoutFrame();
  // For example, an 800×600 picture with 10-pixel side pieces gives a width of 820; centred at x
  // 500, the left edge is 500 − 410 = 90.
  const int width = picture.width() + Image(8).width() + Image(9).width();
  const int height = picture.height() + Image(3).height() + Image(14).height();
  window_->set_bounds(ui::Rect::of_size(centre.x - width / 2, centre.y - height / 2, width, height));
  // The close button and the arrows are placed from imgScreen's bounds, so they come after it.
  PlaceCloseButton();
  FormResize();
  window_->invalidate();
}

void TfrmScrinShot::LayoutFrame() {
  const int w = imgScreen.width();
  const int h = imgScreen.height();
  // Pieces are placed at their picture's size; the edges are then stretched by setting a width or
  // height.
  const auto place = [this](int n, int left, int top) {
    FramePiece& piece = Image(n);
    piece.set_bounds(ui::Rect::of_size(left, top, piece.picture.width(), piece.picture.height()));
  };
  const auto right = [this](int n) { return Image(n).left() + Image(n).width(); };
  const auto bottom = [this](int n) { return Image(n).top() + Image(n).height(); };
  // A picture narrower or lower than the corners leaves the stretched edges empty.
  const int across = std::max(w - Image(2).width() - Image(4).width(), 0);
  // Pieces 1 to 5 form the top row from left to right, with 3 stretched across. Each place reads
  // the bounds of pieces already placed, so this order must be kept.
  place(1, 0, 0);
  place(2, Image(1).width(), 0);
  place(3, Image(1).width() + Image(2).width(), 0);
  Image(3).set_width(across);
  place(4, right(3), 0);
  place(5, right(4), 0);
  place(6, 0, Image(1).height());
  place(7, Image(5).left(), Image(5).height());
  // Piece 8 ends at piece 1's right edge, whatever its own width.
  place(8, Image(1).width() - Image(8).picture.width(), bottom(6));
  // The side edges get the height left after pieces 6 and 10, never less than 0; piece 9 matches
  // piece 8.
  Image(8).set_height(std::max(h - Image(6).height() - Image(10).height(), 0));
  place(9, Image(7).left(), bottom(7));
  Image(9).set_height(Image(8).height());
  place(10, 0, bottom(8));
  place(11, Image(9).left(), bottom(9));
  // Pieces 12 to 16 form the bottom row; piece 14 gets the same width as piece 3.
  place(12, 0, bottom(10));
  place(13, Image(12).width(), Image(12).top());
  place(14, right(13), Image(13).top());
  Image(14).set_width(across);
  place(15, right(14), Image(14).top());
  place(16, right(15), Image(15).top());
}

void TfrmScrinShot::PlaceCloseButton() {
  // With a picture 800 wide and a button 34 wide, the button goes at x 770, 4 pixels below the
  // picture's top.
  btnExit.set_bounds(ui::Rect::of_size(imgScreen.width() - btnExit.width() + 4, imgScreen.top() + 4, btnExit.width(),
                                       btnExit.height()));
}

void TfrmScrinShot::FormResize() {
  // Both arrows are centred on half the picture's height: with a height of 600 and an arrow 89
  // high, y is 300 − 44 = 256. One sits at the picture's left, the other against its width.
  prew.set_bounds(
      ui::Rect::of_size(imgScreen.left(), imgScreen.height() / 2 - prew.height() / 2, prew.width(), prew.height()));
  next.set_bounds(ui::Rect::of_size(imgScreen.width() - next.width(), imgScreen.height() / 2 - next.height() / 2,
                                    next.width(), next.height()));
}

void TfrmScrinShot::FormShow() {
  // A viewer shown while fading out starts a fresh fade-in.
  closing_ = false;
  window_->set_opacity(0);
  Timer1.start(window_->application().timers(), kFadeInterval);
  current_index_ = owner_.current_index();
  prew.set_visible(current_index_ >= 1);
  // Each arrow shows only when there is a screenshot on its side.
  next.set_visible(current_index_ + 1 < owner_.picture_count());
}

void TfrmScrinShot::Timer1Timer() {
  const int opacity = window_->opacity();
  if (!closing_) {
    // Starting from 0, the opacity goes 15, 30, … 240, then 255. At 255 the fade ends, and only
    // then is the other viewer hidden.
    if (opacity < 245) {
      window_->set_opacity(static_cast<uint8_t>(opacity + kFadeStep));
      return;
    }
    window_->set_opacity(255);
    Timer1.stop();
    owner_.hide_others(*this);
    return;
  }
  // Fading out from 255 goes 240, … 15, 0; at 0 the window hides and the timer stops.
  if (opacity > 10) {
    window_->set_opacity(static_cast<uint8_t>(opacity - kFadeStep));
    return;
  }
  window_->set_opacity(0);
  closing_ = false;
  window_->hide();
  Timer1.stop();
}

void TfrmScrinShot::btnExitClick() {
  // The owner forgets this screenshot before the fade-out, so it may be opened again at once.
  owner_.forget_shown();
  closing_ = true;
  Timer1.start(window_->application().timers(), kFadeInterval);
}

void TfrmScrinShot::prewClick() {
  // Ignored while a fade is running, and at the strip's first screenshot.
  if (Timer1.running() || current_index_ - 1 < 0) return;
  --current_index_;
  owner_.choose(current_index_);
}

void TfrmScrinShot::nextClick() {
  // Ignored while a fade is running, and at the strip's last screenshot.
  if (Timer1.running() || current_index_ + 1 >= owner_.picture_count()) return;
  ++current_index_;
  owner_.choose(current_index_);
}

void TfrmScrinShot::FormKeyDown(int key) {
  if (key == ui::key::kLeft) prewClick();
  if (key == ui::key::kRight) nextClick();
}

void TfrmScrinShot::FormMouseDown(const ui::PointerEvent& event) {
  // Only the left button starts a drag. The origin is relative to the element that was pressed.
  if (event.button != ui::MouseButton::kLeft) return;
  dragging_ = true;
  drag_origin_ = event.at;
}

void TfrmScrinShot::imgBackMouseMove(const ui::PointerEvent& event) {
  if (!dragging_) {
    // Without a drag, the arrow on the half under the pointer is lit.
    const bool left_half = event.at.x < imgScreen.width() / 2;
    highlight(left_half, !left_half);
    return;
  }
  const ui::Rect bounds = window_->bounds();
  // The window moves by how far the pointer has moved from where it was pressed.
  const ui::Point to{bounds.left + event.at.x - drag_origin_.x, bounds.top + event.at.y - drag_origin_.y};
  window_->move_to(to);
  // The owner gets the window's new centre, so the next screenshot opens there.
  owner_.moved(ui::Point{to.x + bounds.width() / 2, to.y + bounds.height() / 2});
}

void TfrmScrinShot::imgScreenMouseLeave() { highlight(false, false); }

// The highlighted arrow shows its lit look at rest.
void TfrmScrinShot::highlight(bool prew_lit, bool next_lit) {
  // The rest picture is swapped, and the visibility it had before is restored afterwards.
  const auto show = [](controls::KestImageButton& button, const ui::Picture& look) {
    const bool visible = button.visible();
    button.wBitmapDisable(look);
    button.set_visible(visible);
  };
  // Only an arrow whose state changes gets a new picture.
  if (prew_lit != prew_lit_) show(prew, prew_lit ? prew_lit_look_ : prew_look_);
  if (next_lit != next_lit_) show(next, next_lit ? next_lit_look_ : next_look_);
  prew_lit_ = prew_lit;
  next_lit_ = next_lit;
}

}  // namespace varnel::app
