#pragma once
// Which edge a self-sizing control keeps in place when its width changes. The names are
// the design's own and read backwards: apLeft keeps the right edge, apRight the left edge.
namespace varnel::controls {

enum class TAligmentPosition { apLeft, apCenter, apRight };

// The new left of a control whose width went from old_width to new_width.
constexpr int realigned_left(int left, int old_width, int new_width, TAligmentPosition align) {
  const int shrink = old_width - new_width;
  switch (align) {
    case TAligmentPosition::apCenter:
      return left + shrink / 2;  // truncates toward zero, as the design's integer halves do
    case TAligmentPosition::apLeft:
      return left + shrink;
    case TAligmentPosition::apRight:
      break;
  }
  return left;
}

}  // namespace varnel::controls
