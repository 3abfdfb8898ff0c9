// JPEG through libjpeg-turbo. libjpeg reports fatal errors by calling a function that must
// not return; ours longjmps back to the setjmp in the step that called into the library.
// Each such step keeps no C++ objects with destructors alive across library calls, and the
// library state is freed by its owner outside the steps.
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <string>

// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "ui/picture_codec.h"
#include "ui/picture_headers.h"

namespace varnel::ui {

namespace {

using base::make_error;
using base::error::kInvalidData;

// Working memory of the library (the coefficients of a progressive picture); beyond it the
// library fails instead of allocating.
constexpr long kMaxJpegWorkMemory = 512L * 1024 * 1024;
constexpr int kCmykComponents = 4;

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
  bool reading_rows;
};

JpegErrors& errors_of(j_common_ptr info) { return *reinterpret_cast<JpegErrors*>(info->err); }

[[noreturn]] void fail_with(j_common_ptr info, const char* text) {
  JpegErrors& errors = errors_of(info);
  std::snprintf(errors.message, sizeof errors.message, "%s", text);
  std::longjmp(errors.jump, 1);
}

[[noreturn]] void on_error(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX];
  (*info->err->format_message)(info, text);
  fail_with(info, text);
}

// Warnings are not printed. Running out of data is fatal: the library would otherwise fill
// the missing rows with grey and call the picture good. Rows whose coded data ends early
// say so (JWRN_HIT_MARKER); while rows are read, the end of the file alone only means that
// the end marker is missing. Before that, all scans of a progressive picture are read, and
// an early end loses some of them.
void on_message(j_common_ptr info, int level) {
  if (level >= 0) return;
  ++info->err->num_warnings;
  const int code = info->err->msg_code;
  if (code == JWRN_HIT_MARKER || (code == JWRN_JPEG_EOF && !errors_of(info).reading_rows)) on_error(info);
}

void on_progress(j_common_ptr info) {
  if (!info->is_decompressor) return;
  if (reinterpret_cast<j_decompress_ptr>(info)->input_scan_number > kMaxJpegScans) {
    fail_with(info, "too many scans");
  }
}

// Inverted (Adobe) CMYK stores 255 - ink; plain CMYK stores the ink itself.
void cmyk_to_rgba(uint8_t* row, int width, bool inverted) {
  for (int x = 0; x < width; ++x, row += kBytesPerPixel) {
    const int k = inverted ? row[3] : 255 - row[3];
    for (size_t c = 0; c < 3; ++c) {
      const int ink_free = inverted ? row[c] : 255 - row[c];
      row[c] = static_cast<uint8_t>((ink_free * k + 127) / 255);
    }
    row[kAlpha] = kOpaque;
  }
}

class JpegDecoder {
 public:
  JpegDecoder() {
    info_.err = jpeg_std_error(&errors_.manager);
    errors_.manager.error_exit = on_error;
    errors_.manager.emit_message = on_message;
    progress_.progress_monitor = on_progress;
  }
  ~JpegDecoder() { jpeg_destroy_decompress(&info_); }
  JpegDecoder(const JpegDecoder&) = delete;
  JpegDecoder& operator=(const JpegDecoder&) = delete;

  // Reads the header and chooses the output; false on failure, with message().
  bool read_header(std::span<const uint8_t> bytes) {
    if (setjmp(errors_.jump)) return false;
    jpeg_create_decompress(&info_);
    info_.mem->max_memory_to_use = kMaxJpegWorkMemory;
    info_.progress = &progress_;
    jpeg_mem_src(&info_, bytes.data(), static_cast<unsigned long>(bytes.size()));
    jpeg_read_header(&info_, TRUE);
    switch (info_.jpeg_color_space) {
      case JCS_GRAYSCALE:
      case JCS_YCbCr:
      case JCS_RGB:
        info_.out_color_space = JCS_EXT_RGBA;
        break;
      case JCS_CMYK:
      case JCS_YCCK:
        info_.out_color_space = JCS_CMYK;
        break;
      default:
        fail_with(reinterpret_cast<j_common_ptr>(&info_), "unsupported colour space");
    }
    return true;
  }

  // Decodes every row into `picture`, which has the header's size.
  bool read_pixels(Picture& picture) {
    if (setjmp(errors_.jump)) return false;
    jpeg_start_decompress(&info_);
    errors_.reading_rows = true;
    if (static_cast<int>(info_.output_width) != picture.width() ||
        static_cast<int>(info_.output_height) != picture.height() || info_.output_components != kBytesPerPixel) {
      fail_with(reinterpret_cast<j_common_ptr>(&info_), "unexpected output size");
    }
    while (info_.output_scanline < info_.output_height) {
      JSAMPROW row = picture.row(static_cast<int>(info_.output_scanline));
      jpeg_read_scanlines(&info_, &row, 1);
    }
    if (info_.out_color_space == JCS_CMYK) {
      static_assert(kCmykComponents == kBytesPerPixel);
      for (int y = 0; y < picture.height(); ++y) cmyk_to_rgba(picture.row(y), picture.width(), info_.saw_Adobe_marker);
    }
    return true;
  }

  // Chooses the output at 1/denominator of the picture's size.
  bool scale_by(int denominator) {
    if (setjmp(errors_.jump)) return false;
    info_.scale_num = 1;
    info_.scale_denom = static_cast<unsigned int>(denominator);
    jpeg_calc_output_dimensions(&info_);
    return true;
  }

  uint32_t picture_width() const { return info_.image_width; }
  uint32_t picture_height() const { return info_.image_height; }
  uint32_t width() const { return info_.output_width; }
  uint32_t height() const { return info_.output_height; }
  base::Error error() const { return make_error(kInvalidData, std::string("broken JPEG picture: ") + errors_.message); }

 private:
  jpeg_decompress_struct info_{};
  JpegErrors errors_{};
  jpeg_progress_mgr progress_{};
};

// The box chooses the scale; an empty box decodes the picture whole.
base::Result<Picture> decode(std::span<const uint8_t> bytes, int box_width, int box_height) {
  JpegDecoder decoder;
  if (!decoder.read_header(bytes)) return decoder.error();
  // A picture too large to show whole is refused at any scale.
  if (base::Status size = check_picture_size(decoder.picture_width(), decoder.picture_height()); !size) {
    return size.error();
  }
  const int denominator = jpeg_shrink_denominator(static_cast<int>(decoder.picture_width()),
                                                  static_cast<int>(decoder.picture_height()), box_width, box_height);
  if (!decoder.scale_by(denominator)) return decoder.error();
  base::Result<Picture> picture = make_picture(decoder.width(), decoder.height());
  if (!picture) return picture;
  if (!decoder.read_pixels(*picture)) return decoder.error();
  return picture;
}

}  // namespace

base::Result<Picture> decode_jpeg(std::span<const uint8_t> bytes) { return decode(bytes, 0, 0); }

base::Result<Picture> decode_jpeg_for_box(std::span<const uint8_t> bytes, int box_width, int box_height) {
  return decode(bytes, box_width, box_height);
}

}  // namespace varnel::ui
