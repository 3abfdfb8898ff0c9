#pragma once
// A picture in memory, as decoded from a package and as drawn on by the canvas.
//
// Pixels are RGBA8: four bytes per pixel in the order red, green, blue, alpha. Alpha is
// straight (not premultiplied): an alpha of 0 may carry any colour, and a colour does not
// shrink with its alpha. Rows run top to bottom, each `stride()` bytes apart; pictures made
// here keep their rows packed (stride = width * 4).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>

#include "base/result.h"

namespace varnel::ui {

inline constexpr size_t kBytesPerPixel = 4;
inline constexpr size_t kRed = 0;
inline constexpr size_t kGreen = 1;
inline constexpr size_t kBlue = 2;
inline constexpr size_t kAlpha = 3;
inline constexpr uint8_t kOpaque = 255;

// Pictures come from packages, so their sizes are not trusted: a side longer than this or
// more pixels than this is refused before any memory is taken for the pixels.
inline constexpr uint64_t kMaxPictureSide = 16384;
inline constexpr uint64_t kMaxPicturePixels = uint64_t{64} * 1024 * 1024;

class Picture {
 public:
  Picture() = default;  // empty: 0 x 0
  Picture(const Picture& other);
  Picture& operator=(const Picture& other);
  // A picture moved from is empty.
  Picture(Picture&& other) noexcept;
  Picture& operator=(Picture&& other) noexcept;

  int width() const { return width_; }
  int height() const { return height_; }
  size_t stride() const { return stride_; }
  bool empty() const { return width_ == 0 || height_ == 0; }

  std::span<uint8_t> bytes() { return {pixels_.get(), size()}; }
  std::span<const uint8_t> bytes() const { return {pixels_.get(), size()}; }
  uint8_t* row(int y) { return pixels_.get() + static_cast<size_t>(y) * stride_; }
  const uint8_t* row(int y) const { return pixels_.get() + static_cast<size_t>(y) * stride_; }
  uint8_t* pixel(int x, int y) { return row(y) + static_cast<size_t>(x) * kBytesPerPixel; }
  const uint8_t* pixel(int x, int y) const { return row(y) + static_cast<size_t>(x) * kBytesPerPixel; }

  friend bool operator==(const Picture& a, const Picture& b);

 private:
  // The pixels come from calloc: memory fresh from the system is zero already, so a large
  // picture costs no clearing pass before its decoder or painter fills it.
  struct FreePixels {
    void operator()(uint8_t* pixels) const { std::free(pixels); }
  };
  friend base::Result<Picture> make_picture(uint64_t width, uint64_t height);
  size_t size() const { return stride_ * static_cast<size_t>(height_); }
  int width_ = 0;
  int height_ = 0;
  size_t stride_ = 0;
  std::unique_ptr<uint8_t[], FreePixels> pixels_;
};

// Refuses empty and absurd sizes with a message that names them (code kInvalidData).
base::Status check_picture_size(uint64_t width, uint64_t height);
// A picture of that size, every pixel transparent black (0, 0, 0, 0). Sizes are checked
// first; a failed allocation is kNotEnoughMemory.
base::Result<Picture> make_picture(uint64_t width, uint64_t height);

}  // namespace varnel::ui
