/*
 * Builds a window's hit shape from a painted frame and makes the backend of the asked kind when
 * the build includes it. An unavailable kind comes back as an error, not a null backend.
 */
#include "ui/backend.h"

#include "ui/backend_headless.h"

#if defined(VARNEL_UI_SDL)
#include "ui/backend_sdl.h"
#endif
#if defined(VARNEL_UI_WIN32)
#include "ui/backend_win32.h"
#endif

namespace varnel::ui {

WindowShape::WindowShape(const Picture& frame, Color key)
    : width_(frame.width()), height_(frame.height()), inside_(static_cast<size_t>(width_) * height_) {
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      const uint8_t* p = frame.pixel(x, y);
      // Alpha plays no part: a pixel is outside only when its red, green and blue equal the key's.
      // Rows are stored one after another, so pixel (3, 2) of a 10-wide frame is entry 23.
      inside_[static_cast<size_t>(y) * width_ + x] = !Color{p[kRed], p[kGreen], p[kBlue]}.same_rgb(key);
    }
  }
}

bool WindowShape::contains(Point at) const {
  if (at.x < 0 || at.y < 0 || at.x >= width_ || at.y >= height_) return false;
  return inside_[static_cast<size_t>(at.y) * width_ + at.x];
}

base::Result<std::unique_ptr<Backend>> make_backend(BackendKind kind) {
  switch (kind) {
    case BackendKind::kHeadless:
      return std::unique_ptr<Backend>(std::make_unique<HeadlessBackend>(HeadlessBackend::Idle::kWaitWake));
    case BackendKind::kSdl:
#if defined(VARNEL_UI_SDL)
      return make_sdl_backend();
#else
      // Falls through to the error after the switch.
      break;
#endif
    case BackendKind::kWin32:
#if defined(VARNEL_UI_WIN32)
      return make_win32_backend();
#else
      break;
#endif
  }
  return base::make_error(base::error::kInvalidParameter, "this window backend is not part of this build");
}

}  // namespace varnel::ui
