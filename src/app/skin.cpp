/*
 * Decodes the embedded skin pictures once each and keeps them by name. decode_ahead starts a
 * decode on another thread and keeps its future. picture() uses a pending future if there is one,
 * and otherwise decodes on the calling thread. A failed decode caches an empty picture, and only
 * the first error is kept. The free functions dress controls from this cache by picture names, and
 * draw_frame draws a picture into another width in three parts.
 */
#include "app/skin.h"

#include <algorithm>

#include "assets_embed/skin_assets.h"

namespace varnel::app {

namespace {

// The pictures' name prefix, the caption size, and the caption colours at rest and under the
// pointer.
struct ButtonLook {
  std::string_view pictures;
  int font_size;
  ui::Color ink;
  ui::Color hover_ink;
};

// kLang, and any value outside the enum, gets the lang look.
ButtonLook look_of(ButtonKind kind) {
  switch (kind) {
    case ButtonKind::kInstall:
      return {"install", 15, ui::color_from_bgr(0x05141B), ui::color_from_bgr(0x000000)};
    case ButtonKind::kExit:
      return {"exit", 12, ui::color_from_bgr(0xC0C0C0), ui::color_from_bgr(0xFFFFFF)};
    case ButtonKind::kOpen:
      return {"open", 12, ui::color_from_bgr(0xE3DCD8), ui::color_from_bgr(0xFFFFFF)};
    case ButtonKind::kLang:
      break;
  }
  return {"lang", 11, ui::color_from_bgr(0xC0C0C0), ui::color_from_bgr(0x34B3F8)};
}

}  // namespace

// The reference stays valid while the name is cached: std::map nodes do not move, and only take
// removes one.
const ui::Picture& Skin::picture(std::string_view name) {
  const auto found = pictures_.find(name);
  if (found != pictures_.end()) return found->second;
  const auto decoding = ahead_.find(name);
  // get() blocks until the decode on the other thread is done.
  base::Result<ui::Picture> picture = decoding != ahead_.end() ? decoding->second.get() : assets::skin_picture(name);
  if (decoding != ahead_.end()) ahead_.erase(decoding);
  if (!picture && !error_) error_ = picture.error();
  // A failed name caches an empty picture, so it is not decoded again.
  return pictures_[std::string(name)] = picture ? std::move(*picture) : ui::Picture{};
}

void Skin::decode_ahead(std::string_view name) {
  // A name already decoded or being decoded is not started again.
  if (pictures_.contains(name) || ahead_.contains(name)) return;
  // The name is copied into the task, since the view may not outlive this call.
  ahead_.emplace(name, std::async(std::launch::async, [name = std::string(name)] { return assets::skin_picture(name); }));
}

ui::Picture Skin::take(std::string_view name) {
  picture(name);
  // picture() ensures the entry exists, so the find cannot fail; the node is extracted and its
  // picture moved out.
  return std::move(pictures_.extract(pictures_.find(name)).mapped());
}

base::Status Skin::status() const {
  if (error_) return *error_;
  return {};
}

void dress_button(controls::KestStechButton& button, Skin& skin, ButtonKind kind, bool hover_as_normal) {
  const ButtonLook look = look_of(kind);
  const std::string base(look.pictures);
  // For example, kExit with hover_as_normal takes "exit_left_hover" for both looks.
  const std::string normal = hover_as_normal ? "_hover" : "";
  button.wLeftPartButton(skin[base + "_left" + normal]);
  button.wCenterPartButton(skin[base + "_center" + normal]);
  button.wRightPartButton(skin[base + "_right" + normal]);
  button.wLeftPartButtonMouse(skin[base + "_left_hover"]);
  button.wCenterPartButtonMouse(skin[base + "_center_hover"]);
  button.wRightPartButtonMouse(skin[base + "_right_hover"]);
  button.set_font(ui::Font{.family = "Arial", .size = look.font_size, .bold = true, .color = look.ink});
  button.wFontColorNormal(look.ink);
  button.FontColorMouse = look.hover_ink;
}

void dress_check_box(controls::KestCheckBox& box, Skin& skin) { box.wSkin(skin["check_box"]); }

void dress_progress(controls::KestProgressPng& bar, Skin& skin) {
  bar.wBackgroundImage(skin["progress_background"]);
  bar.wProgressImage(skin["progress_fill"]);
  bar.wLeftImage(skin["progress_left"]);
  bar.wRightImage(skin["progress_right"]);
  bar.wTopBottomMargin(1);
}

void draw_frame(ui::Canvas& canvas, const ui::Picture& frame, ui::Rect to, int end) {
  const int w = frame.width(), h = frame.height();
  if (w == 0 || to.empty()) return;
  // For example, a picture 40 wide with end 10 drawn 200 wide: end stays 10 and left is 30.
  // Columns 0–30 fill the first 30 pixels, column 29 is stretched over 30–190, and the last 10
  // columns take the right edge. Drawn 20 wide, left is 10 and the stretched part is empty.
  end = std::clamp(end, 0, std::min(w - 1, to.width()));
  const int left = std::max(0, std::min(w - end, to.width() - end));
  canvas.draw(frame, ui::Rect{0, 0, left, h}, ui::Rect{to.left, to.top, to.left + left, to.bottom});
  canvas.draw(frame, ui::Rect{w - end - 1, 0, w - end, h}, ui::Rect{to.left + left, to.top, to.right - end, to.bottom});
  canvas.draw(frame, ui::Rect{w - end, 0, w, h}, ui::Rect{to.right - end, to.top, to.right, to.bottom});
}

}  // namespace varnel::app
