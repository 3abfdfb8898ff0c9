// Captions in the families, sizes and styles the windows use, kept as a golden picture that
// every build's text engine must draw: FreeType here, DirectWrite on Windows. Rebuild it
// after a deliberate change of the text drawing with:
//   VARNEL_UPDATE_GOLDEN=1 ui_tests --gtest_filter='TextGolden.*'
#include <gtest/gtest.h>

#include <filesystem>

#include "ui/canvas.h"
#include "ui_fixtures.h"

namespace varnel::ui {
namespace {

const std::filesystem::path kGolden = std::filesystem::path(VARNEL_TEST_SOURCE_DIR) / "text_golden.png";

// Text drawn by another FreeType release, or by the system's engine from other font files
// of the same metrics, may move a few pixels of its edges; anything beyond this is a change
// of the text drawing. (Under Wine, DirectWrite draws the stand-in fonts exactly as here.)
constexpr int kChannelTolerance = 40;
constexpr double kAllowedDifferingShare = 0.005;

Picture render_captions() {
  const struct {
    Font font;
    const char* text;
  } lines[] = {
      {Font{"Arial", 11}, "Install the modification"},
      {Font{"Arial", 11, true}, "Установить Install"},
      {Font{"Tahoma", 11}, "Game folder: C:\\Games\\GTA San Andreas"},
      {Font{"Arial", 13}, "Hello, world 0123456789"},
      {Font{"Arial", 20, true, false, false, Color{40, 90, 200, 255}}, "Ready to install"},
      {Font{"Times New Roman", 14, false, true}, "Author: Driver99"},
      {Font{"Arial", 11, false, false, true}, "an underlined link\tafter a tab"},
  };
  Picture picture = make_picture(320, 180).value();
  Canvas canvas(picture);
  canvas.fill(Rect{0, 0, picture.width(), picture.height()}, Color{255, 255, 255, 255}, Blend::kCopy);
  int y = 4;
  for (const auto& line : lines) {
    testing::text_engine().draw(canvas, line.font, Point{6, y}, line.text);
    y += testing::text_engine().metrics(line.font).line_height() + 8;
  }
  return picture;
}

TEST(TextGolden, CaptionsLookAsTheGoldenPicture) {
  testing::expect_golden(render_captions(), kGolden, kChannelTolerance, kAllowedDifferingShare);
}

}  // namespace
}  // namespace varnel::ui
