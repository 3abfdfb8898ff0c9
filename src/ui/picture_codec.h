#pragma once
// Reading pictures from bytes (PNG, JPEG, GIF, BMP) and writing PNG. The bytes come from
// packages: a broken or hostile picture is an error value (code kInvalidData, or
// kNotEnoughMemory), never a crash, and its sizes are checked before pixels are allocated.
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"
#include "ui/picture.h"

namespace varnel::ui {

enum class PictureFormat { kUnknown, kPng, kJpeg, kGif, kBmp };

// Tells the format from the magic bytes at the start; file names and record fields are not
// trusted for this.
PictureFormat detect_picture_format(std::span<const uint8_t> bytes);

// Decodes whatever format the magic bytes name.
base::Result<Picture> decode_picture(std::span<const uint8_t> bytes);
// The largest whole factor by which a width x height picture may shrink and still cover
// its fit into the box (1 for pictures that fit already, and for an empty box).
int shrink_factor(int width, int height, int box_width, int box_height);
// Decodes a picture that is only ever shown fitted into a box of `box_width` x `box_height`
// (a thumbnail): the result keeps the picture's proportions and is at least as large as
// that fit, but may be smaller than the picture, which saves its decoding and memory.
// JPEG decodes at 1/2, 1/4 or 1/8 of its size; the other formats decode whole and shrink
// by a whole factor, averaging the pixels they merge.
base::Result<Picture> decode_picture_for_box(std::span<const uint8_t> bytes, int box_width, int box_height);
// The denominator (1, 2, 4 or 8) at which decode_jpeg_for_box decodes such a picture.
int jpeg_shrink_denominator(int width, int height, int box_width, int box_height);

base::Result<Picture> decode_png(std::span<const uint8_t> bytes);
// Baseline and progressive; greyscale, YCbCr, RGB, CMYK and YCCK.
base::Result<Picture> decode_jpeg(std::span<const uint8_t> bytes);
// The same at 1/2, 1/4 or 1/8 of its size (sides rounded up) where that still covers the
// picture's fit into the box: the largest of those at most shrink_factor.
base::Result<Picture> decode_jpeg_for_box(std::span<const uint8_t> bytes, int box_width, int box_height);
// The first frame on the logical screen; its transparent colour becomes alpha 0.
base::Result<Picture> decode_gif(std::span<const uint8_t> bytes);
// Windows and OS/2 bitmaps: 1, 4, 8, 16, 24 and 32 bits, RLE4 and RLE8, bit fields.
base::Result<Picture> decode_bmp(std::span<const uint8_t> bytes);

// An 8-bit RGBA PNG of the whole picture.
base::Result<std::vector<uint8_t>> encode_png(const Picture& picture);

}  // namespace varnel::ui
