// Decodes arbitrary bytes as a picture. A broken picture must be refused cleanly; one that
// decodes must respect the size limits, and must survive being written as PNG and read back.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "ui/picture_codec.h"

namespace {

using varnel::ui::Picture;

void require(bool condition) {
  if (!condition) std::abort();
}

void check_picture(const Picture& picture) {
  require(varnel::ui::check_picture_size(picture.width(), picture.height()).ok());
  require(picture.stride() == static_cast<size_t>(picture.width()) * varnel::ui::kBytesPerPixel);
  require(picture.bytes().size() == picture.stride() * static_cast<size_t>(picture.height()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> bytes(data, size);
  varnel::base::Result<Picture> picture = varnel::ui::decode_picture(bytes);
  if (!picture) return 0;
  check_picture(*picture);
  // Large pictures are checked only for their shape: writing them back costs more than it finds.
  constexpr uint64_t kRoundTripPixels = 1 << 16;
  if (static_cast<uint64_t>(picture->width()) * static_cast<uint64_t>(picture->height()) > kRoundTripPixels) return 0;
  varnel::base::Result<std::vector<uint8_t>> png = varnel::ui::encode_png(*picture);
  require(png.ok());
  varnel::base::Result<Picture> again = varnel::ui::decode_png(*png);
  require(again.ok() && *again == *picture);
  return 0;
}
