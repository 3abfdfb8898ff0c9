#pragma once
// A font as the controls use it: family, size, style and colour.
#include <string>
#include <string_view>

#include "ui/color.h"

namespace varnel::ui {

struct Font {
  std::string family = "Arial";
  // Character height in pixels (the em size), as a negative font height gives it on Windows.
  int size = 11;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  Color color{0, 0, 0, 255};

  friend bool operator==(const Font&, const Font&) = default;
};

// The family that stands in for a Windows family on systems without it: fonts with the same
// advance widths, so that captions measure as the layouts expect. Other families are kept.
std::string_view stand_in_family(std::string_view family);

}  // namespace varnel::ui
