/*
 * Measures and draws caption lines through the text engine of a control's window, giving an empty
 * size and drawing nothing when the control has no engine.
 */
#include "controls/caption_text.h"

#include "ui/text.h"

namespace varnel::controls {

ui::Size caption_size(const ui::Control& control, const ui::Font& font, std::string_view text) {
  ui::TextEngine* engine = control.text_engine();
  if (!engine) return {};
  // The height is the font's line height, the same for every text, empty text included.
  return ui::Size{engine->width(font, text), engine->metrics(font).line_height()};
}

int caption_width(const ui::Control& control, const ui::Font& font, std::string_view text) {
  return caption_size(control, font, text).width;
}

void draw_caption(ui::Canvas& canvas, const ui::Control& control, const ui::Font& font, ui::Point at,
                  std::string_view text) {
  ui::TextEngine* engine = control.text_engine();
  // Empty text is not passed to the engine.
  if (!engine || text.empty()) return;
  engine->draw(canvas, font, at, text);
}

}  // namespace varnel::controls
