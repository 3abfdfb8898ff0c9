// Captions in the families, sizes and styles the windows use, kept as a golden picture that
// every build's text engine must draw: FreeType here, DirectWrite on Windows. Rebuild it
// after a deliberate change of the text drawing with:
//   VARNEL_UPDATE_GOLDEN=1 ui_tests --gtest_filter='TextGolden.*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/blend.h"
#include "ui/canvas.h"
#include "ui/picture_codec.h"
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
  const Picture captions = render_captions();
  if (std::getenv("VARNEL_UPDATE_GOLDEN")) {
    const std::vector<uint8_t> png = encode_png(captions).value();
    std::ofstream(kGolden, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                  static_cast<std::streamsize>(png.size()));
    GTEST_SKIP() << "golden picture written to " << kGolden;
  }
  std::ifstream in(kGolden, std::ios::binary);
  ASSERT_TRUE(in) << kGolden;
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const base::Result<Picture> golden = decode_png(bytes);
  ASSERT_TRUE(golden) << golden.error().message;
  ASSERT_EQ(golden->width(), captions.width());
  ASSERT_EQ(golden->height(), captions.height());
  int differing = 0;
  for (int y = 0; y < captions.height(); ++y) {
    for (int x = 0; x < captions.width(); ++x) {
      const Color a = load(captions.pixel(x, y)), b = load(golden->pixel(x, y));
      const int worst = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
      if (worst > kChannelTolerance) ++differing;
    }
  }
  const double share = static_cast<double>(differing) / (captions.width() * captions.height());
  EXPECT_LE(share, kAllowedDifferingShare) << differing << " pixels differ from " << kGolden;
}

}  // namespace
}  // namespace varnel::ui
