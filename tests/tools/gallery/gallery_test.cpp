#include "tools/gallery/gallery.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "ui/canvas.h"
#include "ui/picture_codec.h"
#include "ui/ui_fixtures.h"

namespace varnel::tools::gallery {
namespace {

// The controls' part of the gallery (below the main window's background, which the
// asset tests compare on their own), kept as the golden picture. Rebuild it after a
// deliberate change of the look with: VARNEL_UPDATE_GOLDEN=1 gallery_tests
constexpr int kSheetTop = 601;
const std::filesystem::path kGolden = std::filesystem::path(VARNEL_TEST_SOURCE_DIR) / "gallery_golden.png";

// Text drawn by another FreeType release may move a few pixels of its edges; anything
// beyond this is a change of the look.
constexpr int kChannelTolerance = 40;
constexpr double kAllowedDifferingShare = 0.005;

// The gallery in a headless window, painted until it settles.
struct ShownGallery {
  ShownGallery()
      : window(harness.app->create_window({"gallery", ui::Rect::of_size(0, 0, kGalleryWidth, kGalleryHeight)}).value()),
        gallery(Gallery::make(*window).value()) {
    window->show();
    for (int i = 0; i < 8 && window->needs_paint(); ++i) window->paint();
  }
  ui::testing::HeadlessApp harness;
  std::unique_ptr<ui::Window> window;
  std::unique_ptr<Gallery> gallery;
};

ui::Picture render_sheet() {
  ShownGallery shown;
  return ui::crop(shown.window->frame(), ui::Rect{0, kSheetTop, kGalleryWidth, kGalleryHeight}).value();
}

TEST(Gallery, ControlsLookAsTheGoldenPicture) {
  ui::testing::expect_golden(render_sheet(), kGolden, kChannelTolerance, kAllowedDifferingShare);
}

TEST(Gallery, SampleBandShowsTheSampleModsRecords) {
  ShownGallery shown;
  const controls::KestPageGraphicControl& catalogue = shown.gallery->catalogue();
  // The "V6" record: an "All" page that gathers every model, and one category.
  EXPECT_EQ(catalogue.rTabs(), (std::vector<std::string>{"All", "Sports cars"}));
  for (int page = 0; page < 2; ++page) {
    ASSERT_EQ(catalogue.image_count(page), 2) << page;
    EXPECT_EQ(catalogue.fImageDataList(page, 0)->name, "Cheetah");
    EXPECT_EQ(catalogue.fImageDataList(page, 0)->id, 415u);
    EXPECT_EQ(catalogue.fImageDataList(page, 1)->name, "Infernus");
    EXPECT_FALSE(catalogue.fImageDataList(page, 1)->picture.empty());
  }
  EXPECT_EQ(catalogue.rActiveTabIndex(), 0);
  EXPECT_FALSE(catalogue.fImageDataList(0, 0)->enabled);
  EXPECT_EQ(catalogue.fImageDataList(0, 0)->hint, "Model is replaced by Street Kings");
  EXPECT_TRUE(catalogue.fImageDataList(0, 1)->enabled);
  // The "V2" record's four screenshots: two in the strip's cells, two more below them.
  EXPECT_EQ(shown.gallery->strip().rImagesCount(), 4);
  EXPECT_TRUE(shown.gallery->strip().FindFirst());
  EXPECT_FALSE(shown.gallery->strip().FindNext());
}

TEST(Gallery, ScreenshotOptionWritesTheWholeWindow) {
  const char* bin = std::getenv("VARNEL_BIN");
  ASSERT_NE(bin, nullptr);
  const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / "gallery_screenshot";
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const std::filesystem::path shot = folder / "shot.png";
  const std::string command = std::string(bin) + "/varnel-gallery --screenshot '" + shot.string() + "'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  std::ifstream in(shot, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const base::Result<ui::Picture> picture = ui::decode_png(bytes);
  ASSERT_TRUE(picture) << picture.error().message;
  EXPECT_EQ(picture->width(), kGalleryWidth);
  EXPECT_EQ(picture->height(), kGalleryHeight);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace varnel::tools::gallery
