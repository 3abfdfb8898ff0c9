#pragma once
// The installer with its window: what a double click starts.
#include <ostream>
#include <string>

#include "ui/backend.h"

namespace varnel::app {

// The environment variable that picks the headless backend (runs without a display).
inline constexpr const char* kBackendVariable = "VARNEL_BACKEND";
// When set to 1, the window shows its first frame of the Ready page and the process ends:
// how start-up is measured.
inline constexpr const char* kExitAfterFirstFrameVariable = "VARNEL_EXIT_AFTER_FIRST_FRAME";

// Whether a window can be opened here: a display, or the headless backend asked for.
bool window_available();

// Opens the main window for the installer file `program` (Windows form) and runs it until
// it closes. Exit codes as for unattended runs: 0 the run succeeded, 1 it failed and was
// rolled back, 2 nothing was done (the window closed before a run, or could not open: why
// goes to `log`, and into a message box when the package is the cause).
int run_window(const std::string& program, std::ostream& log);

}  // namespace varnel::app
