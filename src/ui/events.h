#pragma once
// Input as the controls receive it, and as backends report it to the application.
#include <cstdint>
#include <string>

#include "ui/geometry.h"

namespace varnel::ui {

enum class MouseButton { kLeft, kRight, kMiddle };

enum class Cursor { kDefault, kHand, kIBeam, kWait, kSizeAll };

// Modifier keys held during an event, as a bit set.
namespace modifier {
inline constexpr uint32_t kShift = 1;
inline constexpr uint32_t kControl = 2;
inline constexpr uint32_t kAlt = 4;
}  // namespace modifier

// Keys by their Windows virtual-key codes, which the windows' key handlers compare against;
// letters and digits are their upper-case ASCII codes ('A' = 65, '0' = 48).
namespace key {
inline constexpr int kBack = 0x08;
inline constexpr int kTab = 0x09;
inline constexpr int kReturn = 0x0D;
inline constexpr int kEscape = 0x1B;
inline constexpr int kSpace = 0x20;
inline constexpr int kPageUp = 0x21;
inline constexpr int kPageDown = 0x22;
inline constexpr int kEnd = 0x23;
inline constexpr int kHome = 0x24;
inline constexpr int kLeft = 0x25;
inline constexpr int kUp = 0x26;
inline constexpr int kRight = 0x27;
inline constexpr int kDown = 0x28;
inline constexpr int kDelete = 0x2E;
inline constexpr int kF1 = 0x70;
}  // namespace key

// One wheel notch, as Windows counts it.
inline constexpr int kWheelNotch = 120;

struct PointerEvent {
  Point at{};  // in the receiving control's coordinates
  MouseButton button = MouseButton::kLeft;
  uint32_t modifiers = 0;
};

struct WheelEvent {
  Point at{};
  int delta = 0;  // kWheelNotch per notch; positive away from the user
  uint32_t modifiers = 0;
};

struct KeyEvent {
  int key = 0;
  uint32_t modifiers = 0;
};

struct TextEvent {
  std::string text{};  // UTF-8, what the key typed
};

enum class InputKind {
  kPointerMove,
  kPointerDown,
  kPointerUp,
  kPointerLeave,  // the pointer left the window
  kWheel,
  kKeyDown,
  kKeyUp,
  kText,
  kClose,   // the user asked to close the window
  kExpose,  // the window's contents were lost and must be painted again
};

// What a backend reports; points are in the window's client coordinates, `screen` is the
// same point on the screen (used to move a window by dragging).
struct InputEvent {
  InputKind kind = InputKind::kPointerMove;
  uint32_t window = 0;
  Point at{};
  Point screen{};
  MouseButton button = MouseButton::kLeft;
  int clicks = 1;  // 2 for the second press of a double click
  int wheel = 0;
  int key = 0;
  uint32_t modifiers = 0;
  std::string text{};
};

}  // namespace varnel::ui
