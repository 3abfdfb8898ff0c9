// The screenshot viewer's cross-fade at 1024 x 768 on the headless backend: the main
// window's two viewers take turns, each change opening the next screenshot in the hidden
// viewer and fading it in over the shown one, which goes once the new one is opaque. A
// frame is one step of the fade: the viewer's timer tick and the repaint of every window
// that needs one (the first step of each change paints the new screenshot into its frame).
//
// Printed apart: the first frame of each change, which paints the new screenshot while its
// viewer is still fully transparent (nothing on the screen moves then), against a reference
// measured in the same run, drawing a 1024 x 768 picture into a viewer-sized frame, the
// least such a frame can cost; and the frames of the fade itself, mean and worst, against
// the budget of 60 frames per second.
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

  std::vector<double> first_frames, fade_frames;
  const ui::Point centre{800, 500};
  for (int change = 0; change < kChanges; ++change) {
    current = change % 2;
    app::TfrmScrinShot& shown = *viewers[current];
    const Clock::time_point opened = Clock::now();
    shown.Prepare(screenshots[static_cast<size_t>(current)], centre);
    shown.Show();
    shown.window().paint();
    first_frames.push_back(milliseconds_since(opened));
    // The fade runs until the viewer is opaque and the other one is gone.
    while (shown.Timer1.running()) {
      const Clock::time_point start = Clock::now();
      shown.Timer1Timer();
      for (auto& viewer : viewers) {
        if (viewer->window().needs_paint()) viewer->window().paint();
      }
      fade_frames.push_back(milliseconds_since(start));
    }
  }

  const auto mean = [](const std::vector<double>& times) {
    return std::accumulate(times.begin(), times.end(), 0.0) / static_cast<double>(times.size());
  };
  const double worst_first = *std::max_element(first_frames.begin(), first_frames.end());
  const double worst_fade = *std::max_element(fade_frames.begin(), fade_frames.end());
  const double reference = reference_frame_ms(screenshots[0]);
  std::printf("the screenshot viewer's cross-fade at %d x %d, headless (%d changes)\n", kWidth, kHeight, kChanges);
  std::printf("  fade frames (%zu): mean %.3f ms, worst %.3f ms (budget at 60 frames per second: %.1f ms: %s)\n",
              fade_frames.size(), mean(fade_frames), worst_fade, kFrameBudgetMs,
              worst_fade <= kFrameBudgetMs ? "held" : "missed");
  std::printf("  first frame of a change, the new screenshot painted while transparent: mean %.1f ms, worst %.1f ms\n",
              mean(first_frames), worst_first);
  std::printf("  reference, one %d x %d picture drawn into a frame: %.1f ms; first frame / reference: %.1f\n", kWidth,
              kHeight, reference, mean(first_frames) / reference);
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
