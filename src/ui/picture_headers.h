#pragma once
// Our own walk over the headers of PNG, JPEG and GIF pictures, for decoders that would take
// memory for whatever a header claims: every size is checked (check_picture_size) and a
// picture that fails is refused before such a decoder sees it. The pixels are not read.
#include <array>
#include <cstdint>
#include <span>

#include "base/result.h"
#include "ui/picture.h"

namespace varnel::ui {

struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
};

// The size in the PNG header chunk.
base::Result<PictureSize> read_png_header(std::span<const uint8_t> bytes);

// The size in the JPEG frame header. Every marker segment is walked up to the end marker
// (whose absence alone is no fault): segments must lie inside the bytes, a scan must follow
// a frame header, and a picture of more than kMaxJpegScans scans is refused: each scan of a
// progressive picture costs a pass over the coefficients, so a hostile one could keep a
// decoder busy for minutes.
inline constexpr int kMaxJpegScans = 1000;
base::Result<PictureSize> read_jpeg_header(std::span<const uint8_t> bytes);

struct GifFrameHeader {
  uint32_t left = 0;
  uint32_t top = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct GifHeader {
  // The logical screen; one of 0 x 0 takes the frame's extent.
  PictureSize screen;
  GifFrameHeader frame;  // the first one, the only one shown
  // The first frame's colours (its own table, else the global one): RGBA, entries beyond
  // the table black, the transparent index of its graphics control transparent.
  std::array<std::array<uint8_t, kBytesPerPixel>, 256> palette{};
};

// The first frame and its colours. Every frame's size is checked; the blocks after the
// first frame may end early.
base::Result<GifHeader> read_gif_header(std::span<const uint8_t> bytes);

}  // namespace varnel::ui
