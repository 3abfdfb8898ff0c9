/*
 * Keeps each picture with its index and the rectangle it is drawn in. fitted() computes that
 * rectangle once, when the picture is added, and from then on it is only shifted. Scroll changes
 * first_ at once; tick() then moves every rectangle step_ pixels per timer tick until one pitch
 * (cell plus gap) is covered, trimming the last tick so it lands exactly. scrolled_ keeps the
 * total shift so that later additions line up. Painting and hit-testing cover entries from first_
 * to visible_end(), which counts whole cells of the height past first_. The width follows the cell
 * and the grid line width.
 */
#include "controls/sp_image_scroll.h"

#include <algorithm>
#include <cmath>

namespace varnel::controls {

TSPImageScroll::TSPImageScroll() {
  timer_.set_on_tick([this] { tick(); });
}

// --- pictures ---

int TSPImageScroll::pitch() const {
  // A gap that swallows the cell would stop the strip from advancing.
  return std::max(cell_ + SpaceImages, 1);
}

// A picture taller than wide fills the inner height and is centred across the cell; otherwise it
// fills the inner width from Margin and is centred on the cell's middle. With cell 100, Margin 5
// and a 200×400 picture in cell 0, the inner side is 90 and the scaled width is 45. Left is 50 -
// 22.5, truncated to 27, and the rect runs from 27,5 to 72,95.
ui::Rect TSPImageScroll::fitted(const ui::Picture& picture, int cell) const {
  const double w = picture.width(), h = picture.height();
  const int inner = std::max(cell_ - 2 * Margin, 1);
  const int cell_top = cell * pitch();
  // A picture with no size gets an empty rectangle at its cell's inner top-left corner.
  if (w <= 0 || h <= 0) return ui::Rect{Margin, cell_top + Margin, Margin, cell_top + Margin};
  if (w < h) {
    const double scale = h / inner;
    const int top = cell_top + Margin;
    const int left = static_cast<int>(std::trunc(cell_ / 2 - (w / scale) * 0.5));
    const int right = static_cast<int>(std::trunc(w / scale + left));
    return ui::Rect{left, top, right, top + inner};
  }
  const double scale = w / inner;
  const int centre = cell_top + cell_ / 2;
  const int top = static_cast<int>(std::trunc(centre - (h / scale) * 0.5));
  const int bottom = static_cast<int>(std::trunc(h / scale + top));
  return ui::Rect{Margin, top, Margin + inner, bottom};
}

void TSPImageScroll::AddPicture(ui::Picture picture) {
  const int index = rImagesCount();
  // A picture added after a scroll stands where the others of its row of cells stand.
  const ui::Rect rect = fitted(picture, index).moved(0, -scrolled_);
  entries_.push_back(Entry{std::move(picture), index, rect});
  if (!locked_) invalidate();
}

void TSPImageScroll::Clear() {
  // Stopping the timer first ends any running animation before the state is reset.
  timer_.stop();
  entries_.clear();
  first_ = 0;
  scrolling_ = false;
  step_ = 0;
  moved_ = 0;
  scrolled_ = 0;
  pressed_ = -1;
  current_ = 0;
  invalidate();
}

void TSPImageScroll::LockUpdate() { locked_ = true; }

void TSPImageScroll::UnlockUpdate() {
  locked_ = false;
  invalidate();
}

ui::Rect TSPImageScroll::image_rect(int index) const {
  if (index < 0 || index >= rImagesCount()) return {};
  return entries_[static_cast<size_t>(index)].rect;
}

const ui::Picture* TSPImageScroll::fPicture(int index) {
  if (index < 0 || index >= rImagesCount()) return nullptr;
  // current_ is set before the handler runs, so the handler already sees the new current_index.
  current_ = index;
  if (OnImageClick) {
    const auto handler = OnImageClick;  // the handler may replace itself
    // The handler gets a copy of the index; a change to it is not read back.
    int reported = index;
    handler(*this, entries_[static_cast<size_t>(index)].picture, reported);
  }
  return &entries_[static_cast<size_t>(index)].picture;
}

// --- properties ---

void TSPImageScroll::wMaxImageHeight(int value) {
  // The control's width follows through fit_width. Pictures already added keep the rectangles
  // fitted at the old size.
  cell_ = std::max(value, kMinImageHeight);
  fit_width();
  invalidate();
}

void TSPImageScroll::wScrollSpeed(int value) { scroll_speed_ = std::clamp(value, kMinScrollSpeed, kMaxScrollSpeed); }

void TSPImageScroll::wShowGrid(bool show) {
  show_grid_ = show;
  invalidate();
}

void TSPImageScroll::wGridLineWidth(int value) {
  if (value > 0) {
    // A value of 7, for example, stores 4.
    grid_line_width_ = std::min(value, kMaxGridLineWidth);
  } else {
    show_grid_ = false;
  }
  fit_width();
  invalidate();
}

void TSPImageScroll::wShadowPiece(int n, const ui::Picture& picture) {
  if (n < 1 || n > kShadowPieceCount) return;
  shadow_[static_cast<size_t>(n - 1)] = picture;
  invalidate();
}

void TSPImageScroll::fit_width() {
  // The width is the cell plus one grid line on each side: a cell of 100 with lines of 2 gives
  // 104.
  const int wanted = 2 * grid_line_width_ + cell_;
  if (width() != wanted) set_width(wanted);
}

// --- scrolling ---

int TSPImageScroll::visible_end() const { return height() / cell_ + first_; }

// visible_end can pass the count when the height holds more cells than remain; this caps it for
// the loops.
int TSPImageScroll::visible_count() const { return std::min(visible_end(), rImagesCount()); }

// Height 300, cell 100 and first_ 0 give a visible_end of 3, so a fourth picture means more lies
// below.
bool TSPImageScroll::FindFirst() const { return visible_end() < rImagesCount(); }

bool TSPImageScroll::FindNext() const { return first_ > 0; }

void TSPImageScroll::Scroll(int step) {
  // A scroll asked for during an animation is dropped, not queued.
  if (scrolling_ || step == 0) return;
  if (step > 0) {
    if (!FindFirst()) return;
    downward_ = true;
    // first_ changes at once; the rectangles catch up tick by tick.
    ++first_;
  } else {
    if (!FindNext()) return;
    downward_ = false;
    --first_;
  }
  // Only the magnitude is kept; downward_ holds the direction.
  step_ = std::abs(step);
  moved_ = 0;
  scrolling_ = true;
  if (ui::TimerService* service = timers()) {
    timer_.start(*service, ui::Millis{scroll_speed_});
  } else {
    // Outside a window nothing animates: the strip lands at once.
    while (scrolling_) tick();
  }
}

void TSPImageScroll::move_entries(int dy) {
  for (Entry& entry : entries_) entry.rect = entry.rect.moved(0, dy);
  // scrolled_ grows as entries move up, so AddPicture can lift a new rectangle by the same amount.
  scrolled_ -= dy;
}

void TSPImageScroll::tick() {
  if (!scrolling_) {
    timer_.stop();
    return;
  }
  moved_ += step_;
  int overshoot = 0;
  // With pitch 100 and step 30, three ticks move 30 each. moved_ then reaches 120, an overshoot of
  // 20, so the last tick moves 10 and lands exactly one pitch away.
  const bool complete = moved_ >= pitch();
  if (complete) overshoot = moved_ - pitch();
  const int distance = step_ - overshoot;
  move_entries(downward_ ? -distance : distance);
  if (complete) {
    timer_.stop();
    scrolling_ = false;
  }
  invalidate();
}

// --- painting ---

void TSPImageScroll::paint(ui::Canvas& canvas) {
  if (show_grid_) {
    // One frame per pitch from the top, whatever first_ or the scroll offset is.
    for (int y = 0; y < height(); y += pitch()) {
      canvas.frame(ui::Rect{grid_line_width_, y, cell_, y + cell_ + 1}, GridColor, grid_line_width_);
    }
  }
  // While locked or empty, only the grid is drawn.
  if (locked_ || entries_.empty()) return;
  for (int i = std::max(first_, 0); i < visible_count(); ++i) {
    const Entry& entry = entries_[static_cast<size_t>(i)];
    canvas.draw(entry.picture, ui::Rect{0, 0, entry.picture.width(), entry.picture.height()}, entry.rect,
                ui::DrawStyle{.filter = ui::Filter::kSmooth});
    if (DrawShadow) paint_shadow(canvas, entry.rect);
  }
}

void TSPImageScroll::paint_shadow(ui::Canvas& canvas, ui::Rect r) const {
  // Pieces are indexed 1..16 as wShadowPiece stores them. At the top they sit out by Margin: 1 to
  // 5 form the top row, 6 and 7 the upper sides, 8 and 9 the stretched sides, 10 and 11 the lower
  // sides, and 12 to 16 the bottom row.
  const auto piece = [this](int n) -> const ui::Picture& { return shadow_[static_cast<size_t>(n - 1)]; };
  const auto w = [&](int n) { return piece(n).width(); };
  const auto h = [&](int n) { return piece(n).height(); };
  const auto put = [&](int n, int x, int y) { canvas.draw(piece(n), ui::Point{x, y}); };
  const auto stretch = [&](int n, ui::Rect to) {
    canvas.draw(piece(n), ui::Rect{0, 0, w(n), h(n)}, to);
  };
  const int a = r.left, b = r.top, c = r.right, d = r.bottom, m = Margin;
  const int lower = d - w(6);  // where the lower corners start
  put(1, a - m, b - m);
  put(2, a - m + w(1), b - m);
  stretch(3, ui::Rect{a - m + w(1) + w(2), b - m, c - m, b});
  put(4, c - m, b - m);
  put(5, c - m + w(4), b - m);
  put(6, a - m, b);
  put(7, c, b);
  stretch(8, ui::Rect{a - m, b + h(6), a - m + w(8), lower});
  stretch(9, ui::Rect{c, b + h(7), c + w(9), lower});
  put(10, a - m, lower);
  put(11, c, lower);
  put(12, a - m, lower + h(10));
  put(13, a - m + w(12), lower + h(10));
  stretch(14, ui::Rect{a - m + w(12) + w(13), lower + h(10), c - w(15), lower + h(10) + h(14)});
  put(15, c - w(15), lower + h(10));
  put(16, c, lower + h(11));
}

// --- pointer ---

bool TSPImageScroll::on_pointer_down(const ui::PointerEvent& event) {
  // A press beside every picture presses none: its release must not report an older one.
  pressed_ = -1;
  for (int i = std::max(first_, 0); i < visible_count(); ++i) {
    // Where rectangles overlap, the later entry is the one pressed.
    if (holds(entries_[static_cast<size_t>(i)].rect, event.at)) pressed_ = i;
  }
  Control::on_pointer_down(event);
  return true;
}

bool TSPImageScroll::on_pointer_up(const ui::PointerEvent& event) {
  // The press is cleared before the search, so every release ends it, matched or not.
  const int pressed = pressed_;
  pressed_ = -1;
  for (int i = std::max(first_, 0); i < visible_count(); ++i) {
    const Entry& entry = entries_[static_cast<size_t>(i)];
    // Only a release on the entry that was pressed, with a handler set, reports; fPicture also
    // makes that entry current.
    if (entry.index == pressed && holds(entry.rect, event.at) && OnImageClick) {
      fPicture(i);
      break;
    }
  }
  Control::on_pointer_up(event);
  return true;
}

bool TSPImageScroll::on_pointer_move(const ui::PointerEvent& event) {
  bool over = false;
  // The search stops at the first picture under the pointer.
  for (int i = std::max(first_, 0); i < visible_count() && !over; ++i) {
    over = holds(entries_[static_cast<size_t>(i)].rect, event.at);
  }
  set_cursor(over ? ui::Cursor::kHand : ui::Cursor::kDefault);
  return Control::on_pointer_move(event);
}

}  // namespace varnel::controls
