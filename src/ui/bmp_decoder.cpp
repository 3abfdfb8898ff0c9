// Windows and OS/2 bitmaps, read by our own code: the format is simple, and every size and
// offset in it is checked against the bytes that are there before use.
#include <algorithm>
#include <array>
#include <bit>
#include <string>

#include "base/bytes.h"
#include "ui/bmp_layout.h"
#include "ui/picture_codec.h"

namespace varnel::ui {

namespace {

using base::load_u16le;
using base::load_u32le;
using base::error::kInvalidData;

// Sized for every index an 8-bit pixel can hold, so that a palette lookup with any index from 0 to
// 255 stays inside the array, even when the file's table is shorter.
constexpr size_t kMaxPaletteSize = 256;
// Used when a 16-bit picture gives no masks; each mask covers five bits, so Channel widens 5-bit
// values to 8 bits, and the top bit of each pixel is ignored.
constexpr uint32_t kDefault16Masks[3] = {0x7C00, 0x03E0, 0x001F};
// Used when a 32-bit picture gives no masks: one byte for each channel, with alpha in the top
// byte.
constexpr uint32_t kDefault32Masks[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000};

// Every decoding failure has the same error kind, with the reason added to the message.
base::Error broken(const std::string& why) { return base::make_error(kInvalidData, "broken BMP picture: " + why); }

using Colour = std::array<uint8_t, kBytesPerPixel>;

// The header, reduced to what the pixel readers need: width and height as positive counts, with
// the row direction kept apart, and the offsets of the colour table and the pixel rows, which
// read_header has checked against the file's length.
struct BmpHeader {
  uint64_t width = 0;
  uint64_t height = 0;
  bool top_down = false;
  uint32_t bits = 0;
  uint32_t compression = bmp::kRgb;
  std::array<uint32_t, 4> masks{};  // red, green, blue, alpha
  bool masks_given = false;
  size_t palette_at = 0;
  size_t entry_size = bmp::kEntrySize;
  uint64_t palette_count = 0;
  uint64_t pixels_at = 0;
};

// Reads both the core header and the Windows headers, then checks the compression and bit depth
// together, the picture size, the colour table and the row offset, so that read_rows and read_runs
// only need to check the lengths of the rows or runs.
base::Result<BmpHeader> read_header(std::span<const uint8_t> bytes) {
  if (bytes.size() < bmp::kFileHeaderSize + 4) return broken("the header is cut short");
  BmpHeader header;
  const uint32_t info_size = load_u32le(&bytes[bmp::kInfoAt]);
  // The core header is exactly 12 bytes; Windows headers may be anywhere from 40 to 124 bytes.
  if (info_size != bmp::kCoreHeaderSize && (info_size < bmp::kInfoHeaderSize || info_size > bmp::kMaxInfoHeaderSize)) {
    return broken("unknown header size " + std::to_string(info_size));
  }
  if (bytes.size() < bmp::kInfoAt + info_size) return broken("the header is cut short");
  if (info_size == bmp::kCoreHeaderSize) {
    header.width = load_u16le(&bytes[bmp::kCoreWidthAt]);
    header.height = load_u16le(&bytes[bmp::kCoreHeightAt]);
    header.bits = load_u16le(&bytes[bmp::kCoreBitsAt]);
    header.entry_size = bmp::kCoreEntrySize;
  } else {
    // Width and height are signed here: a width of zero or less is refused, and a negative height
    // only means the rows run top down.
    const auto width = static_cast<int32_t>(load_u32le(&bytes[bmp::kWidthAt]));
    const auto height = static_cast<int32_t>(load_u32le(&bytes[bmp::kHeightAt]));
    if (width <= 0) return broken("width " + std::to_string(width));
    header.width = static_cast<uint64_t>(width);
    header.top_down = height < 0;
    // Negates through uint64_t so that even the most negative int32_t gives its size without
    // overflow; a height of -3 gives 3 rows, top down.
    header.height = header.top_down ? uint64_t{0} - static_cast<uint64_t>(static_cast<int64_t>(height))
                                    : static_cast<uint64_t>(height);
    header.bits = load_u16le(&bytes[bmp::kBitsAt]);
    header.compression = load_u32le(&bytes[bmp::kCompressionAt]);
    header.palette_count = load_u32le(&bytes[bmp::kColoursUsedAt]);
  }
  header.palette_at = bmp::kInfoAt + info_size;

  const bool bit_fields = header.compression == bmp::kBitFields || header.compression == bmp::kAlphaBitFields;
  if (bit_fields) {
    // Masks live inside the longer headers, or right after the plain 40-byte one.
    const size_t mask_count =
        header.compression == bmp::kAlphaBitFields || info_size >= bmp::kHeaderWithAlphaMask ? 4 : 3;
    // Only the plain 40-byte header stores its masks after itself, so the colour table moves past
    // them; for example, 14 + 40 + 3 * 4 puts it at 66. Longer headers already count their masks
    // in info_size.
    if (info_size == bmp::kInfoHeaderSize) header.palette_at += mask_count * bmp::kMaskSize;
    // The masks begin at the same offset in every header that has them.
    if (bytes.size() < bmp::kMasksAt + mask_count * bmp::kMaskSize) return broken("the colour masks are cut short");
    for (size_t i = 0; i < mask_count; ++i) header.masks[i] = load_u32le(&bytes[bmp::kMasksAt + i * bmp::kMaskSize]);
    header.masks_given = true;
  }

  const bool valid =
      (header.compression == bmp::kRgb && (header.bits == 1 || header.bits == 4 || header.bits == 8 ||
                                           header.bits == 16 || header.bits == 24 || header.bits == 32)) ||
      (header.compression == bmp::kRle8 && header.bits == 8) ||
      (header.compression == bmp::kRle4 && header.bits == 4) ||
      (bit_fields && (header.bits == 16 || header.bits == 32));
  if (!valid) {
    return broken("unsupported kind (compression " + std::to_string(header.compression) + ", " +
                  std::to_string(header.bits) + " bits)");
  }
  if (header.top_down && (header.compression == bmp::kRle8 || header.compression == bmp::kRle4)) {
    return broken("run-length rows cannot run top down");
  }
  if (base::Status size = check_picture_size(header.width, header.height); !size) return size.error();

  // Depths of 8 bits or less allow 2^bits entries, and deeper pixels allow none. A 4-bit picture
  // that claims 300 colours keeps 16.
  const uint64_t full_palette = header.bits <= 8 ? uint64_t{1} << header.bits : 0;
  header.palette_count = header.palette_count == 0 ? full_palette : std::min(header.palette_count, full_palette);
  // Writers that leave the count out may still store a shorter table: the rows begin where
  // the file header says.
  header.pixels_at = load_u32le(&bytes[bmp::kPixelOffsetAt]);
  if (header.pixels_at > header.palette_at) {
    // For example, with the table at 54, the rows at 118 and 4-byte entries, at most 16 entries
    // are read.
    header.palette_count = std::min(header.palette_count, (header.pixels_at - header.palette_at) / header.entry_size);
  }
  if (header.palette_at + header.palette_count * header.entry_size > bytes.size()) {
    return broken("the colour table is cut short");
  }
  // An offset of zero is taken to mean that the rows follow the colour table directly.
  if (header.pixels_at == 0) header.pixels_at = header.palette_at + header.palette_count * header.entry_size;
  if (header.pixels_at > bytes.size()) return broken("the pixel rows lie beyond the end");
  return header;
}

// Table entries are stored blue, green, red. Only the first palette_count entries are read; the
// rest stay opaque black.
std::array<Colour, kMaxPaletteSize> read_palette(std::span<const uint8_t> bytes, const BmpHeader& header) {
  std::array<Colour, kMaxPaletteSize> palette{};
  for (auto& entry : palette) entry[kAlpha] = kOpaque;  // indices beyond the table show black
  for (uint64_t i = 0; i < header.palette_count; ++i) {
    const uint8_t* entry = &bytes[header.palette_at + i * header.entry_size];
    palette[i] = {entry[2], entry[1], entry[0], kOpaque};
  }
  return palette;
}

// One colour channel described by a mask, widened to 8 bits.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;

  // shift is the position of the lowest mask bit, and bits is the number of bits set in the mask.
  explicit Channel(uint32_t m) : mask(m), shift(m ? std::countr_zero(m) : 0), bits(std::popcount(m)) {}
  uint8_t operator()(uint32_t pixel, uint8_t absent) const {
    if (bits == 0) return absent;
    const uint32_t value = (pixel & mask) >> shift;
    // Masks of 8 bits or more keep only their top 8 bits.
    if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
    const uint32_t top = (uint32_t{1} << bits) - 1;
    // Narrower channels are stretched to the full range with rounding: a 5-bit 31 gives 255, and a
    // 16 gives (4080 + 15) / 31 = 132.
    return static_cast<uint8_t>((value * 255 + top / 2) / top);
  }
};

base::Status read_rows(std::span<const uint8_t> bytes, const BmpHeader& header, Picture& picture) {
  // Each row is rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, which makes 3
  // words, or 12 bytes.
  const uint64_t row_bytes = (header.width * header.bits + 31) / 32 * bmp::kRowAlignment;
  // The subtraction cannot wrap, because read_header refused any row offset past the end.
  if (row_bytes * header.height > bytes.size() - header.pixels_at) return broken("the pixel rows are cut short");
  const std::array<Colour, kMaxPaletteSize> palette = read_palette(bytes, header);
  std::array<uint32_t, 4> masks = header.masks;
  if (!header.masks_given && header.bits == 16)
    std::copy(std::begin(kDefault16Masks), std::end(kDefault16Masks), masks.begin());
  if (!header.masks_given && header.bits == 32)
    std::copy(std::begin(kDefault32Masks), std::end(kDefault32Masks), masks.begin());
  const Channel red(masks[0]), green(masks[1]), blue(masks[2]), alpha(masks[3]);
  bool any_alpha = false;

  for (uint64_t r = 0; r < header.height; ++r) {
    const uint8_t* in = &bytes[header.pixels_at + r * row_bytes];
    // Bottom-up files store the picture's last row first.
    const int y = static_cast<int>(header.top_down ? r : header.height - 1 - r);
    uint8_t* out = picture.row(y);
    for (uint64_t x = 0; x < header.width; ++x, out += kBytesPerPixel) {
      if (header.bits <= 8) {
        const uint64_t bit = x * header.bits;
        // The leftmost pixel of each byte sits in its highest bits: at 4 bits, x = 1 starts at bit
        // 4, so the shift is 0 and the low nibble is read.
        const unsigned shift = 8 - header.bits - bit % 8;
        const unsigned index = (in[bit / 8] >> shift) & ((1u << header.bits) - 1);
        std::copy(palette[index].begin(), palette[index].end(), out);
        continue;
      }
      if (header.bits == 24) {
        const uint8_t* p = in + x * 3;
        const Colour colour{p[2], p[1], p[0], kOpaque};
        std::copy(colour.begin(), colour.end(), out);
        continue;
      }
      const uint32_t pixel = header.bits == 16 ? load_u16le(in + x * 2) : load_u32le(in + x * 4);
      const Colour colour{red(pixel, 0), green(pixel, 0), blue(pixel, 0), alpha(pixel, kOpaque)};
      std::copy(colour.begin(), colour.end(), out);
      // Records whether any pixel read through the masks has nonzero alpha.
      any_alpha = any_alpha || out[kAlpha] != 0;
    }
  }
  // Plain 32-bit rows usually leave the fourth byte zero and mean an opaque picture.
  if (header.bits == 32 && !header.masks_given && !any_alpha) {
    // Sets every fourth byte, starting from the alpha of the first pixel.
    for (size_t i = kAlpha; i < picture.bytes().size(); i += kBytesPerPixel) picture.bytes()[i] = kOpaque;
  }
  return {};
}

// Run-length rows, bottom up. Pixels that the runs skip stay transparent.
base::Status read_runs(std::span<const uint8_t> bytes, const BmpHeader& header, Picture& picture) {
  const std::array<Colour, kMaxPaletteSize> palette = read_palette(bytes, header);
  const bool nibbles = header.compression == bmp::kRle4;
  // The i-th index of a run: whole bytes in RLE8, high nibble first in RLE4.
  const auto index_in = [nibbles](const uint8_t* data, unsigned i) -> unsigned {
    if (!nibbles) return data[i];
    return i % 2 ? data[i / 2] & 0x0F : data[i / 2] >> 4;
  };
  uint64_t x = 0;
  uint64_t r = 0;
  size_t at = header.pixels_at;
  // Advances x even outside the picture, so runs or deltas that overshoot a row or the last row
  // are dropped instead of failing.
  const auto put = [&](unsigned index) {
    if (x < header.width && r < header.height) {
      // r counts rows from the bottom, as run-length data is always stored bottom up.
      uint8_t* out = picture.pixel(static_cast<int>(x), static_cast<int>(header.height - 1 - r));
      std::copy(palette[index].begin(), palette[index].end(), out);
    }
    ++x;
  };
  while (r < header.height) {
    // Every step checks the remaining bytes before it moves at forward, so at never passes the
    // end.
    if (bytes.size() - at < 2) return broken("the pixel runs are cut short");
    const uint8_t count = bytes[at], value = bytes[at + 1];
    at += 2;
    if (count > 0) {
      const uint8_t repeated[2] = {value, value};
      // In RLE4 the run alternates the byte's two nibbles: a count of 5 with 0x12 gives 1, 2, 1,
      // 2, 1. In RLE8 both copies give the same index.
      for (unsigned i = 0; i < count; ++i) put(index_in(repeated, i % 2));
      continue;
    }
    if (value == bmp::kRleEndOfLine) {
      x = 0;
      ++r;
    } else if (value == bmp::kRleEndOfBitmap) {
      // Ends decoding even if rows remain, so those rows are left as they are.
      break;
    } else if (value == bmp::kRleDelta) {
      if (bytes.size() - at < 2) return broken("the pixel runs are cut short");
      // A delta moves right and up, since r counts from the bottom.
      x += bytes[at];
      r += bytes[at + 1];
      at += 2;
    } else {
      // A literal run stores value indices, in whole bytes padded to an even count: five RLE4
      // indices take 3 bytes, padded to 4.
      const size_t data = nibbles ? (value + 1u) / 2 : value;
      const size_t padded = data + data % 2;
      if (bytes.size() - at < padded) return broken("the pixel runs are cut short");
      for (unsigned i = 0; i < value; ++i) put(index_in(&bytes[at], i));
      at += padded;
    }
  }
  return {};
}

}  // namespace

// Reads the header, allocates the picture, then fills it either from runs or from plain rows,
// according to the compression.
base::Result<Picture> decode_bmp(std::span<const uint8_t> bytes) {
  base::Result<BmpHeader> header = read_header(bytes);
  if (!header) return header.error();
  // An allocation failure is passed on as the decoder's own result.
  base::Result<Picture> picture = make_picture(header->width, header->height);
  if (!picture) return picture;
  const bool runs = header->compression == bmp::kRle8 || header->compression == bmp::kRle4;
  base::Status read = runs ? read_runs(bytes, *header, *picture) : read_rows(bytes, *header, *picture);
  if (!read) return read.error();
  return picture;
}

}  // namespace varnel::ui
