// varnel-skin: draws the project's skin artwork and writes it as PNG files into a folder
// (assets/skin of the source tree), from where the build embeds it.
#include <cstdio>
#include <fstream>
#include <string>

#include "tools/skin/skin_art.h"
#include "ui/picture_codec.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnel-skin OUTPUT_FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (const varnel::tools::skin::SkinArt& art : varnel::tools::skin::skin_art()) {
    const varnel::base::Result<std::vector<uint8_t>> png = varnel::ui::encode_png(art.draw());
    const std::string path = folder + "/" + art.name + ".png";
    if (!png) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), png.error().message.c_str());
      return 1;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png->data()), static_cast<std::streamsize>(png->size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
