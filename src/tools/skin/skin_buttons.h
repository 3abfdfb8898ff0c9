#pragma once
// The button pictures: three-part stretched buttons, the install-type chevrons and the
// four-frame strips of the picture buttons.
#include "ui/picture.h"

namespace varnel::tools::skin {

// Which piece of a three-part button.
enum class Part { kLeft, kCenter, kRight };

ui::Picture install_part(Part part, bool hover);
ui::Picture exit_part(Part part, bool hover);
ui::Picture open_part(Part part, bool hover);
ui::Picture lang_part(Part part, bool hover);

ui::Picture type_chevron(bool right, bool hover);

// 136 x 32: normal, hover, pressed and disabled frames of 34 x 32.
ui::Picture arrow_strip(bool up);
ui::Picture close_strip();

}  // namespace varnel::tools::skin
