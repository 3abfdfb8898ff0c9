#pragma once
// The progress of a run on the window's taskbar button, value of total; nothing where the
// system shows no such progress.
#include <cstdint>

#include "ui/window.h"

namespace varnel::app {

void SetTaskbarProgress(ui::Window& window, uint64_t value, uint64_t total);

}  // namespace varnel::app
