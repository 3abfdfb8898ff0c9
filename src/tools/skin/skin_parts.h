#pragma once
// The smaller skin pictures: check box, slider, progress bar, shadow pieces and flags.
#include "ui/picture.h"

namespace varnel::tools::skin {

// 12 x 48: unchecked, checked, unchecked under the pointer, checked under the pointer.
ui::Picture check_box_strip();

// Two frames side by side (normal, under the pointer) of width x height each.
ui::Picture slider_thumb(int frame_width, int height);
ui::Picture slider_track(int width);

ui::Picture progress_background();
ui::Picture progress_fill();
ui::Picture progress_end(bool right);

// Piece n (1 to 16) of the soft shadow framing the screenshots.
ui::Picture shadow_piece(int n);

enum class Flag { kRussian, kEnglish, kGerman };
ui::Picture flag(Flag which);

}  // namespace varnel::tools::skin
