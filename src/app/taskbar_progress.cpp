/*
 * Forwards a run's progress, value of total, to the window's native handle.
 */
#include "app/taskbar_progress.h"

namespace varnel::app {

void SetTaskbarProgress(ui::Window& window, uint64_t value, uint64_t total) {
  window.native().set_taskbar_progress(value, total);
}

}  // namespace varnel::app
