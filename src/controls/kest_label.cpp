/*
 * Keeps the label's font colour in step with its font by writing it through wFont.
 */
#include "controls/kest_label.h"

namespace varnel::controls {

void KestLabel::wFontColor(ui::Color color) {
  font_color_ = color;
  ui::Font font = this->font();
  font.color = color;
  wFont(font);
}

}  // namespace varnel::controls
