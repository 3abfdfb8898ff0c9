// varnel-gallery: a window showing every skinned control in its states. With
// --screenshot OUT.png it renders the window through the headless backend into a PNG file
// instead of opening it.
#include <CLI/CLI.hpp>
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/gallery/gallery.h"
#include "ui/application.h"
#include "ui/picture_codec.h"

namespace {

using namespace varnel;

// Caps the settling loop, so a control that asks for a paint at every paint cannot hang the
// screenshot; after eight paints the frame is taken as it stands.
constexpr int kMaxSettlingPaints = 8;

// Prints one failure on stderr as "varnel-gallery: what: message" and yields the exit code 1 that
// main returns.
int fail(const std::string& what, const base::Error& error) {
  std::fprintf(stderr, "varnel-gallery: %s: %s\n", what.c_str(), error.message.c_str());
  return 1;
}

int screenshot(ui::Window& window, const std::string& path) {
  window.show();
  // Controls that size themselves at their first paint ask for another one.
  for (int i = 0; i < kMaxSettlingPaints && window.needs_paint(); ++i) window.paint();
  // Encodes the window's frame as it stands after the settling paints.
  const base::Result<std::vector<uint8_t>> png = ui::encode_png(window.frame());
  if (!png) return fail(path, png.error());
  // trunc replaces an existing file. Open and write failures are only seen through flush, which
  // tests the stream's state after all of them.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
  if (!out.flush()) {
    std::fprintf(stderr, "varnel-gallery: %s: cannot be written\n", path.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Shows every skinned control in its states."};
  std::string shot;
  cli.add_option("--screenshot", shot, "render through the headless backend into this PNG file");
  CLI11_PARSE(cli, argc, argv);

  // No --screenshot path means an interactive SDL window; any path picks the headless backend, so
  // no display is needed.
  const ui::BackendKind kind = shot.empty() ? ui::BackendKind::kSdl : ui::BackendKind::kHeadless;
  base::Result<std::unique_ptr<ui::Application>> app = ui::make_application(kind);
  if (!app) return fail("no window system", app.error());
  base::Result<std::unique_ptr<ui::Window>> window = (*app)->create_window(ui::WindowOptions{
      .title = "Varnel gallery",
      .bounds = ui::Rect::of_size(0, 0, tools::gallery::kGalleryWidth, tools::gallery::kGalleryHeight),
      .borderless = false,
      .centered = true});
  if (!window) return fail("window", window.error());
  // The gallery is made after the window because it fills that window's client; it stays in scope,
  // alive, until main returns.
  base::Result<std::unique_ptr<tools::gallery::Gallery>> gallery = tools::gallery::Gallery::make(**window);
  if (!gallery) return fail("skin", gallery.error());
  // In screenshot mode the event loop never runs: the window is shown, painted and written out,
  // and screenshot's result is the exit code.
  if (!shot.empty()) return screenshot(**window, shot);
  (*window)->on_close = [&app](ui::Window&) { (*app)->quit(); };
  (*window)->show();
  (*app)->run();
  return 0;
}
