#pragma once
// KestLabel: the scrolling label with a font colour of its own, for the mod description.
#include "controls/sp_custom_label.h"
#include "ui/color.h"

namespace varnel::controls {

class KestLabel : public TSPCustomLabel {
 public:
  KestLabel() = default;

  // Sets the label's font colour (re-fitting an auto-sized label) and remembers it.
  ui::Color rFontColor() const { return font_color_; }
  void wFontColor(ui::Color color);

 private:
  ui::Color font_color_{0, 0, 0, 255};
};

}  // namespace varnel::controls
