#include "ui/font.h"

#include <array>
#include <utility>

#include "base/text.h"

namespace varnel::ui {

namespace {

// Liberation fonts are metric-compatible with the Windows core fonts; DejaVu Sans is the
// closest free sans for Tahoma, whose shapes and widths Liberation does not cover.
constexpr std::array<std::pair<std::string_view, std::string_view>, 5> kStandIns{{
    {"Arial", "Liberation Sans"},
    {"Tahoma", "DejaVu Sans"},
    {"Times New Roman", "Liberation Serif"},
    {"Courier New", "Liberation Mono"},
    {"MS Sans Serif", "Liberation Sans"},
}};

}  // namespace

std::string_view stand_in_family(std::string_view family) {
  for (const auto& [windows, stand_in] : kStandIns) {
    if (base::equal_ignoring_case(family, windows)) return stand_in;
  }
  return family;
}

}  // namespace varnel::ui
