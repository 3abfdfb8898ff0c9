#pragma once
// What the progress bar tests share: the colours of their solid pictures and a stage that
// finds where a colour shows along a row.
#include <utility>

#include "kest_fixtures.h"
#include "ui/blend.h"

namespace varnel::controls::testing {

inline constexpr ui::Color kWell{10, 10, 40, 255};
inline constexpr ui::Color kFill{200, 0, 0, 255};
inline constexpr ui::Color kEnd{0, 200, 0, 255};
inline constexpr ui::Color kDecor{250, 250, 0, 255};
inline constexpr ui::Color kWindow = kBackground;

// A control shown alone on a stage.
struct Shown : Stage {
  explicit Shown(ui::Control& control) { add(control); }
  // The columns in row y that show `color`, as [first, last + 1); (-1, 0) when none do.
  std::pair<int, int> run_of(ui::Color color, int y) {
    settle();
    int first = -1, last = -1;
    for (int x = 0; x < window->frame().width(); ++x) {
      if (ui::load(window->frame().pixel(x, y)) != color) continue;
      if (first < 0) first = x;
      last = x;
    }
    return {first, last + 1};
  }
};

}  // namespace varnel::controls::testing
