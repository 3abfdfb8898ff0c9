/*
 * Checks picture sizes against the side and pixel limits, and allocates zeroed pixel buffers in
 * make_picture only after that check passes. Picture copies are deep, moves leave the source
 * empty, and equality compares sizes and bytes.
 */
#include "ui/picture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace varnel::ui {

using base::make_error;
using base::error::kInvalidData;
using base::error::kNotEnoughMemory;

base::Status check_picture_size(uint64_t width, uint64_t height) {
  const std::string size = std::to_string(width) + " x " + std::to_string(height);
  // The empty test comes first, so zero sizes get their own message.
  if (width == 0 || height == 0) return make_error(kInvalidData, "picture of " + size + " pixels is empty");
  // The side tests short-circuit before the product, so it is formed only from sides of at most
  // 16384 and cannot overflow 64 bits.
  if (width > kMaxPictureSide || height > kMaxPictureSide || width * height > kMaxPicturePixels) {
    return make_error(kInvalidData, "picture of " + size + " pixels is too large (at most " +
                                        std::to_string(kMaxPictureSide) + " per side and " +
                                        std::to_string(kMaxPicturePixels) + " pixels)");
  }
  return {};
}

Picture::Picture(const Picture& other) : width_(other.width_), height_(other.height_), stride_(other.stride_) {
  // Copying an empty picture keeps its sizes and leaves the buffer null.
  if (other.pixels_ == nullptr) return;
  // A copy that cannot get its memory fails as operator new does.
  pixels_.reset(static_cast<uint8_t*>(std::malloc(size())));
  if (!pixels_) throw std::bad_alloc();
  std::memcpy(pixels_.get(), other.pixels_.get(), size());
}

Picture& Picture::operator=(const Picture& other) {
  // The copy is made first and then moved in, so a thrown bad_alloc leaves this picture unchanged.
  if (this != &other) *this = Picture(other);
  return *this;
}

Picture::Picture(Picture&& other) noexcept
    : width_(std::exchange(other.width_, 0)),
      height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)),
      pixels_(std::move(other.pixels_)) {}

Picture& Picture::operator=(Picture&& other) noexcept {
  width_ = std::exchange(other.width_, 0);
  height_ = std::exchange(other.height_, 0);
  stride_ = std::exchange(other.stride_, 0);
  pixels_ = std::move(other.pixels_);
  return *this;
}

bool operator==(const Picture& a, const Picture& b) {
  // An empty picture's bytes() is an empty span, so two empty pictures of equal size compare
  // equal.
  return a.width_ == b.width_ && a.height_ == b.height_ && std::ranges::equal(a.bytes(), b.bytes());
}

base::Result<Picture> make_picture(uint64_t width, uint64_t height) {
  if (base::Status size = check_picture_size(width, height); !size) return size.error();
  Picture picture;
  picture.width_ = static_cast<int>(width);
  picture.height_ = static_cast<int>(height);
  // Rows are packed: a picture 10 pixels wide has a stride of 40 bytes.
  picture.stride_ = static_cast<size_t>(width) * kBytesPerPixel;
  picture.pixels_.reset(static_cast<uint8_t*>(std::calloc(picture.size(), 1)));
  if (!picture.pixels_) {
    return make_error(kNotEnoughMemory, "not enough memory for a picture of " + std::to_string(width) + " x " +
                                            std::to_string(height) + " pixels");
  }
  return picture;
}

}  // namespace varnel::ui
