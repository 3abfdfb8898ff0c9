#pragma once
// The replacement-model window's dressing. That window is cut to its painting by a colour
// key, so that every pixel of these pictures is either opaque or fully transparent: edges
// are smoothed against the panel's dark instead of against what lies behind the window.
#include "ui/color.h"
#include "ui/picture.h"

namespace varnel::tools::skin {

// The key colour of the catalogue's tab pictures (red 255, green 1, blue 255): their
// corners in it are left out.
inline constexpr ui::Color kTabKey{255, 1, 255, 255};

// 795 x 736: the dark panel of the model grid with the slider's column, and a splash of
// slanted stripes rising from its top right corner; transparent around them.
ui::Picture model_window_background();

// The catalogue's tabs: 18 x 26 at rest and under the pointer, 18 x 36 when active; the
// middle columns are stretched to the caption's width.
ui::Picture model_tab(bool hover);
ui::Picture model_tab_active();

// 128 x 115, under each model: its card, the card of a model another mod replaced, and the
// band laid over such a model that carries the word "Replaced".
ui::Picture model_card(bool replaced);
ui::Picture model_replaced_band();

// 656 x 7: the shadow below the panel, a stipple thinning out downwards.
ui::Picture model_window_shadow();

}  // namespace varnel::tools::skin
