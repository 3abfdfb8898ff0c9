// PNG, JPEG and GIF through the Windows Imaging Component. The system's decoders see only
// pictures whose headers passed our own walk first (picture_headers.h): a decoder may take
// memory for whatever a header claims, and a progressive JPEG may hold endless scans.
#include <wincodec.h>
#include <wrl/client.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "platform/win32/com.h"
#include "ui/picture_codec.h"
#include "ui/picture_headers.h"

namespace varnel::ui {

namespace {

using base::make_error;
using base::error::kInvalidData;
using base::error::kNotEnoughMemory;
using Microsoft::WRL::ComPtr;

// Turns a failed HRESULT into an error value. E_OUTOFMEMORY becomes kNotEnoughMemory; every other
// code becomes kInvalidData, naming the step and the code, so E_FAIL at "pixels" reads "broken PNG
// picture (pixels): error 80004005".
base::Error failed(const char* format, const char* step, HRESULT result) {
  if (result == E_OUTOFMEMORY) {
    return make_error(kNotEnoughMemory, std::string("not enough memory for a ") + format + " picture");
  }
  char code[16];
  // The cast matches %lX, and %08 pads to eight upper-case hex digits; with the terminator these
  // fit the 16 bytes.
  std::snprintf(code, sizeof code, "%08lX", static_cast<unsigned long>(result));
  return make_error(kInvalidData, std::string("broken ") + format + " picture (" + step + "): error " + code);
}

// The imaging factory of this thread, made at its first picture. COM stays started on the
// thread from then on: starting and stopping it around every picture costs as much as
// decoding the skin's pictures themselves. One object, so that at the thread's end the
// factory is released before COM stops (separate thread-local objects of mingw-w64 may go
// in the order they were made, and a factory released after COM stopped is freed memory).
struct ThreadImaging {
  // Members are built in declaration order, so COM is started by `com` before the factory is
  // created, and they are destroyed in reverse, so the factory goes first. A failed creation is
  // kept in `made` and is returned again for every later picture on this thread, with no retry.
  ThreadImaging()
      : made(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))) {}
  platform::win32::ComScope com;
  ComPtr<IWICImagingFactory> factory;
  HRESULT made;
};

// The pointer is borrowed: no reference is added, so callers must not release it, and it is usable
// only when the returned result succeeded.
HRESULT imaging_factory(IWICImagingFactory** out) {
  thread_local ThreadImaging imaging;
  *out = imaging.factory.Get();
  return imaging.made;
}

// The factory, and the decoder of one picture.
class Imaging {
 public:
  // result() must have succeeded before factory() or first_frame() is used, because factory_ stays
  // null otherwise.
  Imaging() { result_ = imaging_factory(&factory_); }
  HRESULT result() const { return result_; }
  IWICImagingFactory* factory() const { return factory_; }

  // The first frame of `bytes` read by the system's decoder for `container`.
  HRESULT first_frame(std::span<const uint8_t> bytes, const GUID& container, ComPtr<IWICBitmapFrameDecode>& frame) {
    // InitializeFromMemory takes a DWORD size, so larger inputs are refused up front and failed()
    // reports them as out of memory.
    if (bytes.size() > UINT32_MAX) return E_OUTOFMEMORY;
    ComPtr<IWICStream> stream;
    HRESULT result = factory_->CreateStream(&stream);
    // The stream only reads: the decoder never writes to its bytes.
    if (SUCCEEDED(result)) {
      result = stream->InitializeFromMemory(const_cast<BYTE*>(bytes.data()), static_cast<DWORD>(bytes.size()));
    }
    // Each step runs only if all the earlier ones succeeded, and the first failing HRESULT is what
    // the caller sees. The decoder lives in decoder_, owned by this Imaging object, rather than in
    // a local.
    if (SUCCEEDED(result)) result = factory_->CreateDecoder(container, nullptr, &decoder_);
    if (SUCCEEDED(result)) result = decoder_->Initialize(stream.Get(), WICDecodeMetadataCacheOnDemand);
    if (SUCCEEDED(result)) result = decoder_->GetFrame(0, &frame);
    return result;
  }

 private:
  IWICImagingFactory* factory_ = nullptr;  // the thread's
  ComPtr<IWICBitmapDecoder> decoder_;
  HRESULT result_ = E_FAIL;
};

// Swaps bytes 0 and 2 in place, pixel by pixel through row(y). It turns BGRA into the picture's
// RGBA order and back.
void swap_red_and_blue(Picture& picture) {
  for (int y = 0; y < picture.height(); ++y) {
    uint8_t* pixel = picture.row(y);
    for (int x = 0; x < picture.width(); ++x, pixel += kBytesPerPixel) std::swap(pixel[kRed], pixel[kBlue]);
  }
}

// Decodes the first frame of a picture whose header gave `width` x `height`, shrunk to
// `out_width` x `out_height` when those are smaller.
base::Result<Picture> decode(std::span<const uint8_t> bytes, const GUID& container, const char* format,
                             uint32_t width, uint32_t height, uint32_t out_width, uint32_t out_height) {
  // The header walk has already checked `width` x `height`; from here on, the system decoder
  // supplies the frame.
  Imaging imaging;
  if (FAILED(imaging.result())) return failed(format, "imaging component", imaging.result());
  ComPtr<IWICBitmapFrameDecode> frame;
  HRESULT result = imaging.first_frame(bytes, container, frame);
  if (FAILED(result)) return failed(format, "header", result);
  UINT frame_width = 0, frame_height = 0;
  result = frame->GetSize(&frame_width, &frame_height);
  if (FAILED(result)) return failed(format, "header", result);
  // The frame must match the size the header walk checked. Otherwise the checks made before
  // decoding would not cover the memory used below.
  if (frame_width != width || frame_height != height) {
    return make_error(kInvalidData, std::string("broken ") + format + " picture: its frame is not the header's size");
  }
  ComPtr<IWICBitmapSource> source = frame;
  // A scaler is inserted only when the output differs from the frame, that is, for a shrunk JPEG;
  // Fant interpolation averages the source pixels it merges.
  if (out_width != width || out_height != height) {
    ComPtr<IWICBitmapScaler> scaler;
    result = imaging.factory()->CreateBitmapScaler(&scaler);
    if (SUCCEEDED(result)) result = scaler->Initialize(frame.Get(), out_width, out_height, WICBitmapInterpolationModeFant);
    if (FAILED(result)) return failed(format, "scaling", result);
    source = scaler;
  }
  ComPtr<IWICBitmapSource> converted;
  // Whatever pixel format the decoder gives is converted to 32-bit BGRA, so the copy below always
  // sees four bytes a pixel.
  result = WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, source.Get(), &converted);
  if (FAILED(result)) return failed(format, "colours", result);
  // The target picture is allocated only after the decoder has accepted the header and the frame
  // size, and make_picture's error is returned unchanged.
  base::Result<Picture> picture = make_picture(out_width, out_height);
  if (!picture) return picture;
  // A null rectangle copies the whole source; the stride and the buffer size both come from the
  // picture, so the copy stays inside its bytes.
  result = converted->CopyPixels(nullptr, static_cast<UINT>(picture->stride()),
                                 static_cast<UINT>(picture->bytes().size()), picture->bytes().data());
  if (FAILED(result)) return failed(format, "pixels", result);
  swap_red_and_blue(*picture);
  return picture;
}

// The frame's palette indices, one byte a pixel, rows packed.
base::Result<std::vector<uint8_t>> gif_indices(std::span<const uint8_t> bytes, const GifHeader& header) {
  Imaging imaging;
  if (FAILED(imaging.result())) return failed("GIF", "imaging component", imaging.result());
  ComPtr<IWICBitmapFrameDecode> frame;
  HRESULT result = imaging.first_frame(bytes, GUID_ContainerFormatGif, frame);
  if (FAILED(result)) return failed("GIF", "header", result);
  UINT width = 0, height = 0;
  WICPixelFormatGUID format{};
  result = frame->GetSize(&width, &height);
  if (SUCCEEDED(result)) result = frame->GetPixelFormat(&format);
  if (FAILED(result)) return failed("GIF", "header", result);
  // An 8-bit indexed frame is required so that each pixel is one byte, which is an index into the
  // header's 256-entry palette.
  if (width != header.frame.width || height != header.frame.height || format != GUID_WICPixelFormat8bppIndexed) {
    return make_error(kInvalidData, "broken GIF picture: its frame is not as its header says");
  }
  std::vector<uint8_t> indices;
  try {
    // The product is taken in size_t so that two 32-bit sides cannot wrap around before the
    // allocation.
    indices.resize(size_t{width} * height);
  } catch (const std::bad_alloc&) {
    return make_error(kNotEnoughMemory, "not enough memory for a GIF frame");
  }
  // The stride equals the width because rows are packed at one byte a pixel.
  result = frame->CopyPixels(nullptr, width, static_cast<UINT>(indices.size()), indices.data());
  if (FAILED(result)) return failed("GIF", "pixels", result);
  return indices;
}

}  // namespace

// The header walk is done first; the output size equals the header's size, so decode adds no
// scaler.
base::Result<Picture> decode_png(std::span<const uint8_t> bytes) {
  const base::Result<PictureSize> size = read_png_header(bytes);
  if (!size) return size.error();
  return decode(bytes, GUID_ContainerFormatPng, "PNG", size->width, size->height, size->width, size->height);
}

// An empty box is what makes jpeg_shrink_denominator give 1, which is a full-size decode.
base::Result<Picture> decode_jpeg(std::span<const uint8_t> bytes) { return decode_jpeg_for_box(bytes, 0, 0); }

base::Result<Picture> decode_jpeg_for_box(std::span<const uint8_t> bytes, int box_width, int box_height) {
  const base::Result<PictureSize> size = read_jpeg_header(bytes);
  if (!size) return size.error();
  // The output sides round up: a 1001 x 750 picture at a denominator of 8 gives (1001+7)/8 = 126
  // by (750+7)/8 = 94. The header's sizes are 16-bit, so the casts to int keep their values.
  const auto denominator = static_cast<uint32_t>(
      jpeg_shrink_denominator(static_cast<int>(size->width), static_cast<int>(size->height), box_width, box_height));
  return decode(bytes, GUID_ContainerFormatJpeg, "JPEG", size->width, size->height,
                (size->width + denominator - 1) / denominator, (size->height + denominator - 1) / denominator);
}

base::Result<Picture> decode_gif(std::span<const uint8_t> bytes) {
  const base::Result<GifHeader> header = read_gif_header(bytes);
  if (!header) return header.error();
  // The picture covers the logical screen, not the frame; the loop below writes only the pixels
  // the frame covers.
  base::Result<Picture> picture = make_picture(header->screen.width, header->screen.height);
  if (!picture) return picture;
  const base::Result<std::vector<uint8_t>> indices = gif_indices(bytes, *header);
  if (!indices) return indices.error();
  const GifFrameHeader& frame = header->frame;
  // Rows and columns stop at the screen's edge, so a frame reaching past it is clipped. On a
  // 100-wide screen, a frame at left 90 with width 20 writes only x = 0..9.
  for (uint32_t row = 0; row < frame.height && frame.top + row < header->screen.height; ++row) {
    const uint8_t* index = indices->data() + size_t{row} * frame.width;
    for (uint32_t x = 0; x < frame.width && frame.left + x < header->screen.width; ++x, ++index) {
      // Each index, at most 255, picks one of the palette's 256 RGBA entries. The transparent
      // index already has alpha 0, so it is copied like any other colour.
      std::memcpy(picture->pixel(static_cast<int>(frame.left + x), static_cast<int>(frame.top + row)),
                  header->palette[*index].data(), kBytesPerPixel);
    }
  }
  return picture;
}

base::Result<std::vector<uint8_t>> encode_png(const Picture& picture) {
  if (picture.empty()) return make_error(base::error::kInvalidParameter, "cannot write an empty picture as PNG");
  // The encoder is given BGRA, so the swap is done on a copy, and the caller's picture keeps its
  // order.
  Picture bgra = picture;
  swap_red_and_blue(bgra);
  Imaging imaging;
  if (FAILED(imaging.result())) return failed("PNG", "imaging component", imaging.result());
  ComPtr<IStream> stream;
  ComPtr<IWICBitmapEncoder> encoder;
  ComPtr<IWICBitmapFrameEncode> frame;
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // TRUE makes the stream free its memory when the stream itself is released.
  HRESULT result = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
  if (SUCCEEDED(result)) result = imaging.factory()->CreateEncoder(GUID_ContainerFormatPng, nullptr, &encoder);
  if (SUCCEEDED(result)) result = encoder->Initialize(stream.Get(), WICBitmapEncoderNoCache);
  if (SUCCEEDED(result)) result = encoder->CreateNewFrame(&frame, nullptr);
  if (SUCCEEDED(result)) result = frame->Initialize(nullptr);
  if (SUCCEEDED(result)) result = frame->SetSize(static_cast<UINT>(bgra.width()), static_cast<UINT>(bgra.height()));
  if (SUCCEEDED(result)) result = frame->SetPixelFormat(&format);
  // SetPixelFormat may answer with a different format the encoder prefers. Writing BGRA bytes
  // under that format would misread them, so any change is refused.
  if (SUCCEEDED(result) && format != GUID_WICPixelFormat32bppBGRA) result = WINCODEC_ERR_UNSUPPORTEDPIXELFORMAT;
  if (SUCCEEDED(result)) {
    result = frame->WritePixels(static_cast<UINT>(bgra.height()), static_cast<UINT>(bgra.stride()),
                                static_cast<UINT>(bgra.bytes().size()), bgra.bytes().data());
  }
  if (SUCCEEDED(result)) result = frame->Commit();
  if (SUCCEEDED(result)) result = encoder->Commit();
  STATSTG stat{};
  // Stat gives the encoded size. The seek returns to the start because writing left the position
  // at the end, where Read would find nothing.
  if (SUCCEEDED(result)) result = stream->Stat(&stat, STATFLAG_NONAME);
  if (SUCCEEDED(result)) result = stream->Seek(LARGE_INTEGER{}, STREAM_SEEK_SET, nullptr);
  if (FAILED(result)) return failed("PNG", "writing", result);
  std::vector<uint8_t> out;
  try {
    out.resize(static_cast<size_t>(stat.cbSize.QuadPart));
  } catch (const std::bad_alloc&) {
    return make_error(kNotEnoughMemory, "not enough memory to write a PNG picture");
  }
  ULONG read = 0;
  result = stream->Read(out.data(), static_cast<ULONG>(out.size()), &read);
  // A read shorter than the stream's size counts as a failed write.
  if (FAILED(result) || read != out.size()) return failed("PNG", "writing", FAILED(result) ? result : E_FAIL);
  return out;
}

}  // namespace varnel::ui
