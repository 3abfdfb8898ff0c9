// varnel-sample-art: draws the sample mod's screenshots and model pictures and writes them
// into a folder (examples/sample-mod/pictures of the source tree).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tools/sample_art/sample_art.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: varnel-sample-art OUTPUT_FOLDER\n");
    // Exit code 2 marks wrong usage, apart from 1, which marks a failed encode or write.
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  for (const varnel::tools::sample_art::SampleArt& art : varnel::tools::sample_art::sample_art()) {
    const std::filesystem::path path = folder / art.path;
    // Each entry is drawn at its own listed width and height, then encoded by its format. The
    // first failure ends the run, and files already written stay in place.
    const varnel::base::Result<std::vector<uint8_t>> bytes = encode_art(art, art.draw(art.width, art.height));
    if (!bytes) {
      std::fprintf(stderr, "%s: %s\n", path.c_str(), bytes.error().message.c_str());
      return 1;
    }
    std::error_code ignored;
    // The error is ignored here: if the folder cannot be made, opening the file fails, and the
    // flush check below reports it.
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes->data()), static_cast<std::streamsize>(bytes->size()));
    if (!out.flush()) {
      std::fprintf(stderr, "%s: cannot be written\n", path.c_str());
      return 1;
    }
    std::printf("%s: %d x %d, %zu bytes\n", art.path.c_str(), art.width, art.height, bytes->size());
  }
  return 0;
}
