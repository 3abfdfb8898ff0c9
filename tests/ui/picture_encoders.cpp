// The fixtures' pictures written by the libraries' own encoders: libjpeg and giflib.
#include <cstdio>
#include <cstring>
#include <stdexcept>

// clang-format off
#include <jpeglib.h>
// clang-format on
#include <gif_lib.h>

#include "picture_fixtures.h"

namespace varnel::ui::testing {

std::vector<uint8_t> encode_jpeg(const Picture& picture, JpegKind kind) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  // libjpeg's standard error manager ends the process on a fatal error, so this function has no
  // error return.
  info.err = jpeg_std_error(&errors);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  // libjpeg allocates and grows buffer itself and sets size once compression finishes; both are
  // read only after jpeg_finish_compress.
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  const bool grey = kind == JpegKind::kGrey;
  info.input_components = grey ? 1 : kind == JpegKind::kCmyk ? 4 : 3;
  info.in_color_space = grey ? JCS_GRAYSCALE : kind == JpegKind::kCmyk ? JCS_CMYK : JCS_RGB;
  // jpeg_set_defaults reads in_color_space, so the colour space must be set first, and the quality
  // and progression calls must come after it.
  jpeg_set_defaults(&info);
  // TRUE forces the quantisation tables into the baseline range.
  jpeg_set_quality(&info, 100, TRUE);
  if (kind == JpegKind::kProgressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  // Sized for four bytes a pixel, the widest case; grey and RGB use only the front of the row.
  std::vector<uint8_t> row(static_cast<size_t>(picture.width()) * 4);
  while (info.next_scanline < info.image_height) {
    const int y = static_cast<int>(info.next_scanline);
    for (int x = 0; x < picture.width(); ++x) {
      const uint8_t* p = picture.pixel(x, y);
      const size_t n = static_cast<size_t>(info.input_components);
      // Grey keeps only the red byte, which is why the decoder test expects red in all three
      // channels.
      if (grey) row[x] = p[kRed];
      if (n == 3) std::memcpy(&row[x * n], p, 3);
      // For CMYK the RGB bytes go in as they are, followed by 255 as the fourth component.
      if (n == 4) {
        std::memcpy(&row[x * n], p, 3);
        row[x * n + 3] = 255;
      }
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  // The bytes are copied out before libjpeg's state is destroyed and the buffer freed with
  // std::free.
  std::vector<uint8_t> out(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return out;
}

namespace {

// giflib calls this for every block of output; UserData is the vector given to EGifOpen. Returning
// count reports that all bytes were taken.
int write_gif_bytes(GifFileType* gif, const GifByteType* data, int count) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + count);
  return count;
}

// Closes the writer and frees the colour table on every path out.
struct GifWriter {
  GifFileType* gif = nullptr;
  ColorMapObject* map = nullptr;
  // Any exception from check_gif lands here, which closes the open writer and frees the colour
  // table.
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
  // true requests the newer version header, which the graphics control extension below belongs to.
  EGifSetGifVersion(gif, true);
  // The colour table size is the smallest power of two, at least 2, that holds the palette: 5
  // entries give 8 and 0 entries give 2. The spare entries stay black.
  int count = 2;
  while (count < static_cast<int>(frame.palette.size())) count *= 2;
  std::vector<GifColorType> colours(static_cast<size_t>(count), GifColorType{0, 0, 0});
  for (size_t i = 0; i < frame.palette.size(); ++i) {
    colours[i] = {frame.palette[i][0], frame.palette[i][1], frame.palette[i][2]};
  }
  writer.map = GifMakeMapObject(count, colours.data());
  ColorMapObject* map = writer.map;
  const bool global = frame.global_colours;
  // The same table goes either into the screen descriptor or into the image descriptor, never
  // both.
  const bool local = !frame.global_colours;
  check_gif(EGifPutScreenDesc(gif, frame.screen_width, frame.screen_height, 8, 0, global ? map : nullptr));
  // A graphics control block is written only when a transparent index is set; EGifGCBToExtension
  // fills the four-byte extension.
  if (frame.transparent >= 0) {
    GraphicsControlBlock control{};
    control.TransparentColor = frame.transparent;
    GifByteType extension[4];
    const size_t length = EGifGCBToExtension(&control, extension);
    check_gif(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(length), extension));
  }
  check_gif(
      EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced, local ? map : nullptr));
  // Rows go out in storage order, pass by pass for an interlaced frame; each is a slice of width
  // indices from the top-row-first array.
  for (int y : gif_row_order(frame)) {
    std::vector<GifPixelType> line(frame.indices.begin() + y * frame.width,
                                   frame.indices.begin() + (y + 1) * frame.width);
    check_gif(EGifPutLine(gif, line.data(), frame.width));
  }
  // Clearing the pointer before closing keeps the destructor from closing the file a second time
  // if check_gif throws.
  writer.gif = nullptr;
  check_gif(EGifCloseFile(gif, &error));
  return out;
}

}  // namespace varnel::ui::testing
