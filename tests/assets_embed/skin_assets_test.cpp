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
    {"model_window_background", 795, 736},
    {"model_tab", 18, 26},
    {"model_tab_hover", 18, 26},
    {"model_tab_active", 18, 36},
    {"model_card", 128, 115},
    {"model_card_replaced", 128, 115},
    {"model_replaced_band", 128, 115},
    {"model_window_shadow", 656, 7},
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

// The model window is cut to its painting by a colour key: what its outline is drawn from
// has no half-transparent pixel that the key colour could shine through; the tabs are keyed
// by a colour of their own and have no transparent pixel at all.
TEST(SkinAssets, ModelWindowPicturesAreOpaqueOrTransparentNothingBetween) {
  struct Case {
    const char* name;
    bool keyed_by_colour;
  };
  for (const Case& c : {Case{"model_window_background", false}, Case{"model_window_shadow", false},
                        Case{"model_tab", true}, Case{"model_tab_hover", true}, Case{"model_tab_active", true}}) {
    const base::Result<ui::Picture> picture = skin_picture(c.name);
    ASSERT_TRUE(picture) << c.name;
    int between = 0, transparent = 0;
    for (int y = 0; y < picture->height(); ++y) {
      for (int x = 0; x < picture->width(); ++x) {
        const uint8_t alpha = picture->pixel(x, y)[ui::kAlpha];
        if (alpha != 0 && alpha != ui::kOpaque) ++between;
        if (alpha == 0) ++transparent;
      }
    }
    EXPECT_EQ(between, 0) << c.name;
    if (c.keyed_by_colour) {
      EXPECT_EQ(transparent, 0) << c.name;
    }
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
