// GIF through giflib, read record by record from memory so that every size is checked
// before pixels are allocated (giflib's whole-file reader would allocate whatever a frame
// header claims). Only the first frame is shown: pictures in packages are stills.
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <string>

#include "ui/picture_codec.h"

namespace varnel::ui {

namespace {

using base::make_error;
using base::error::kInvalidData;

// With 256 entries, any 8-bit pixel index falls within the palette.
constexpr size_t kPaletteSize = 256;
// The graphics control extension block is 4 bytes long, and block[0] holds that length.
constexpr int kGraphicsControlSize = 4;
// Interlaced frames store rows in four passes: every 8th row from 0, every 8th from 4,
// every 4th from 2, every 2nd from 1.
constexpr std::array<int, 4> kPassStart{0, 4, 2, 1};
constexpr std::array<int, 4> kPassStep{8, 8, 4, 2};

// giflib reads through read_input, which copies from `bytes` starting at `position`.
struct MemoryInput {
  std::span<const uint8_t> bytes;
  size_t position = 0;
};

// At most `wanted` bytes are copied, fewer at the end of the data. Returning the real count lets
// giflib see a short read. A negative request counts as 0, and position never passes the end.
int read_input(GifFileType* gif, GifByteType* out, int wanted) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(std::max(wanted, 0)), input->bytes.size() - input->position);
  if (count > 0) std::memcpy(out, input->bytes.data() + input->position, count);
  input->position += count;
  return static_cast<int>(count);
}

// A code that has no text is reported as "unknown error".
base::Error gif_error(int code) {
  const char* text = GifErrorString(code);
  return make_error(kInvalidData, std::string("broken GIF picture: ") + (text ? text : "unknown error"));
}

class GifReader {
 public:
  explicit GifReader(std::span<const uint8_t> bytes) : input_{bytes} {
    // DGifOpen reads the header through read_input with &input_ as its user data, so the reader
    // cannot be copied. On failure gif_ stays null and open_error_ holds the code.
    gif_ = DGifOpen(&input_, read_input, &open_error_);
  }
  ~GifReader() {
    int ignored = 0;
    // The close result is ignored, because the picture has already been returned or failed.
    if (gif_) DGifCloseFile(gif_, &ignored);
  }
  GifReader(const GifReader&) = delete;
  GifReader& operator=(const GifReader&) = delete;

  base::Result<Picture> read_first_frame();

 private:
  // This is only meaningful once gif_ has been opened.
  base::Error error() const { return gif_error(gif_->Error); }
  base::Status read_extension(GraphicsControlBlock& control);
  base::Result<Picture> read_frame(const GraphicsControlBlock& control);

  MemoryInput input_;
  GifFileType* gif_ = nullptr;
  int open_error_ = 0;
};

base::Result<Picture> GifReader::read_first_frame() {
  if (!gif_) return gif_error(open_error_);
  GraphicsControlBlock control{};
  // The frame stays opaque unless a graphics control extension names a transparent index.
  control.TransparentColor = NO_TRANSPARENT_COLOR;
  // Records are read until the first image descriptor. Extensions before it may fill `control`,
  // and any other record type goes round again.
  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif_, &type) == GIF_ERROR) return error();
    if (type == IMAGE_DESC_RECORD_TYPE) return read_frame(control);
    if (type == TERMINATE_RECORD_TYPE) return make_error(kInvalidData, "broken GIF picture: it holds no frame");
    if (type == EXTENSION_RECORD_TYPE) {
      if (base::Status read = read_extension(control); !read) return read.error();
    }
  }
}

// Keeps the graphics control block (the transparent colour) and skips every other extension.
base::Status GifReader::read_extension(GraphicsControlBlock& control) {
  int code = 0;
  GifByteType* block = nullptr;
  if (DGifGetExtension(gif_, &code, &block) == GIF_ERROR) return error();
  // Only a 4-byte graphics control block is decoded. A later one before the frame overwrites the
  // earlier values.
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] == kGraphicsControlSize) {
    DGifExtensionToGCB(block[0], block + 1, &control);
  }
  // The remaining sub-blocks must be read through so that the next record starts in the right
  // place. block becomes null after the last one.
  while (block) {
    if (DGifGetExtensionNext(gif_, &block) == GIF_ERROR) return error();
  }
  return {};
}

base::Result<Picture> GifReader::read_frame(const GraphicsControlBlock& control) {
  if (DGifGetImageDesc(gif_) == GIF_ERROR) return error();
  const GifImageDesc& frame = gif_->Image;
  // The frame size is checked before anything is allocated for it.
  if (base::Status size = check_picture_size(frame.Width, frame.Height); !size) return size.error();
  // A frame's local colour table takes precedence over the global one.
  const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : gif_->SColorMap;
  if (!colours) return make_error(kInvalidData, "broken GIF picture: it has no colour table");

  // A screen of 0 x 0 means "as large as the frame".
  const int64_t width = gif_->SWidth > 0 ? gif_->SWidth : int64_t{frame.Left} + frame.Width;
  const int64_t height = gif_->SHeight > 0 ? gif_->SHeight : int64_t{frame.Top} + frame.Height;
  // The picture has the screen's size. Parts of an offset frame beyond it are cut off by put_line.
  base::Result<Picture> picture = make_picture(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  if (!picture) return picture;

  std::array<std::array<uint8_t, kBytesPerPixel>, kPaletteSize> palette{};
  for (auto& entry : palette) entry[kAlpha] = kOpaque;  // indices beyond the table show black
  // A colour count above 256 is capped.
  const int count = std::min(colours->ColorCount, static_cast<int>(kPaletteSize));
  for (int i = 0; i < count; ++i) {
    palette[i] = {colours->Colors[i].Red, colours->Colors[i].Green, colours->Colors[i].Blue, kOpaque};
  }
  // A transparent index outside the palette is ignored.
  if (control.TransparentColor >= 0 && control.TransparentColor < static_cast<int>(kPaletteSize)) {
    palette[control.TransparentColor][kAlpha] = 0;
  }

  std::vector<GifPixelType> line;
  // A failed allocation is turned into kNotEnoughMemory instead of an exception.
  try {
    line.resize(static_cast<size_t>(frame.Width));
  } catch (const std::bad_alloc&) {
    return make_error(base::error::kNotEnoughMemory, "not enough memory for a GIF frame");
  }
  const auto put_line = [&](int row) {
    const int64_t y = int64_t{frame.Top} + row;
    // Rows and columns beyond the screen are dropped. The caller still reads every line, so the
    // decoder stays in step with the stream.
    if (y >= picture->height()) return;
    for (int x = 0; x < frame.Width; ++x) {
      const int64_t column = int64_t{frame.Left} + x;
      if (column >= picture->width()) break;
      std::memcpy(picture->pixel(static_cast<int>(column), static_cast<int>(y)), palette[line[x]].data(),
                  kBytesPerPixel);
    }
  };
  // Interlaced lines arrive pass by pass. For a frame 10 rows high the order is rows 0 and 8, then
  // 4, then 2 and 6, then 1, 3, 5, 7 and 9.
  const size_t passes = frame.Interlace ? kPassStart.size() : 1;
  for (size_t pass = 0; pass < passes; ++pass) {
    const int start = frame.Interlace ? kPassStart[pass] : 0;
    const int step = frame.Interlace ? kPassStep[pass] : 1;
    for (int row = start; row < frame.Height; row += step) {
      if (DGifGetLine(gif_, line.data(), frame.Width) == GIF_ERROR) return error();
      put_line(row);
    }
  }
  return picture;
}

}  // namespace

base::Result<Picture> decode_gif(std::span<const uint8_t> bytes) {
  // The reader, and with it giflib's state, lives only for this call and is closed on return.
  GifReader reader(bytes);
  return reader.read_first_frame();
}

}  // namespace varnel::ui
