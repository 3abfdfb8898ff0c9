#pragma once
// The Win32 window backend (Windows): borderless windows are layered windows that take
// each frame with its per-pixel alpha, so that fades and soft edges show as drawn; the
// first window owns the later ones, so that it alone has a taskbar button.
#include <memory>

#include "base/result.h"
#include "ui/backend.h"

namespace varnel::ui {

// The class name the backend's windows are registered under.
inline constexpr const wchar_t* kWin32WindowClass = L"VarnelWindow";

base::Result<std::unique_ptr<Backend>> make_win32_backend();

}  // namespace varnel::ui
