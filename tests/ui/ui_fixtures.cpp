#include "ui_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ui/blend.h"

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

std::unique_ptr<TextEngine> shared_text_engine() { return std::make_unique<SharedTextEngine>(); }

Rect inked(const Picture& p) {
  Rect box{p.width(), p.height(), 0, 0};
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      if (load(p.pixel(x, y)) == Color{255, 255, 255, 255}) continue;
      box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

HeadlessApp::HeadlessApp() {
  auto headless = std::make_unique<HeadlessBackend>();
  auto manual = std::make_unique<ManualClock>();
  backend = headless.get();
  clock = manual.get();
  app = std::make_unique<Application>(std::move(headless), shared_text_engine(), std::move(manual));
}

}  // namespace varnel::ui::testing
