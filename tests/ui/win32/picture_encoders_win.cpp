// The fixtures' pictures on Windows, where libjpeg and giflib are not built: JPEG through
// the system's encoder, GIF written here. The GIF writer's codes are never compressed: a
// clear code after every run of literals keeps them all nine bits wide, which any decoder
// reads and which costs a test picture nothing.
#include <wincodec.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "ui/picture_fixtures.h"
#include "platform/win32/com.h"

namespace varnel::ui::testing {

namespace {

using Microsoft::WRL::ComPtr;

void check(HRESULT result, const char* step) {
  if (FAILED(result)) throw std::runtime_error(std::string("the system could not write the test JPEG: ") + step);
}

// The pixels in the encoder's format: BGR, grey, or for CMYK the bytes that libjpeg stores
// elsewhere: red, green and blue as Adobe's inverted cyan, magenta and yellow, K full.
std::vector<uint8_t> encoder_pixels(const Picture& picture, JpegKind kind, size_t channels) {
  std::vector<uint8_t> out;
  for (int y = 0; y < picture.height(); ++y) {
    for (int x = 0; x < picture.width(); ++x) {
      const uint8_t* p = picture.pixel(x, y);
      if (channels == 1) {
        out.push_back(p[kRed]);
      } else if (kind == JpegKind::kCmyk) {
        out.insert(out.end(), {p[kRed], p[kGreen], p[kBlue], kOpaque});
      } else {
        out.insert(out.end(), {p[kBlue], p[kGreen], p[kRed]});
      }
    }
  }
  return out;
}

}  // namespace

std::vector<uint8_t> encode_jpeg(const Picture& picture, JpegKind kind) {
  platform::win32::ComScope com;
  const bool grey = kind == JpegKind::kGrey;
  const bool cmyk = kind == JpegKind::kCmyk;
  const size_t channels = grey ? 1 : cmyk ? 4 : 3;
  WICPixelFormatGUID format = grey ? GUID_WICPixelFormat8bppGray
                              : cmyk ? GUID_WICPixelFormat32bppCMYK
                                     : GUID_WICPixelFormat24bppBGR;
  const WICPixelFormatGUID wanted = format;
  ComPtr<IWICImagingFactory> factory;
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  check(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory)), "factory");
  check(CreateStreamOnHGlobal(nullptr, TRUE, &stream), "stream");
  check(factory->CreateEncoder(GUID_ContainerFormatJpeg, nullptr, &encoder), "encoder");
  check(encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache), "start");
  check(encoder->CreateNewFrame(&frame, &options), "frame");
  PROPBAG2 quality{};
  quality.pstrName = const_cast<wchar_t*>(L"ImageQuality");
  VARIANT value;
  VariantInit(&value);
  value.vt = VT_R4;
  value.fltVal = 1.0f;
  check(options->Write(1, &quality, &value), "quality");
  check(frame->Initialize(options.Get()), "frame options");
  check(frame->SetSize(static_cast<UINT>(picture.width()), static_cast<UINT>(picture.height())), "size");
  check(frame->SetPixelFormat(&format), "pixel format");
  if (format != wanted) throw std::runtime_error("the system's JPEG encoder takes no such pixels");
  std::vector<uint8_t> pixels = encoder_pixels(picture, kind, channels);
  const UINT stride = static_cast<UINT>(picture.width() * channels);
  check(frame->WritePixels(static_cast<UINT>(picture.height()), stride, static_cast<UINT>(pixels.size()),
                           pixels.data()),
        "pixels");
  check(frame->Commit(), "frame end");
  check(encoder->Commit(), "end");
  STATSTG stat{};
  check(stream->Stat(&stat, STATFLAG_NONAME), "size of the result");
  check(stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr), "rewind");
  std::vector<uint8_t> out(static_cast<size_t>(stat.cbSize.QuadPart));
  ULONG read = 0;
  check(stream->Read(out.data(), static_cast<ULONG>(out.size()), &read), "read back");
  out.resize(read);
  return out;
}

namespace {

constexpr int kCodeSize = 8;  // literals 0..255
constexpr unsigned kClearCode = 1u << kCodeSize;
constexpr unsigned kEndCode = kClearCode + 1;
constexpr int kCodeWidth = kCodeSize + 1;
// Each literal after the first grows the decoder's table by one; it must not reach 512.
constexpr int kLiteralsPerClear = 200;
constexpr size_t kMaxSubBlock = 255;

void put_u16(std::vector<uint8_t>& out, int value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

// Codes packed from the lowest bit up, then cut into sub-blocks.
class CodeWriter {
 public:
  void put(unsigned code) {
    bits_ |= code << filled_;
    filled_ += kCodeWidth;
    while (filled_ >= 8) {
      bytes_.push_back(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      filled_ -= 8;
    }
  }
  void finish_into(std::vector<uint8_t>& out) {
    if (filled_ > 0) bytes_.push_back(static_cast<uint8_t>(bits_));
    for (size_t at = 0; at < bytes_.size(); at += kMaxSubBlock) {
      const size_t length = std::min(kMaxSubBlock, bytes_.size() - at);
      out.push_back(static_cast<uint8_t>(length));
      out.insert(out.end(), bytes_.begin() + static_cast<ptrdiff_t>(at),
                 bytes_.begin() + static_cast<ptrdiff_t>(at + length));
    }
    out.push_back(0);
  }

 private:
  std::vector<uint8_t> bytes_;
  unsigned bits_ = 0;
  int filled_ = 0;
};

// A colour table padded to a power of two; its size field.
int put_colour_table(std::vector<uint8_t>& out, const std::vector<Rgba>& palette) {
  int size_field = 0;
  while ((2 << size_field) < static_cast<int>(palette.size())) ++size_field;
  for (int i = 0; i < (2 << size_field); ++i) {
    const Rgba colour = i < static_cast<int>(palette.size()) ? palette[static_cast<size_t>(i)] : Rgba{};
    out.insert(out.end(), {colour[0], colour[1], colour[2]});
  }
  return size_field;
}

}  // namespace

std::vector<uint8_t> encode_gif(const GifFrame& frame) {
  constexpr uint8_t kHasTable = 0x80;
  constexpr uint8_t kInterlaced = 0x40;
  std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
  put_u16(out, frame.screen_width);
  put_u16(out, frame.screen_height);
  std::vector<uint8_t> table;
  const int size_field = put_colour_table(table, frame.palette);
  out.insert(out.end(), {static_cast<uint8_t>(frame.global_colours ? kHasTable | size_field : 0), 0, 0});
  if (frame.global_colours) out.insert(out.end(), table.begin(), table.end());
  if (frame.transparent >= 0) {
    // Graphics control: flags (transparent colour given), delay, the transparent index.
    out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, static_cast<uint8_t>(frame.transparent), 0});
  }
  out.push_back(',');
  put_u16(out, frame.left);
  put_u16(out, frame.top);
  put_u16(out, frame.width);
  put_u16(out, frame.height);
  const uint8_t local = frame.global_colours ? 0 : static_cast<uint8_t>(kHasTable | size_field);
  out.push_back(static_cast<uint8_t>(local | (frame.interlaced ? kInterlaced : 0)));
  if (!frame.global_colours) out.insert(out.end(), table.begin(), table.end());
  out.push_back(kCodeSize);
  CodeWriter codes;
  int run = 0;
  for (const int y : gif_row_order(frame)) {
    for (int x = 0; x < frame.width; ++x) {
      if (run % kLiteralsPerClear == 0) codes.put(kClearCode);
      codes.put(frame.indices[static_cast<size_t>(y * frame.width + x)]);
      ++run;
    }
  }
  codes.put(kEndCode);
  codes.finish_into(out);
  out.push_back(';');
  return out;
}

}  // namespace varnel::ui::testing
