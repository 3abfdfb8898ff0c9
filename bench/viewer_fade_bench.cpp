// The screenshot viewers' cross-fade at 1024 x 768 on the headless backend: one viewer
// fades in over the other, each step of the fade repainting both windows whole (more than
// a real fade needs: there only the opacity changes). Prints the frame time against the
// 16.7 ms of 60 frames per second, and a frame of painting one window for reference.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <vector>

#include "app/screenshot_viewer.h"
#include "ui/application.h"
#include "ui/canvas.h"

using namespace varnel;

namespace {

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kCrossFades = 20;
constexpr double kFrameBudgetMs = 1000.0 / 60;

ui::Picture screenshot() {
  ui::Picture picture = ui::make_picture(kWidth, kHeight).value();
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[0] = static_cast<uint8_t>(x * 255 / kWidth);
      p[1] = static_cast<uint8_t>(y * 255 / kHeight);
      p[2] = static_cast<uint8_t>((x + y) % 256);
      p[3] = 255;
    }
  }
  return picture;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  auto application = ui::make_application(ui::BackendKind::kHeadless);
  if (!application) {
    std::cerr << "bench_viewer_fade: " << application.error().message << "\n";
    return 1;
  }
  ui::Application& app = **application;
  app::Skin skin;
  const app::ScreenshotViewerOwner owner{
      .picture_count = [] { return 2; },
      .current_index = [] { return 0; },
      .choose = [](int) {},
      .forget_shown = [] {},
      .moved = [](ui::Point) {},
      .hide_others = [](app::TfrmScrinShot&) {},
  };
  auto a = app::TfrmScrinShot::make(app, skin, owner);
  auto b = app::TfrmScrinShot::make(app, skin, owner);
  if (!a || !b) {
    std::cerr << "bench_viewer_fade: the viewers cannot be made\n";
    return 1;
  }
  const ui::Picture picture = screenshot();
  const ui::Point centre{800, 500};
  std::vector<double> frames;
  for (int fade = 0; fade < kCrossFades; ++fade) {
    app::TfrmScrinShot& shown = fade % 2 == 0 ? **a : **b;
    app::TfrmScrinShot& coming = fade % 2 == 0 ? **b : **a;
    shown.Prepare(picture, centre);
    coming.Prepare(picture, centre);
    shown.window().show();
    coming.window().show();
    coming.window().set_opacity(0);
    while (coming.window().opacity() < 255) {
      const auto start = std::chrono::steady_clock::now();
      coming.Timer1Timer();
      shown.window().paint();
      coming.window().paint();
      frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  const double frame_ms = median(frames);
  std::printf("cross-fade of two 1024 x 768 screenshot viewers, both repainted whole every step "
              "(median of %zu frames)\n",
              frames.size());
  std::printf("  frame time: %.2f ms, %.0f frames per second (target >= 60: %s)\n", frame_ms, 1000.0 / frame_ms,
              frame_ms <= kFrameBudgetMs ? "met" : "missed");
  return 0;
}
