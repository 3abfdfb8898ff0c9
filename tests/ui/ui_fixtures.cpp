/*
 * Shared test fixtures. There is one process-wide text engine, made on first use, and forwarders
 * that let each Application own an engine while every call reaches that one instance. There is
 * also a bounding box of the pixels that are not opaque white, and a golden-picture check with a
 * per-channel tolerance. Last is a headless application on a manual clock. HeadlessApp keeps raw
 * pointers to its backend and clock before handing ownership to the Application, so tests can post
 * input and move time through objects the Application owns.
 */
#include "ui_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "ui/blend.h"
#include "ui/picture_codec.h"

namespace varnel::ui::testing {

namespace {

// Forwards to the shared engine, so that each application can own "its" engine.
class SharedTextEngine final : public TextEngine {
 public:
  // Each call looks up text_engine() when it runs, so a forwarder holds no state of its own.
  FontMetrics metrics(const Font& font) override { return text_engine().metrics(font); }
  int width(const Font& font, std::string_view line) override { return text_engine().width(font, line); }
  void draw(Canvas& canvas, const Font& font, Point at, std::string_view line) override {
    text_engine().draw(canvas, font, at, line);
  }
};

}  // namespace

TextEngine& text_engine() {
  // A function-local static is built once, on the first call, and the language makes that first
  // build safe across threads. Every later call reuses it.
  static std::unique_ptr<TextEngine> engine = [] {
    base::Result<std::unique_ptr<TextEngine>> made = make_text_engine();
    if (!made) {
      ADD_FAILURE() << "no text engine: " << made.error().message;
      // Callers need a reference and there is no engine to give them. So the failure is recorded
      // and the process ends, rather than handing back a dangling reference.
      std::abort();
    }
    return std::move(*made);
  }();
  return *engine;
}

// Every call makes a new forwarder, but all of them reach the same engine.
std::unique_ptr<TextEngine> shared_text_engine() { return std::make_unique<SharedTextEngine>(); }

Rect inked(const Picture& p) {
  // The box starts inverted (left = width, top = height, right = bottom = 0), so the first inked
  // pixel sets all four sides. With no ink it stays inverted and therefore empty. One grey pixel
  // at (3, 4) gives {3, 4, 4, 5}.
  Rect box{p.width(), p.height(), 0, 0};
  for (int y = 0; y < p.height(); ++y) {
    for (int x = 0; x < p.width(); ++x) {
      // Only exactly opaque white is skipped. A white pixel with any transparency counts as ink.
      if (load(p.pixel(x, y)) == Color{255, 255, 255, 255}) continue;
      box = Rect{std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    }
  }
  return box;
}

void expect_golden(const Picture& picture, const std::filesystem::path& golden, int channel_tolerance,
                   double allowed_share) {
  // In update mode the golden file is rewritten from this picture and the test is skipped, so no
  // comparison runs.
  if (std::getenv("VARNEL_UPDATE_GOLDEN")) {
    const std::vector<uint8_t> png = encode_png(picture).value();
    std::ofstream(golden, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "golden picture written to " << golden;
  }
  std::ifstream in(golden, std::ios::binary);
  // ASSERT_* returns from this function on failure, so a missing file or a size mismatch ends the
  // check before any pixel is read.
  ASSERT_TRUE(in) << golden;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const base::Result<Picture> expected = decode_png(bytes);
  ASSERT_TRUE(expected) << expected.error().message;
  ASSERT_EQ(expected->width(), picture.width());
  ASSERT_EQ(expected->height(), picture.height());
  int differing = 0;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const Color a = load(picture.pixel(x, y)), b = load(expected->pixel(x, y));
      // A pixel is judged by its single worst channel. For example, (10, 20, 30, 255) against (12,
      // 20, 27, 255) differs by 3, so it counts as differing only if the tolerance is below 3.
      const int worst = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
      if (worst > channel_tolerance) ++differing;
    }
  }
  // For a 200 x 100 picture with 50 differing pixels, the share is 50 / 20000 = 0.0025.
  const double share = static_cast<double>(differing) / (picture.width() * picture.height());
  EXPECT_LE(share, allowed_share) << differing << " pixels differ from " << golden;
}

HeadlessApp::HeadlessApp() {
  auto headless = std::make_unique<HeadlessBackend>();
  auto manual = std::make_unique<ManualClock>();
  // The raw pointers are taken before the unique_ptrs are moved into the Application. A move keeps
  // the object's address, so the pointers stay valid for as long as the Application lives.
  backend = headless.get();
  clock = manual.get();
  app = std::make_unique<Application>(std::move(headless), shared_text_engine(), std::move(manual));
}

}  // namespace varnel::ui::testing
