#include "ui/picture_headers.h"

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "ui/picture_codec.h"

namespace varnel::ui {

namespace {

using base::make_error;
using base::error::kInvalidData;

base::Error broken(const char* format, const std::string& problem) {
  return make_error(kInvalidData, std::string("broken ") + format + " picture: " + problem);
}

uint16_t load_u16be(const uint8_t* at) { return static_cast<uint16_t>(at[0] << 8 | at[1]); }
uint32_t load_u32be(const uint8_t* at) { return uint32_t{load_u16be(at)} << 16 | load_u16be(at + 2); }

// PNG: the 8-byte signature, then the header chunk: u32 length, "IHDR", u32 width and
// height, big-endian.
constexpr size_t kPngChunkTypeAt = 12;
constexpr size_t kPngWidthAt = 16;
constexpr size_t kPngHeightAt = 20;
constexpr size_t kPngHeaderEnd = 24;

// JPEG markers: FF then the marker byte. Standalone markers carry no length; every other
// segment starts with a u16 big-endian length that counts itself. The frame headers (SOF)
// hold u8 precision, then u16 height and width.
constexpr uint8_t kMarkerStart = 0xFF;
constexpr uint8_t kStartOfImage = 0xD8;
constexpr uint8_t kEndOfImage = 0xD9;
constexpr uint8_t kStartOfScan = 0xDA;
constexpr uint8_t kFirstRestart = 0xD0;
constexpr uint8_t kLastRestart = 0xD7;
constexpr uint8_t kTemporary = 0x01;
constexpr uint8_t kStuffedZero = 0x00;
constexpr size_t kSegmentLengthSize = 2;
constexpr size_t kFrameHeightAt = 3;  // after the length and the precision
constexpr size_t kFrameWidthAt = 5;
constexpr size_t kFrameHeaderSize = 7;

bool is_frame_header(uint8_t marker) {
  // SOF0..SOF15 less DHT (C4), JPG (C8) and DAC (CC).
  return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool is_restart(uint8_t marker) { return marker >= kFirstRestart && marker <= kLastRestart; }

// Coded data runs to the next marker: FF 00 is a stuffed byte and FF D0..D7 restart markers.
size_t end_of_coded_data(std::span<const uint8_t> bytes, size_t at) {
  while (at + 1 < bytes.size() &&
         !(bytes[at] == kMarkerStart && bytes[at + 1] != kStuffedZero && !is_restart(bytes[at + 1]))) {
    ++at;
  }
  return at + 1 < bytes.size() ? at : bytes.size();
}

// GIF: "GIF87a" or "GIF89a"; the logical screen: u16 width and height, flags, background,
// aspect; a colour table of 2^(size + 1) RGB entries where the flags say so. Then blocks:
// extensions (21, label, sub-blocks), frames (2C, u16 left, top, width, height, flags, an
// optional table, the LZW code size, sub-blocks) and the trailer (3B). Sub-blocks are a
// length byte and as many bytes, up to a length of 0.
constexpr size_t kGifSignatureSize = 6;
constexpr size_t kScreenWidthAt = 6;
constexpr size_t kScreenHeightAt = 8;
constexpr size_t kScreenFlagsAt = 10;
constexpr size_t kScreenEnd = 13;
constexpr uint8_t kHasColourTable = 0x80;
constexpr uint8_t kColourTableSizeBits = 0x07;
constexpr size_t kColourEntrySize = 3;
constexpr uint8_t kExtensionBlock = 0x21;
constexpr uint8_t kFrameBlock = 0x2C;
constexpr uint8_t kTrailer = 0x3B;
constexpr uint8_t kGraphicsControlLabel = 0xF9;
constexpr uint8_t kGraphicsControlSize = 4;
constexpr uint8_t kHasTransparentColour = 0x01;
constexpr size_t kTransparentIndexAt = 3;  // in the graphics control's data
constexpr size_t kFrameDescriptorSize = 9;  // after the 2C
constexpr size_t kFrameFlagsAt = 8;

size_t colour_table_size(uint8_t flags) {
  return (flags & kHasColourTable) ? kColourEntrySize << ((flags & kColourTableSizeBits) + 1) : 0;
}

// The offset after a run of sub-blocks starting at `at`, or nothing when they run past the end.
std::optional<size_t> skip_sub_blocks(std::span<const uint8_t> bytes, size_t at) {
  while (at < bytes.size()) {
    const size_t length = bytes[at];
    ++at;
    if (length == 0) return at;
    at += length;
  }
  return std::nullopt;
}

}  // namespace

base::Result<PictureSize> read_png_header(std::span<const uint8_t> bytes) {
  if (detect_picture_format(bytes) != PictureFormat::kPng) return broken("PNG", "no PNG signature");
  if (bytes.size() < kPngHeaderEnd || !std::equal(bytes.begin() + kPngChunkTypeAt, bytes.begin() + kPngWidthAt,
                                                   std::string_view("IHDR").begin())) {
    return broken("PNG", "no header chunk");
  }
  const PictureSize size{load_u32be(&bytes[kPngWidthAt]), load_u32be(&bytes[kPngHeightAt])};
  if (base::Status checked = check_picture_size(size.width, size.height); !checked) return checked.error();
  return size;
}

base::Result<PictureSize> read_jpeg_header(std::span<const uint8_t> bytes) {
  if (bytes.size() < 2 || bytes[0] != kMarkerStart || bytes[1] != kStartOfImage) {
    return broken("JPEG", "no start of image");
  }
  std::optional<PictureSize> size;
  int scans = 0;
  size_t at = 2;
  while (at < bytes.size()) {
    if (bytes[at] != kMarkerStart) return broken("JPEG", "no marker at byte " + std::to_string(at));
    while (at < bytes.size() && bytes[at] == kMarkerStart) ++at;  // fill bytes
    if (at == bytes.size()) break;
    const uint8_t marker = bytes[at++];
    if (marker == kEndOfImage) break;
    if (is_restart(marker) || marker == kTemporary) continue;
    if (bytes.size() - at < kSegmentLengthSize) return broken("JPEG", "a segment is cut short");
    const size_t length = load_u16be(&bytes[at]);
    if (length < kSegmentLengthSize || bytes.size() - at < length) return broken("JPEG", "a segment is cut short");
    if (is_frame_header(marker)) {
      if (length < kFrameHeaderSize) return broken("JPEG", "short frame header");
      size = PictureSize{load_u16be(&bytes[at + kFrameWidthAt]), load_u16be(&bytes[at + kFrameHeightAt])};
      if (base::Status checked = check_picture_size(size->width, size->height); !checked) return checked.error();
    }
    at += length;
    if (marker == kStartOfScan) {
      if (!size) return broken("JPEG", "a scan comes before the frame header");
      if (++scans > kMaxJpegScans) return broken("JPEG", "too many scans");
      at = end_of_coded_data(bytes, at);
    }
  }
  if (!size) return broken("JPEG", "no frame header");
  if (scans == 0) return broken("JPEG", "no scan");
  return *size;
}

base::Result<GifHeader> read_gif_header(std::span<const uint8_t> bytes) {
  if (detect_picture_format(bytes) != PictureFormat::kGif) return broken("GIF", "no GIF signature");
  if (bytes.size() < kScreenEnd) return broken("GIF", "the screen descriptor is cut short");
  GifHeader header;
  header.screen = {base::load_u16le(&bytes[kScreenWidthAt]), base::load_u16le(&bytes[kScreenHeightAt])};
  const size_t global_table_size = colour_table_size(bytes[kScreenFlagsAt]);
  const size_t global_table_at = kScreenEnd;
  size_t at = global_table_at + global_table_size;
  int transparent = -1;
  bool have_frame = false;
  while (at < bytes.size() && bytes[at] != kTrailer) {
    const uint8_t block = bytes[at++];
    std::optional<size_t> next;
    if (block == kExtensionBlock && at < bytes.size()) {
      const uint8_t label = bytes[at++];
      if (!have_frame && label == kGraphicsControlLabel && at + kGraphicsControlSize < bytes.size() &&
          bytes[at] == kGraphicsControlSize) {
        const uint8_t* control = &bytes[at + 1];
        transparent = (control[0] & kHasTransparentColour) ? control[kTransparentIndexAt] : -1;
      }
      next = skip_sub_blocks(bytes, at);
    } else if (block == kFrameBlock && bytes.size() - at >= kFrameDescriptorSize) {
      const GifFrameHeader frame{base::load_u16le(&bytes[at]), base::load_u16le(&bytes[at + 2]),
                                 base::load_u16le(&bytes[at + 4]), base::load_u16le(&bytes[at + 6])};
      if (base::Status checked = check_picture_size(frame.width, frame.height); !checked) return checked.error();
      const uint8_t flags = bytes[at + kFrameFlagsAt];
      const size_t local_table_at = at + kFrameDescriptorSize;
      const size_t local_table_size = colour_table_size(flags);
      if (!have_frame) {
        const bool local = local_table_size > 0;
        const size_t table_at = local ? local_table_at : global_table_at;
        const size_t table_size = local ? local_table_size : global_table_size;
        if (table_size == 0) return broken("GIF", "its frame has no colour table");
        if (bytes.size() - table_at < table_size) return broken("GIF", "the colour table is cut short");
        for (auto& entry : header.palette) entry[kAlpha] = kOpaque;
        for (size_t i = 0; i < table_size / kColourEntrySize; ++i) {
          const uint8_t* colour = &bytes[table_at + i * kColourEntrySize];
          header.palette[i] = {colour[0], colour[1], colour[2], kOpaque};
        }
        if (transparent >= 0) header.palette[static_cast<size_t>(transparent)][kAlpha] = 0;
        header.frame = frame;
      }
      // The table, the LZW code size, then the coded sub-blocks.
      const size_t code_size_at = local_table_at + local_table_size;
      next = code_size_at < bytes.size() ? skip_sub_blocks(bytes, code_size_at + 1) : std::nullopt;
      if (!next && !have_frame) return broken("GIF", "the frame is cut short");
      have_frame = true;
    } else if (block != kExtensionBlock && block != kFrameBlock) {
      return broken("GIF", "unknown block at byte " + std::to_string(at - 1));
    }
    if (!next) {
      if (have_frame) break;
      return broken("GIF", "cut short before its frame");
    }
    at = *next;
  }
  if (!have_frame) return broken("GIF", "it holds no frame");
  // A screen of 0 means as large as the frame reaches.
  const GifFrameHeader& frame = header.frame;
  if (header.screen.width == 0) header.screen.width = frame.left + frame.width;
  if (header.screen.height == 0) header.screen.height = frame.top + frame.height;
  if (base::Status checked = check_picture_size(header.screen.width, header.screen.height); !checked) {
    return checked.error();
  }
  return header;
}

}  // namespace varnel::ui
