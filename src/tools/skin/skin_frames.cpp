/*
 * Paints the fixed-size frames laid behind texts and fields. Each starts from a transparent
 * picture. Most fill and outline a rounded panel over the whole picture through `whole`, then add
 * their own detail: a fading underline, a perspective floor, a folder glyph or a divider.
 */
#include "tools/skin/skin_frames.h"

#include "tools/skin/skin_paint.h"

namespace varnel::tools::skin {

using ui::Picture;

namespace {

constexpr ui::Color kAmber = rgb(0xF8B334);
constexpr ui::Color kPanelBorder = rgb(0x2A303B);

Box whole(const Picture& picture) {
  // The half-pixel inset makes a one-pixel outline fall exactly on the border pixels.
  return Box{0.5f, 0.5f, static_cast<float>(picture.width()) - 0.5f, static_cast<float>(picture.height()) - 0.5f};
}

}  // namespace

Picture mod_frame() {
  Picture frame = blank(600, 44);
  for (int x = 0; x < frame.width(); ++x) {
    // The fade runs from 1 at x 0 down to 1/600 at the last column, so the underline dies out to
    // the right.
    const float fade = 1 - static_cast<float>(x) / static_cast<float>(frame.width());
    blend(frame, x, 42, kAmber, 0.9f * fade);
    blend(frame, x, 43, kAmber, 0.35f * fade);
  }
  return frame;
}

Picture model_frame() {
  Picture frame = blank(391, 232);
  const Box box = whole(frame);
  fill_box(frame, box, 6, Ramp{rgb(0x1A1E25), rgb(0x171B21)});
  // A floor in perspective: rows closer together towards the horizon, rays from its middle.
  constexpr float kHorizon = 150, kCentre = 195.5f;
  for (int row = 0; row < 7; ++row) {
    // The rows land at 150, 154.6, 162.4, … 225.6, so the gaps widen downwards, away from the
    // horizon.
    const float y = kHorizon + static_cast<float>(row * row) * 1.6f + static_cast<float>(row) * 3;
    stroke(frame, Dot{8, y}, Dot{383, y}, 1, rgb(0x2A303B, 120));
  }
  for (int ray = -6; ray <= 6; ++ray) {
    // There are 13 rays, 14 pixels apart at the horizon and 60 apart at y 226, spreading from the
    // centre.
    stroke(frame, Dot{kCentre + static_cast<float>(ray) * 14, kHorizon},
           Dot{kCentre + static_cast<float>(ray) * 60, 226}, 1, rgb(0x2A303B, 90));
  }
  glow(frame, Dot{kCentre, kHorizon + 4}, 150, 60, rgb(0xF8B334, 22));
  outline_box(frame, box, 6, kPanelBorder);
  return frame;
}

Picture path_frame() {
  Picture frame = blank(640, 28);
  const Box box = whole(frame);
  fill_box(frame, box, 4, Ramp{rgb(0x0E1014), rgb(0x12151A)});
  outline_box(frame, box, 4, kPanelBorder);
  // The folder glyph in front of the path.
  constexpr ui::Color kGlyph = rgb(0x8B93A1);
  fill_box(frame, Box{10, 8, 16, 11}, 1, Ramp{kGlyph});
  fill_box(frame, Box{10, 10, 23, 20}, 1, Ramp{kGlyph});
  // Refilling the inside with the field's background leaves the folder body as a one-pixel outline
  // under its tab.
  fill_box(frame, Box{11, 12, 22, 19}, 0.5f, Ramp{rgb(0x12151A)});
  return frame;
}

Picture finish_frame() {
  Picture frame = blank(763, 88);
  const Box box = whole(frame);
  fill_box(frame, box, 6, Ramp{rgb(0x1D222A, 160)});
  outline_box(frame, box, 6, kPanelBorder);
  // A vertical rule at x 333.5 splits the frame into two fields.
  stroke(frame, Dot{333.5f, 14}, Dot{333.5f, 74}, 1, kPanelBorder);
  return frame;
}

}  // namespace varnel::tools::skin
