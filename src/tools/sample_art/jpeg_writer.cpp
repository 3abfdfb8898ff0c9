// libjpeg reports a fatal error by calling a function that must not return; ours longjmps
// back to the one step that calls into the library, which keeps no C++ object with a
// destructor alive across those calls.
#include "tools/sample_art/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>

// clang-format off
#include <jpeglib.h>
// clang-format on

namespace varnel::tools::sample_art {

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;  // first, so that libjpeg's pointer to it is a pointer to us
  std::jmp_buf jump;
  char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void on_error(j_common_ptr info) {
  auto& errors = *reinterpret_cast<JpegErrors*>(info->err);
  (*info->err->format_message)(info, errors.message);
  std::longjmp(errors.jump, 1);
}

// Compresses every row into `out`, which the library allocates; false on failure.
bool compress(jpeg_compress_struct& info, JpegErrors& errors, const ui::Picture& picture, int quality,
              unsigned char*& out, unsigned long& size) {
  if (setjmp(errors.jump)) return false;
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &out, &size);
  info.image_width = static_cast<JDIMENSION>(picture.width());
  info.image_height = static_cast<JDIMENSION>(picture.height());
  info.input_components = static_cast<int>(ui::kBytesPerPixel);
  info.in_color_space = JCS_EXT_RGBA;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  info.optimize_coding = TRUE;
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    auto* row = const_cast<JSAMPROW>(picture.row(static_cast<int>(info.next_scanline)));
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  return true;
}

}  // namespace

base::Result<std::vector<uint8_t>> encode_jpeg(const ui::Picture& picture, int quality) {
  if (picture.empty()) return base::make_error(base::error::kInvalidData, "jpeg: empty picture");
  jpeg_compress_struct info{};
  JpegErrors errors{};
  info.err = jpeg_std_error(&errors.manager);
  errors.manager.error_exit = on_error;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  const bool done = compress(info, errors, picture, quality, out, size);
  jpeg_destroy_compress(&info);
  std::vector<uint8_t> bytes;
  if (done) bytes.assign(out, out + size);
  std::free(out);
  if (!done) return base::make_error(base::error::kInvalidData, std::string("jpeg: ") + errors.message);
  return bytes;
}

}  // namespace varnel::tools::sample_art
