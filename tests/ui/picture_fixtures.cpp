#include "picture_fixtures.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>
#include <zlib.h>

#include "base/bytes.h"
#include "ui/bmp_layout.h"

namespace varnel::ui::testing {

Picture pattern(int width, int height, bool with_alpha) {
  Picture picture = make_picture(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = picture.pixel(x, y);
      p[kRed] = static_cast<uint8_t>(x * 255 / std::max(width - 1, 1));
      p[kGreen] = static_cast<uint8_t>(y * 255 / std::max(height - 1, 1));
      p[kBlue] = static_cast<uint8_t>((x + y) * 255 / std::max(width + height - 2, 1));
      p[kAlpha] = with_alpha ? static_cast<uint8_t>(255 - (x * 13 + y * 5) % 256) : kOpaque;
    }
  }
  return picture;
}

Picture solid(int width, int height, Rgba colour) {
  Picture picture = make_picture(width, height).value();
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) std::memcpy(picture.pixel(x, y), colour.data(), colour.size());
  }
  return picture;
}

Rgba pixel_at(const Picture& picture, int x, int y) {
  Rgba out;
  std::memcpy(out.data(), picture.pixel(x, y), out.size());
  return out;
}

std::vector<uint8_t> encode_jpeg(const Picture& picture, JpegKind kind) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  const bool grey = kind == JpegKind::kGrey;
  info.input_components = grey ? 1 : kind == JpegKind::kCmyk ? 4 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : kind == JpegKind::kCmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 100, TRUE);
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(picture.width()) * 4);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < picture.width(); ++x) {
      const uint8_t* p = picture.pixel(x, y);
      const size_t n = static_cast<size_t>(info.input_components);
      if (grey) row[x] = p[kRed];
      if (n == 3) std::memcpy(&row[x * n], p, 3);
      if (n == 4) {
        std::memcpy(&row[x * n], p, 3);
        row[x * n + 3] = 255;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

namespace {

int write_gif_bytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// Closes the writer and frees the colour table on every path out.
struct GifWriter {
  GifFileType* gif = nullptr;
  ColorMapObject* map = nullptr;
  ~GifWriter() {
    int ignored = 0;
    if (gif) EGifCloseFile(gif, &ignored);
    GifFreeMapObject(map);
  }
};

void check_gif(int status) {
  if (status != GIF_OK) throw std::runtime_error("giflib could not write the test picture");
}

}  // namespace

std::vector<uint8_t> encode_gif(const GifFrame& frame) {
  std::vector<uint8_t> out;
  int error = 0;
  GifWriter writer;
  writer.gif = EGifOpen(&out, write_gif_bytes, &error);
  GifFileType* gif = writer.gif;
  if (!gif) throw std::runtime_error("giflib could not start a test picture");
  EGifSetGifVersion(gif, true);
  int count = 2;
  while (count < static_cast<int>(frame.palette.size())) count *= 2;
  std::vector<GifColorType> colours(static_cast<size_t>(count), GifColorType{0, 0, 0});
  for (size_t i = 0; i < frame.palette.size(); ++i) {
    colours[i] = {frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
  }
  writer.map = GifMakeMapObject(count, colours.data());
  ColorMapObject* map = writer.map;
  const bool global = frame.global_colours;
  const bool local = !frame.global_colours;
  check_gif(EGifPutScreenDesc(gif, frame.screen_width, frame.screen_height, 8, 0, global ? map : nullptr));
  if (frame.transparent >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check_gif(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  }
  check_gif(
      EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local ? map : nullptr));
  // Interlaced frames take their rows in the order of the four passes.
  std::vector<int> order;
  if (frame.interlaced) {
    for (int start : {0, 4, 2, 1}) {
      const int step = start == 0 || start == 4 ? 8 : start == 2 ? 4 : 2;
      for (int y = start; y < frame.height; y += step) order.push_back(y);
    }
  } else {
    for (int y = 0; y < frame.height; ++y) order.push_back(y);
  }
  for (int y : order) {
    std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                   frame.indices.begin() + (y + 1) * frame.width);
    check_gif(EGifPutLine(gif, line.data(), frame.width));
  }
  writer.gif = nullptr;
  check_gif(EGifCloseFile(gif, &error));
  return out;
}

std::vector<uint8_t> build_bmp(const BmpLayout& layout) {
  const bool core = layout.header_size == bmp::kCoreHeaderSize;
  const size_t entry = core ? bmp::kCoreEntrySize : bmp::kEntrySize;
  const size_t masks_after = layout.header_size == bmp::kInfoHeaderSize ? layout.masks.size() * bmp::kMaskSize : 0;
  const size_t palette_at = bmp::kInfoAt + layout.header_size + masks_after;
  const size_t pixels_at = palette_at + layout.palette.size() * entry;
  std::vector<uint8_t> out(pixels_at, 0);
  out[0] = 'B';
  out[1] = 'M';
  base::store_u32le(&out[2], static_cast<uint32_t>(pixels_at + layout.pixels.size()));
  base::store_u32le(&out[bmp::kPixelOffsetAt], static_cast<uint32_t>(pixels_at));
  base::store_u32le(&out[bmp::kInfoAt], layout.header_size);
  if (core) {
    base::store_u16le(&out[bmp::kCoreWidthAt], static_cast<uint16_t>(layout.width));
    base::store_u16le(&out[bmp::kCoreHeightAt], static_cast<uint16_t>(layout.height));
    base::store_u16le(&out[bmp::kCorePlanesAt], 1);
    base::store_u16le(&out[bmp::kCoreBitsAt], layout.bits);
  } else {
    base::store_u32le(&out[bmp::kWidthAt], static_cast<uint32_t>(layout.width));
    base::store_u32le(&out[bmp::kHeightAt], static_cast<uint32_t>(layout.height));
    base::store_u16le(&out[bmp::kPlanesAt], 1);
    base::store_u16le(&out[bmp::kBitsAt], layout.bits);
    base::store_u32le(&out[bmp::kCompressionAt], layout.compression);
    base::store_u32le(&out[bmp::kColoursUsedAt], layout.colours_used);
    for (size_t i = 0; i < layout.masks.size(); ++i) {
      base::store_u32le(&out[bmp::kMasksAt + i * bmp::kMaskSize], layout.masks[i]);
    }
  }
  for (size_t i = 0; i < layout.palette.size(); ++i) {
    uint8_t* p = &out[palette_at + i * entry];
    p[0] = layout.palette[i][2];
    p[1] = layout.palette[i][1];
    p[2] = layout.palette[i][0];
  }
  out.insert(out.end(), layout.pixels.begin(), layout.pixels.end());
  return out;
}

void set_png_size(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  // Signature (8), then the IHDR chunk: u32 length, "IHDR", width, height, ..., CRC.
  constexpr size_t kTypeAt = 12;
  constexpr size_t kWidthAt = 16;
  constexpr size_t kDataSize = 13;
  const auto store_be = [&png](size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  };
  store_be(kWidthAt, width);
  store_be(kWidthAt + 4, height);
  const uLong crc = crc32(crc32(0, nullptr, 0), &png[kTypeAt], 4 + kDataSize);
  store_be(kTypeAt + 4 + kDataSize, static_cast<uint32_t>(crc));
}

}  // namespace varnel::ui::testing
