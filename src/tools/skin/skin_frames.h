#pragma once
// The frames that the main window's pictures lay behind its texts and fields.
#include "ui/picture.h"

namespace varnel::tools::skin {

ui::Picture mod_frame();     // 600 x 44, behind the mod's name: an amber underline
ui::Picture model_frame();   // 391 x 232, the model card: a panel with a lit floor
ui::Picture path_frame();    // 640 x 28, the bed of the folder field with its folder glyph
ui::Picture finish_frame();  // 763 x 88, the finish page: a faint frame split in two

}  // namespace varnel::tools::skin
