#pragma once
// What the window and text tests share: the system's text engine (loaded once, since
// fontconfig reads every font on the machine) and a headless application on a manual clock.
#include <filesystem>
#include <memory>

#include "ui/application.h"
#include "ui/backend_headless.h"
#include "ui/clock.h"
#include "ui/geometry.h"
#include "ui/picture.h"
#include "ui/text.h"

namespace varnel::ui::testing {

// The FreeType engine with the stand-in fonts; the tests that use it fail when it is missing.
TextEngine& text_engine();
// An engine for an application to own that forwards to text_engine().
std::unique_ptr<TextEngine> shared_text_engine();

// The smallest rectangle around every pixel that is not opaque white (empty when none).
Rect inked(const Picture& picture);

// Expects `picture` to look as the golden PNG file: a pixel differs when one of its channels
// is more than `channel_tolerance` away, and at most `allowed_share` of the pixels may differ.
// With VARNEL_UPDATE_GOLDEN set it writes the picture as the golden one and skips the test.
void expect_golden(const Picture& picture, const std::filesystem::path& golden, int channel_tolerance,
                   double allowed_share);

// A headless application whose clock moves only when the test moves it.
struct HeadlessApp {
  HeadlessApp();
  HeadlessBackend* backend = nullptr;
  ManualClock* clock = nullptr;
  std::unique_ptr<Application> app;
};

}  // namespace varnel::ui::testing
