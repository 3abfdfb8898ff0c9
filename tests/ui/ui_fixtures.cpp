#include "ui_fixtures.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace varnel::ui::testing {

namespace {

// Forwards to the shared engine, so that each application can own "its" engine.
class SharedTextEngine final : public TextEngine {
 public:
  FontMetrics metrics(const Font& font) override { return text_engine().metrics(font); }
  int width(const Font& font, std::string_view line) override { return text_engine().width(font, line); }
  void draw(Canvas& canvas, const Font& font, Point at, std::string_view line) override {
    text_engine().draw(canvas, font, at, line);
  }
};

}  // namespace

TextEngine& text_engine() {
  static std::unique_ptr<TextEngine> engine = [] {
    base::Result<std::unique_ptr<TextEngine>> made = make_text_engine();
    if (!made) {
      ADD_FAILURE() << "no text engine: " << made.error().message;
      std::abort();
    }
    return std::move(*made);
  }();
  return *engine;
}

HeadlessApp::HeadlessApp() {
  auto headless = std::make_unique<HeadlessBackend>();
  auto manual = std::make_unique<ManualClock>();
  backend = headless.get();
  clock = manual.get();
  app = std::make_unique<Application>(std::move(headless), std::make_unique<SharedTextEngine>(), std::move(manual));
}

}  // namespace varnel::ui::testing
