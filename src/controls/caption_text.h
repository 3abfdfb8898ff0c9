#pragma once
// One line of caption text in a control's font, measured and drawn through the text
// engine of the control's window. A control outside a window measures every text as 0 x 0
// and draws nothing: its geometry settles at its first paint in a window.
#include <string_view>

#include "ui/canvas.h"
#include "ui/control.h"
#include "ui/font.h"
#include "ui/geometry.h"
#include "ui/text_layout.h"

namespace varnel::controls {

ui::Size caption_size(const ui::Control& control, const ui::Font& font, std::string_view text);
int caption_width(const ui::Control& control, const ui::Font& font, std::string_view text);

// Draws one line with its line box's top-left corner at `at`, without background.
void draw_caption(ui::Canvas& canvas, const ui::Control& control, const ui::Font& font, ui::Point at,
                  std::string_view text);

}  // namespace varnel::controls
