/*
 * Paints the button pictures. A three-part button is drawn whole at its narrowest width from a
 * ButtonLook, which sets the end width, height, radius, gradient, border and an optional top
 * highlight. The left end, the stretchable middle or the right end is then cropped out of it. Each
 * public *_part function only picks the look. The picture buttons instead get a strip of four
 * frames side by side: normal, hover, pressed, disabled. One template varies the fill, border and
 * ink per frame and calls a glyph lambda at each frame's centre.
 */
#include "tools/skin/skin_buttons.h"

#include <optional>

#include "tools/skin/skin_paint.h"
#include "ui/canvas.h"

namespace varnel::tools::skin {

using ui::Color;
using ui::Picture;

namespace {

constexpr Color kAmber = rgb(0xF8B334);
constexpr Color kAmberLight = rgb(0xFFD27A);
constexpr Color kSilver = rgb(0xC0C0C0);
constexpr Color kRed = rgb(0xFF5151);
constexpr Color kButtonBorder = rgb(0x3A4250);

// The middle piece of every three-part button is this wide; the window stretches it.
constexpr int kCenterWidth = 4;

struct ButtonLook {
  // The end pieces are left and right of the kCenterWidth middle, so the whole button is 2 * end +
  // kCenterWidth wide.
  int end = 0;  // width of each end piece
  int height = 0;
  float radius = 0;
  Ramp fill;
  Color border;
  // Empty means no highlight is stroked.
  std::optional<Color> top_light{};  // a light line along the top inside the border
};

// Both looks share 12-pixel ends, a height of 48 and radius 8. Hover only lightens the gradient,
// the border and the highlight. This is the only look given a top light.
ButtonLook install_look(bool hover) {
  if (hover) return {12, 48, 8, Ramp{rgb(0xFFD57A), rgb(0xFFC247), rgb(0xF0AA2C)}, rgb(0xFFE2A0), rgb(0xFFF0C8, 200)};
  return {12, 48, 8, Ramp{rgb(0xFFC65A), rgb(0xF8B334), rgb(0xE39C20)}, rgb(0xF0C060), rgb(0xFFE3A6, 170)};
}

// The whole button at its narrowest, then the piece that the part names.
Picture button_part(const ButtonLook& look, Part part) {
  // For the install look this is 2 * 12 + 4 = 28 by 48. The left piece is x 0..12, the centre
  // 12..16 and the right 16..28.
  Picture whole = blank(2 * look.end + kCenterWidth, look.height);
  // The half-pixel inset puts the one-pixel outline on the outermost pixel centres, so it is drawn
  // crisp.
  const Box box{0.5f, 0.5f, static_cast<float>(whole.width()) - 0.5f, static_cast<float>(look.height) - 0.5f};
  fill_box(whole, box, look.radius, look.fill);
  outline_box(whole, box, look.radius, look.border);
  if (look.top_light) {
    // The line runs from radius to width - radius at y 2, so it stops where the rounded corners
    // begin.
    stroke(whole, Dot{look.radius, 2}, Dot{static_cast<float>(whole.width()) - look.radius, 2}, 1, *look.top_light);
  }
  const int left = part == Part::kLeft ? 0 : part == Part::kCenter ? look.end : look.end + kCenterWidth;
  const int width = part == Part::kCenter ? kCenterWidth : look.end;
  // The crop rectangle lies inside `whole` for each of the three parts, which value() relies on.
  return ui::crop(whole, ui::Rect::of_size(left, 0, width, look.height)).value();
}

void chevron(Picture& picture, Dot centre, float size, bool up, float width, Color color) {
  // With `up`, the arms' outer ends lie size / 2 below the centre and the tip size / 2 above it.
  // Otherwise this is mirrored. The chevron is 2 * size wide.
  const float dy = up ? -size / 2 : size / 2;
  stroke(picture, Dot{centre.x - size, centre.y - dy}, Dot{centre.x, centre.y + dy}, width, color);
  stroke(picture, Dot{centre.x, centre.y + dy}, Dot{centre.x + size, centre.y - dy}, width, color);
}

// Two diagonals, each reaching `size` from the centre in x and y.
void cross(Picture& picture, Dot centre, float size, float width, Color color) {
  stroke(picture, Dot{centre.x - size, centre.y - size}, Dot{centre.x + size, centre.y + size}, width, color);
  stroke(picture, Dot{centre.x - size, centre.y + size}, Dot{centre.x + size, centre.y - size}, width, color);
}

enum class Frame { kNormal, kHover, kPressed, kDisabled };
constexpr int kFrameWidth = 34;
constexpr int kFrameHeight = 32;
constexpr Frame kFrames[] = {Frame::kNormal, Frame::kHover, Frame::kPressed, Frame::kDisabled};

// One rounded square per frame, and the glyph drawn by `glyph` in the frame's colour.
template <typename Glyph>
Picture frame_strip(Color accent, Color pressed_ink, Glyph glyph) {
  // 4 * 34 = 136 by 32, with frame i starting at x = 34 * i.
  Picture strip = blank(kFrameWidth * 4, kFrameHeight);
  for (int i = 0; i < 4; ++i) {
    const Frame frame = kFrames[i];
    const float left = static_cast<float>(i * kFrameWidth);
    // The insets of 2.5 and 1.5 give a 29 by 29 rounded square centred in each 34 by 32 frame.
    const Box box{left + 2.5f, 1.5f, left + kFrameWidth - 2.5f, kFrameHeight - 1.5f};
    // Only the pressed frame is filled with the accent, which is why it takes its own pressed_ink
    // to stay readable.
    const Ramp fill = frame == Frame::kPressed ? Ramp{accent} : Ramp{rgb(0x232833), rgb(0x1A1E25)};
    fill_box(strip, box, 6, fill);
    const Color border = frame == Frame::kHover ? accent : frame == Frame::kDisabled ? rgb(0x242A33) : rgb(0x39414E);
    outline_box(strip, box, 6, border);
    const Color ink = frame == Frame::kNormal     ? kSilver
                      : frame == Frame::kHover    ? accent
                      : frame == Frame::kPressed  ? pressed_ink
                                                  : rgb(0x4A515C);
    // The centre is (left + 17, 16).
    glyph(strip, Dot{left + kFrameWidth / 2.0f, kFrameHeight / 2.0f}, ink);
  }
  return strip;
}

}  // namespace

Picture install_part(Part part, bool hover) { return button_part(install_look(hover), part); }

Picture exit_part(Part part, bool hover) {
  // Exit, open and language buttons share a dark gradient and turn their border amber under the
  // pointer.
  return button_part({10, 36, 8, Ramp{rgb(0x262B33), rgb(0x1B1F26)}, hover ? kAmber : kButtonBorder}, part);
}

Picture open_part(Part part, bool hover) {
  return button_part({8, 28, 6, Ramp{rgb(0x2A303A), rgb(0x20252D)}, hover ? kAmber : kButtonBorder}, part);
}

Picture lang_part(Part part, bool hover) {
  // Radius 11.5 is half the 23-pixel inner height of the 24-high box, so the ends are full
  // semicircles.
  return button_part({12, 24, 11.5f, Ramp{rgb(0x232833), rgb(0x1A1E25)}, hover ? kAmber : rgb(0x39414E)}, part);
}

Picture type_chevron(bool right, bool hover) {
  Picture picture = blank(10, 14);
  // The tip sits at mid-height (y 7), on the side `right` names. The two arms run back to y 2.5
  // and y 11.5.
  const float tip = right ? 7.5f : 2.5f, back = right ? 3.0f : 7.0f;
  const Color color = hover ? kAmberLight : kAmber;
  stroke(picture, Dot{back, 2.5f}, Dot{tip, 7}, 2, color);
  stroke(picture, Dot{tip, 7}, Dot{back, 11.5f}, 2, color);
  return picture;
}

Picture arrow_strip(bool up) {
  // Dark ink on the amber pressed fill.
  return frame_strip(kAmber, rgb(0x1B1405), [up](Picture& strip, Dot centre, Color ink) { chevron(strip, centre, 5, up, 2, ink); });
}

Picture close_strip() {
  // White ink on the red pressed fill.
  return frame_strip(kRed, rgb(0xFFFFFF), [](Picture& strip, Dot centre, Color ink) { cross(strip, centre, 4.5f, 2, ink); });
}

}  // namespace varnel::tools::skin
