// The screenshot viewer's cross-fade at 1024 x 768 on the headless backend: the main
// window's two viewers take turns, each change opening the next screenshot in the hidden
// viewer and fading it in over the shown one, which goes once the new one is opaque. A
// frame is one step of the fade: the viewer's timer tick and the repaint of every window
// that needs one (the first step of each change paints the new screenshot into its frame).
//
// Printed: the time of a frame, mean and worst, against the 60 frames per second budget,
// and against a reference measured in the same run: drawing a 1024 x 768 picture into a
// viewer-sized frame, the least a frame that shows a new screenshot can cost.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/screenshot_viewer.h"
#include "app/skin.h"
#include "tools/sample_art/sample_art.h"
#include "ui/application.h"
#include "ui/canvas.h"

namespace {

using namespace varnel;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1024;
constexpr int kHeight = 768;
constexpr int kChanges = 40;
constexpr double kFrameBudgetMs = 1000.0 / 60;
constexpr int kReferenceRuns = 50;

double milliseconds_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double reference_frame_ms(const ui::Picture& screenshot) {
  ui::Picture frame = ui::make_picture(kWidth + 20, kHeight + 18).value();
  std::vector<double> times;
  for (int i = 0; i < kReferenceRuns; ++i) {
    const Clock::time_point start = Clock::now();
    ui::Canvas(frame).draw(screenshot, ui::Point{9, 9});
    times.push_back(milliseconds_since(start));
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

void measure() {
  base::Result<std::unique_ptr<ui::Application>> made = ui::make_application(ui::BackendKind::kHeadless);
  if (!made) throw std::runtime_error(made.error().message);
  ui::Application& application = **made;
  const std::vector<ui::Picture> screenshots = {tools::sample_art::downtown_night(kWidth, kHeight),
                                                tools::sample_art::coast_sunset(kWidth, kHeight)};

  app::Skin skin;
  std::unique_ptr<app::TfrmScrinShot> viewers[2];
  int current = 0;
  const app::ScreenshotViewerOwner owner{
      .picture_count = [&] { return static_cast<int>(screenshots.size()); },
      .current_index = [&] { return current; },
      .choose = [](int) {},
      .forget_shown = [] {},
      .moved = [](ui::Point) {},
      .hide_others =
          [&](app::TfrmScrinShot& opaque) {
            for (auto& viewer : viewers) {
              if (viewer.get() != &opaque) viewer->window().hide();
            }
          },
  };
  for (auto& viewer : viewers) {
    base::Result<std::unique_ptr<app::TfrmScrinShot>> viewer_made = app::TfrmScrinShot::make(application, skin, owner);
    if (!viewer_made) throw std::runtime_error(viewer_made.error().message);
    viewer = std::move(*viewer_made);
  }
  if (base::Status status = skin.status(); !status) throw std::runtime_error(status.error().message);

  std::vector<double> frames;
  const ui::Point centre{800, 500};
  for (int change = 0; change < kChanges; ++change) {
    current = change % 2;
    app::TfrmScrinShot& shown = *viewers[current];
    shown.Prepare(screenshots[static_cast<size_t>(current)], centre);
    shown.Show();
    // The fade runs until the viewer is opaque and the other one is gone.
    while (true) {
      const Clock::time_point start = Clock::now();
      const bool fading = shown.Timer1.running();
      if (fading) shown.Timer1Timer();
      for (auto& viewer : viewers) {
        if (viewer->window().needs_paint()) viewer->window().paint();
      }
      frames.push_back(milliseconds_since(start));
      if (!fading) break;
    }
  }

  const double mean = std::accumulate(frames.begin(), frames.end(), 0.0) / static_cast<double>(frames.size());
  const double worst = *std::max_element(frames.begin(), frames.end());
  const double reference = reference_frame_ms(screenshots[0]);
  std::printf("the screenshot viewer's cross-fade at %d x %d, headless (%d changes, %zu frames)\n", kWidth, kHeight,
              kChanges, frames.size());
  std::printf("  frame time: mean %.3f ms, worst %.3f ms (budget at 60 frames per second: %.1f ms: %s)\n", mean, worst,
              kFrameBudgetMs, worst <= kFrameBudgetMs ? "held" : "missed");
  std::printf("  reference, one 1024 x 768 picture drawn into a frame: %.3f ms; worst frame / reference: %.1f\n",
              reference, worst / reference);
}

}  // namespace

int main() {
  try {
    measure();
  } catch (const std::exception& failure) {
    std::cerr << "bench_viewer_fade: " << failure.what() << "\n";
    return 1;
  }
  return 0;
}
