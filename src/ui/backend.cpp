#include "ui/backend.h"

#include "ui/backend_headless.h"

#if defined(VARNEL_UI_SDL)
#include "ui/backend_sdl.h"
#endif
#if defined(VARNEL_UI_WIN32)
#include "ui/backend_win32.h"
#endif

namespace varnel::ui {

base::Result<std::unique_ptr<Backend>> make_backend(BackendKind kind) {
  switch (kind) {
    case BackendKind::kHeadless:
      return std::unique_ptr<Backend>(std::make_unique<HeadlessBackend>(HeadlessBackend::Idle::kWaitWake));
    case BackendKind::kSdl:
#if defined(VARNEL_UI_SDL)
      return make_sdl_backend();
#else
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
