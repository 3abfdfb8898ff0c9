// PNG through libpng's simplified interface: it keeps libpng's longjmp error handling inside
// libpng and reports failures as a flag and a message.
#include <png.h>

#include <new>
#include <string>

#include "ui/picture_codec.h"

namespace varnel::ui {

namespace {

using base::make_error;
using base::error::kInvalidData;
using base::error::kNotEnoughMemory;

// Frees libpng's state on every path out.
class PngImage {
 public:
  // The simplified interface checks this version field before it does any work, so it is set
  // before the first call.
  PngImage() { image_.version = PNG_IMAGE_VERSION; }
  ~PngImage() { png_image_free(&image_); }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;

  png_image* get() { return &image_; }
  // On failure libpng fills image_.message, and here it is attached to the step that failed.
  base::Error error(const char* doing) const {
    return make_error(kInvalidData, std::string("broken PNG picture (") + doing + "): " + image_.message);
  }

 private:
  png_image image_{};
};

}  // namespace

base::Result<Picture> decode_png(std::span<const uint8_t> bytes) {
  PngImage png;
  if (!png_image_begin_read_from_memory(png.get(), bytes.data(), bytes.size())) return png.error("header");
  // The pixels are allocated from the header's width and height before any are decoded, and
  // make_picture's error is passed on unchanged.
  base::Result<Picture> picture = make_picture(png.get()->width, png.get()->height);
  if (!picture) return picture;
  // libpng is asked for the same RGBA order the picture stores, so no channel swap is needed
  // afterwards.
  png.get()->format = PNG_FORMAT_RGBA;
  // 16-bit pictures without gamma information are taken as sRGB, like their 8-bit kin.
  png.get()->flags |= PNG_IMAGE_FLAG_16BIT_sRGB;
  const auto stride = static_cast<png_int_32>(picture->stride());
  if (!png_image_finish_read(png.get(), nullptr, picture->bytes().data(), stride, nullptr)) return png.error("pixels");
  return picture;
}

base::Result<std::vector<uint8_t>> encode_png(const Picture& picture) {
  if (picture.empty()) return make_error(base::error::kInvalidParameter, "cannot write an empty picture as PNG");
  PngImage png;
  png.get()->width = static_cast<png_uint_32>(picture.width());
  png.get()->height = static_cast<png_uint_32>(picture.height());
  png.get()->format = PNG_FORMAT_RGBA;
  const auto stride = static_cast<png_int_32>(picture.stride());
  png_alloc_size_t size = 0;
  // With a null buffer the call only measures, and `size` receives the byte count the encoded PNG
  // needs.
  if (!png_image_write_to_memory(png.get(), nullptr, &size, 0, picture.bytes().data(), stride, nullptr)) {
    return png.error("measuring");
  }
  std::vector<uint8_t> out;
  try {
    out.resize(size);
  } catch (const std::bad_alloc&) {
    return make_error(kNotEnoughMemory, "not enough memory to write a PNG picture");
  }
  // The second call writes into the buffer of the measured size, and `size` becomes the number of
  // bytes actually written.
  if (!png_image_write_to_memory(png.get(), out.data(), &size, 0, picture.bytes().data(), stride, nullptr)) {
    return png.error("writing");
  }
  // Trims the vector to the bytes written in case the encoder wrote fewer than it measured.
  out.resize(size);
  return out;
}

}  // namespace varnel::ui
