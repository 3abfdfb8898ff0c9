#include "assets_embed/skin_assets.h"

#include <gtest/gtest.h>

#include <string>

#include "tools/skin/skin_art.h"

namespace varnel::assets {
namespace {

struct Expected {
  const char* name;
  int width;
  int height;
};

// The sizes the windows and controls are laid out for.
constexpr Expected kSizes[] = {
    {"main_background", 1095, 601},
    {"mod_frame", 600, 44},
    {"model_frame", 391, 232},
    {"path_frame", 640, 28},
    {"finish_frame", 763, 88},
    {"check_box", 12, 48},
    {"slider_thumb", 16, 22},
    {"slider_track", 3, 1},
    {"model_slider_thumb", 32, 44},
    {"model_slider_track", 5, 1},
    {"progress_background", 241, 28},
    {"progress_fill", 243, 26},
    {"progress_left", 9, 28},
    {"progress_right", 9, 28},
    {"arrow_up", 136, 32},
    {"arrow_down", 136, 32},
    {"close", 136, 32},
    {"install_left", 12, 48},
    {"install_center", 4, 48},
    {"install_right_hover", 12, 48},
    {"exit_left", 10, 36},
    {"exit_center_hover", 4, 36},
    {"open_right", 8, 28},
    {"lang_left_hover", 12, 24},
    {"type_left", 10, 14},
    {"type_right_hover", 10, 14},
    {"flag_ru", 28, 24},
    {"flag_en", 28, 24},
    {"flag_de", 28, 24},
};

TEST(SkinAssets, EachPictureDecodesInTheSizeItIsLaidOutFor) {
  for (const Expected& e : kSizes) {
    const base::Result<ui::Picture> picture = skin_picture(e.name);
    ASSERT_TRUE(picture) << e.name << ": " << picture.error().message;
    EXPECT_EQ(picture->width(), e.width) << e.name;
    EXPECT_EQ(picture->height(), e.height) << e.name;
  }
}

TEST(SkinAssets, AllSixteenShadowPiecesAreFourByFour) {
  for (int n = 1; n <= 16; ++n) {
    const std::string name = "PngImage_" + std::to_string(n);
    const base::Result<ui::Picture> picture = skin_picture(name);
    ASSERT_TRUE(picture) << name;
    EXPECT_EQ(picture->width(), 4) << name;
    EXPECT_EQ(picture->height(), 4) << name;
  }
}

TEST(SkinAssets, EveryEmbeddedFileIsAPictureAndNamesAreSorted) {
  std::string_view previous;
  for (const EmbeddedAsset& asset : skin_assets()) {
    EXPECT_LT(previous, asset.name);
    EXPECT_TRUE(skin_picture(asset.name)) << asset.name;
    previous = asset.name;
  }
}

// The committed files are what the artwork code draws now: a change to the drawing that
// was not followed by running varnel-skin shows here.
TEST(SkinAssets, EmbeddedPicturesAreTheArtworkAsDrawn) {
  size_t drawn = 0;
  for (const tools::skin::SkinArt& art : tools::skin::skin_art()) {
    const base::Result<ui::Picture> embedded = skin_picture(art.name);
    ASSERT_TRUE(embedded) << art.name << " is drawn but not in assets/skin";
    EXPECT_TRUE(*embedded == art.draw()) << art.name << " differs from its drawing; run varnel-skin";
    ++drawn;
  }
  EXPECT_EQ(drawn, skin_assets().size()) << "assets/skin holds pictures that nothing draws";
}

TEST(SkinAssets, UnknownNameIsNotFound) {
  EXPECT_TRUE(skin_asset_bytes("no_such_picture").empty());
  const base::Result<ui::Picture> missing = skin_picture("check_bo");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, base::error::kFileNotFound);
}

}  // namespace
}  // namespace varnel::assets
