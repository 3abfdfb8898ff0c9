/*
 * Builds little-endian integer and fixed-width text reading and writing on the ByteSource and
 * ByteSink interfaces, and adds three in-memory streams. Every reader goes through read_exact,
 * which calls read_some until the span is full and treats a zero-byte read as an early end.
 * Writers hand whole buffers to write_all. LimitedSource caps how much an inner source may yield,
 * and MemoryStream reads and writes at one shared position.
 */
#include "base/bytes.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>

namespace varnel::base {

namespace {

constexpr unsigned kBitsPerByte = 8;

// Assembles bytes least significant first: the bytes 34 12 make the uint16_t 0x1234. Each byte is
// widened to T before the shift, so high bytes are not lost.
template <class T>
Result<T> read_le(ByteSource& source) {
  std::array<uint8_t, sizeof(T)> raw{};
  if (Status status = read_exact(source, raw); !status) return status.error();
  T value = 0;
  for (size_t i = 0; i < raw.size(); ++i) value |= static_cast<T>(static_cast<T>(raw[i]) << (kBitsPerByte * i));
  return value;
}

template <class T>
Status write_le(ByteSink& sink, T value) {
  std::array<uint8_t, sizeof(T)> raw{};
  // Shifting right by 8*i brings byte i to the low position. For a uint8_t the only shift is 0.
  for (size_t i = 0; i < raw.size(); ++i) raw[i] = static_cast<uint8_t>(value >> (kBitsPerByte * i));
  return sink.write_all(raw);
}

// A fixed text field holds the text and at least one terminating zero; an embedded zero
// would cut the text short on the way back, so it is refused as well.
bool fits_fixed_field(std::string_view text, size_t width) {
  // A field of width 8 takes at most 7 bytes of text.
  return text.size() < width && text.find('\0') == std::string_view::npos;
}

std::string text_before_zero(std::span<const uint8_t> field) {
  // Without a zero, the whole field is the text.
  auto end = std::find(field.begin(), field.end(), uint8_t{0});
  return std::string(field.begin(), end);
}

Error out_of_memory() { return make_error(error::kNotEnoughMemory, "not enough memory for the stream"); }

}  // namespace

// A source may return fewer bytes than asked, so the loop keeps reading into the rest. A zero
// return before the span is full fails with kHandleEof and says how many bytes were missing.
Status read_exact(ByteSource& source, std::span<uint8_t> out) {
  size_t done = 0;
  while (done < out.size()) {
    Result<size_t> got = source.read_some(out.subspan(done));
    if (!got) return got.error();
    if (*got == 0) {
      return make_error(error::kHandleEof, "unexpected end of data: " + std::to_string(out.size() - done) +
                                               " of " + std::to_string(out.size()) + " bytes missing");
    }
    done += *got;
  }
  return {};
}

Result<uint8_t> read_u8(ByteSource& source) { return read_le<uint8_t>(source); }
Result<uint16_t> read_u16le(ByteSource& source) { return read_le<uint16_t>(source); }
Result<uint32_t> read_u32le(ByteSource& source) { return read_le<uint32_t>(source); }
Result<uint64_t> read_u64le(ByteSource& source) { return read_le<uint64_t>(source); }

Result<std::string> read_fixed_text(ByteSource& source, size_t width) {
  // Read in pieces so that a wide field over a short source fails before memory is spent.
  constexpr size_t kPiece = 4096;
  std::array<uint8_t, kPiece> piece{};
  std::string text;
  bool terminated = false;
  // The whole width is always consumed, even after the zero, so the source ends just past the
  // field. Text after the first zero is dropped, and width 0 reads nothing and gives an empty
  // string.
  for (size_t left = width; left > 0;) {
    std::span<uint8_t> part(piece.data(), std::min(left, kPiece));
    if (Status status = read_exact(source, part); !status) return status.error();
    if (!terminated) {
      std::string chunk = text_before_zero(part);
      // A chunk shorter than its piece means the piece held a zero, so later pieces are read but
      // not kept.
      terminated = chunk.size() < part.size();
      text += chunk;
    }
    left -= part.size();
  }
  return text;
}

Status write_u8(ByteSink& sink, uint8_t value) { return write_le(sink, value); }
Status write_u16le(ByteSink& sink, uint16_t value) { return write_le(sink, value); }
Status write_u32le(ByteSink& sink, uint32_t value) { return write_le(sink, value); }
Status write_u64le(ByteSink& sink, uint64_t value) { return write_le(sink, value); }

Status write_fixed_text(ByteSink& sink, std::string_view text, size_t width) {
  if (!fits_fixed_field(text, width)) {
    return make_error(error::kInvalidParameter, "text of " + std::to_string(text.size()) +
                                                    " bytes does not fit a field of " + std::to_string(width));
  }
  // Zero-filled, so every byte after the text, terminator included, is zero.
  std::vector<uint8_t> field(width, 0);
  std::memcpy(field.data(), text.data(), text.size());
  return sink.write_all(field);
}

// Low byte first: 0x1234 is stored as 34 12.
void store_u16le(uint8_t* at, uint16_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> kBitsPerByte);
}

void store_u32le(uint8_t* at, uint32_t value) {
  for (size_t i = 0; i < sizeof(uint32_t); ++i) at[i] = static_cast<uint8_t>(value >> (kBitsPerByte * i));
}

std::string load_fixed_text(std::span<const uint8_t> field) { return text_before_zero(field); }

// Returns false and leaves the field untouched when the text does not fit.
bool store_fixed_text(std::span<uint8_t> field, std::string_view text) {
  if (!fits_fixed_field(text, field.size())) return false;
  std::fill(field.begin(), field.end(), uint8_t{0});
  std::memcpy(field.data(), text.data(), text.size());
  return true;
}

Result<size_t> MemorySource::read_some(std::span<uint8_t> out) {
  // A read at the end returns 0, which read_exact turns into an end-of-data error.
  size_t count = std::min(out.size(), remaining());
  if (count > 0) std::memcpy(out.data(), data_.data() + position_, count);
  position_ += count;
  return count;
}

Status MemorySink::write_all(std::span<const uint8_t> data) {
  try {
    bytes_.insert(bytes_.end(), data.begin(), data.end());
  } catch (const std::exception&) {
    return out_of_memory();
  }
  return {};
}

Result<size_t> LimitedSource::read_some(std::span<uint8_t> out) {
  // The cap is a 64-bit count, so it is compared before narrowing to size_t. Once it reaches 0,
  // reads return 0 without touching the inner source.
  size_t wanted = static_cast<size_t>(std::min<uint64_t>(out.size(), left_));
  if (wanted == 0) return size_t{0};
  Result<size_t> got = inner_.read_some(out.first(wanted));
  // Only bytes actually read lower the count; an error leaves it unchanged.
  if (got) left_ -= *got;
  return got;
}

Result<size_t> MemoryStream::read_some(std::span<uint8_t> out) {
  // A position at or past the end reads nothing.
  if (position_ >= bytes_.size()) return size_t{0};
  size_t count = std::min(out.size(), bytes_.size() - position_);
  if (count > 0) std::memcpy(out.data(), bytes_.data() + position_, count);
  position_ += count;
  return count;
}

Status MemoryStream::write_all(std::span<const uint8_t> data) {
  if (data.empty()) return {};
  // Guards position_ plus size against overflow. position_ is clamped to max_size, so the
  // subtraction cannot wrap.
  if (data.size() > bytes_.max_size() - std::min(position_, bytes_.max_size())) return out_of_memory();
  // Bytes already stored in the range are overwritten, and the stream grows only when the write
  // reaches past its end.
  size_t end = position_ + data.size();
  try {
    if (end > bytes_.size()) bytes_.resize(end);  // zero-fills any gap before position_
  } catch (const std::exception&) {
    return out_of_memory();
  }
  if (!data.empty()) std::memcpy(bytes_.data() + position_, data.data(), data.size());
  // The next read or write starts right after the written bytes.
  position_ = end;
  return {};
}

}  // namespace varnel::base
