#pragma once
// The sample mod's pictures, drawn by code like the skin: its screenshots (stylised scenes
// of the game's streets in the sizes players' screenshots come in) and the pictures of the
// models in its catalogue. varnel-sample-art writes them below the sample mod's folder.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "ui/picture.h"

namespace varnel::tools::sample_art {

enum class ArtFormat { kPng, kJpeg };

struct SampleArt {
  std::string path;  // below examples/sample-mod/pictures
  int width = 0;
  int height = 0;
  ArtFormat format = ArtFormat::kPng;
  std::function<ui::Picture(int width, int height)> draw;
};

std::vector<SampleArt> sample_art();

// The bytes of the file: PNG, or JPEG at the quality of the sample's screenshots.
base::Result<std::vector<uint8_t>> encode_art(const SampleArt& art, const ui::Picture& picture);

// The scenes, each laid out for any size but composed for the one the sample uses.
ui::Picture downtown_night(int width, int height);
ui::Picture coast_sunset(int width, int height);
ui::Picture neon_alley(int width, int height);
ui::Picture beach_boulevard(int width, int height);
// A catalogue picture: the car in a dim studio.
ui::Picture white_coupe(int width, int height);
ui::Picture red_coupe(int width, int height);

}  // namespace varnel::tools::sample_art
