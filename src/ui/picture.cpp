#include "ui/picture.h"

#include <new>
#include <string>

namespace varnel::ui {

using base::make_error;
using base::error::kInvalidData;
using base::error::kNotEnoughMemory;

base::Status check_picture_size(uint64_t width, uint64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  if (width == 0 || height == 0) return make_error(kInvalidData, "picture of " + size + " pixels is empty");
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    return make_error(kInvalidData, "picture of " + size + " pixels is too large (at most " +
                                        std::to_string(kMaxPictureSide) + " per side and " +
                                        std::to_string(kMaxPicturePixels) + " pixels)");
  }
  return {};
}

base::Result<Picture> make_picture(uint64_t width, uint64_t height) {
  if (base::Status size = check_picture_size(width, height); !size) return size.error();
  Picture picture;
  picture.width_ = static_cast<int>(width);
  picture.height_ = static_cast<int>(height);
  picture.stride_ = static_cast<size_t>(width) * kBytesPerPixel;
  try {
    picture.pixels_.assign(picture.stride_ * static_cast<size_t>(height), 0);
  } catch (const std::bad_alloc&) {
    return make_error(kNotEnoughMemory, "not enough memory for a picture of " + std::to_string(width) + " x " +
                                            std::to_string(height) + " pixels");
  }
  return picture;
}

}  // namespace varnel::ui
