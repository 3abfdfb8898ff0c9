#pragma once
// The byte layout of Windows and OS/2 bitmap files: a file header, an info header whose
// first field is its own size, optional colour masks, a colour table, then the pixel rows.
// Every offset is from the start of the file.
#include <cstddef>
#include <cstdint>

namespace varnel::ui::bmp {

// File header: "BM", u32 file size, u32 reserved, u32 offset of the pixel rows.
inline constexpr size_t kFileHeaderSize = 14;
inline constexpr size_t kPixelOffsetAt = 10;

// Every info header starts with its own size (u32).
inline constexpr size_t kInfoAt = kFileHeaderSize;

// OS/2 1.x core header: u16 width, u16 height, u16 planes, u16 bits per pixel.
inline constexpr uint32_t kCoreHeaderSize = 12;
inline constexpr size_t kCoreWidthAt = kInfoAt + 4;
inline constexpr size_t kCoreHeightAt = kInfoAt + 6;
inline constexpr size_t kCorePlanesAt = kInfoAt + 8;
inline constexpr size_t kCoreBitsAt = kInfoAt + 10;

// Windows info header (40 bytes; the longer versions 52, 56, 108 and 124 start alike):
// i32 width, i32 height (negative: rows run top down), u16 planes, u16 bits per pixel,
// u32 compression, u32 image size, i32 x and y resolution, u32 colours used, u32 colours
// important; from 52 bytes on the red, green and blue masks follow, from 56 the alpha mask.
inline constexpr uint32_t kInfoHeaderSize = 40;
inline constexpr uint32_t kMaxInfoHeaderSize = 124;
inline constexpr size_t kWidthAt = kInfoAt + 4;
inline constexpr size_t kHeightAt = kInfoAt + 8;
inline constexpr size_t kPlanesAt = kInfoAt + 12;
inline constexpr size_t kBitsAt = kInfoAt + 14;
inline constexpr size_t kCompressionAt = kInfoAt + 16;
inline constexpr size_t kColoursUsedAt = kInfoAt + 32;
inline constexpr size_t kMasksAt = kInfoAt + kInfoHeaderSize;
inline constexpr size_t kMaskSize = 4;
inline constexpr uint32_t kHeaderWithRgbMasks = 52;
inline constexpr uint32_t kHeaderWithAlphaMask = 56;

// Compression kinds.
inline constexpr uint32_t kRgb = 0;
inline constexpr uint32_t kRle8 = 1;
inline constexpr uint32_t kRle4 = 2;
inline constexpr uint32_t kBitFields = 3;
inline constexpr uint32_t kAlphaBitFields = 6;

// Colour table entries: blue, green, red, and a reserved byte except in core files.
inline constexpr size_t kCoreEntrySize = 3;
inline constexpr size_t kEntrySize = 4;

// Rows are padded to whole u32 words.
inline constexpr uint64_t kRowAlignment = 4;

// Run-length escapes: a zero count followed by one of these, or by the length (3 or more) of
// a literal run padded to a whole u16.
inline constexpr uint8_t kRleEndOfLine = 0;
inline constexpr uint8_t kRleEndOfBitmap = 1;
inline constexpr uint8_t kRleDelta = 2;

}  // namespace varnel::ui::bmp
