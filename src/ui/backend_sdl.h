#pragma once
// The SDL2 window backend (Linux): borderless windows with opacity, moved by dragging.
#include <memory>

#include "base/result.h"
#include "ui/backend.h"

namespace varnel::ui {

// Fails when SDL's video cannot start (no display).
base::Result<std::unique_ptr<Backend>> make_sdl_backend();

}  // namespace varnel::ui
