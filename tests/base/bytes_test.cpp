/*
 * Tests the byte layer: little-endian integer reads and writes over ByteSource and ByteSink,
 * fixed-width zero-terminated text fields, and the in-memory source, sink, limited source and
 * seekable stream. Local sources that hand out one byte per call or always fail show that readers
 * gather short reads and pass errors on with their own codes. Each integer width is one table row
 * with its writer and reader widened to uint64_t, so every integer test runs over all widths.
 */
#include "base/bytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace varnel::base {
namespace {

std::vector<uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

// Hands out at most one byte per call, as a pipe or a slow file may.
class TrickleSource final : public ByteSource {
 public:
  explicit TrickleSource(std::vector<uint8_t> data) : data_(std::move(data)) {}
  Result<size_t> read_some(std::span<uint8_t> out) override {
    // Returns 0 at the end of the data, as MemorySource does at its end.
    if (out.empty() || at_ == data_.size()) return size_t{0};
    out[0] = data_[at_++];
    return size_t{1};
  }

 private:
  std::vector<uint8_t> data_;
  // Index of the next byte to hand out.
  size_t at_ = 0;
};

class FailingSource final : public ByteSource {
 public:
  Result<size_t> read_some(std::span<uint8_t>) override { return make_error(error::kLockViolation, "locked"); }
};

class FailingSink final : public ByteSink {
 public:
  Status write_all(std::span<const uint8_t>) override { return make_error(error::kDiskFull, "full"); }
};

struct IntegerCase {
  const char* name;
  uint64_t value;
  std::vector<uint8_t> bytes;
  // Both callables work in uint64_t; the writers narrow with static_cast, which loses nothing
  // because each row's value fits its width.
  std::function<Status(ByteSink&, uint64_t)> write;
  std::function<Result<uint64_t>(ByteSource&)> read;
};

// Passes an error on unchanged and otherwise widens the value, so readers of every width share one
// row type.
template <class T>
Result<uint64_t> widen(Result<T> result) {
  if (!result) return result.error();
  return uint64_t{*result};
}

std::vector<IntegerCase> integer_cases() {
  auto w8 = [](ByteSink& s, uint64_t v) { return write_u8(s, static_cast<uint8_t>(v)); };
  auto w16 = [](ByteSink& s, uint64_t v) { return write_u16le(s, static_cast<uint16_t>(v)); };
  auto w32 = [](ByteSink& s, uint64_t v) { return write_u32le(s, static_cast<uint32_t>(v)); };
  auto w64 = [](ByteSink& s, uint64_t v) { return write_u64le(s, v); };
  auto r8 = [](ByteSource& s) { return widen(read_u8(s)); };
  auto r16 = [](ByteSource& s) { return widen(read_u16le(s)); };
  auto r32 = [](ByteSource& s) { return widen(read_u32le(s)); };
  auto r64 = [](ByteSource& s) { return widen(read_u64le(s)); };
  // Low byte first: 0x1234 is stored as 0x34, 0x12. The all-ones and top-bit rows cover values
  // that a signed or narrower path would change.
  return {
      {"u8", 0xA5, {0xA5}, w8, r8},
      {"u16", 0x1234, {0x34, 0x12}, w16, r16},
      {"u16 max", 0xFFFF, {0xFF, 0xFF}, w16, r16},
      {"u32", 0x12345678, {0x78, 0x56, 0x34, 0x12}, w32, r32},
      {"u32 high bit", 0x80000001, {0x01, 0x00, 0x00, 0x80}, w32, r32},
      {"u64", 0x0102030405060708, {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}, w64, r64},
      {"u64 max", UINT64_MAX, std::vector<uint8_t>(8, 0xFF), w64, r64},
  };
}

TEST(LittleEndian, WritesLowByteFirstAndReadsBack) {
  for (const IntegerCase& c : integer_cases()) {
    MemorySink sink;
    ASSERT_TRUE(c.write(sink, c.value)) << c.name;
    EXPECT_EQ(sink.bytes(), c.bytes) << c.name;

    MemorySource source(sink.bytes());
    Result<uint64_t> back = c.read(source);
    ASSERT_TRUE(back) << c.name;
    EXPECT_EQ(*back, c.value) << c.name;
    // A reader consumes exactly its own width and nothing more.
    EXPECT_EQ(source.remaining(), 0u) << c.name;

    // One byte per call makes the reader loop over several read_some calls to collect its width.
    TrickleSource trickle(c.bytes);
    Result<uint64_t> trickled = c.read(trickle);
    ASSERT_TRUE(trickled) << c.name;
    EXPECT_EQ(*trickled, c.value) << c.name;
  }
}

TEST(LittleEndian, ShortReadIsEndOfDataError) {
  for (const IntegerCase& c : integer_cases()) {
    // One byte short of the width; for u8 this leaves the source empty. The read must fail with
    // kHandleEof instead of returning a partial value.
    std::vector<uint8_t> short_bytes(c.bytes.begin(), c.bytes.end() - 1);
    MemorySource source(short_bytes);
    Result<uint64_t> got = c.read(source);
    ASSERT_FALSE(got) << c.name;
    EXPECT_EQ(got.code(), error::kHandleEof) << c.name;
  }
}

TEST(LittleEndian, SourceAndSinkErrorsPassThroughWithTheirCodes) {
  for (const IntegerCase& c : integer_cases()) {
    FailingSource source;
    // A failure from read_some or write_all comes back with its own code, not replaced by
    // kHandleEof.
    EXPECT_EQ(c.read(source).code(), error::kLockViolation) << c.name;
    FailingSink sink;
    EXPECT_EQ(c.write(sink, c.value).code(), error::kDiskFull) << c.name;
  }
}

TEST(LittleEndian, BufferLoadsAndStoresUseTheSameLayout) {
  // The 0xEE guard bytes on both sides show that the store touches only its four bytes; 0xA1B2C3D4
  // lands as D4 C3 B2 A1.
  uint8_t buffer[6] = {0xEE, 0, 0, 0, 0, 0xEE};
  store_u32le(buffer + 1, 0xA1B2C3D4);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 6), (std::vector<uint8_t>{0xEE, 0xD4, 0xC3, 0xB2, 0xA1, 0xEE}));
  EXPECT_EQ(load_u32le(buffer + 1), 0xA1B2C3D4u);
  // Overwrites the middle two bytes of the value stored above.
  store_u16le(buffer + 2, 0xBEEF);
  EXPECT_EQ(buffer[2], 0xEF);
  EXPECT_EQ(buffer[3], 0xBE);
  EXPECT_EQ(load_u16le(buffer + 2), 0xBEEF);
}

// The whole width is consumed even after an early zero, so position ends at the field size and
// "NEXT" is left for the next read: "ab\0cd\0" gives "ab" and position 6.
TEST(FixedText, ReadStopsAtFirstZeroAndConsumesWholeField) {
  struct Case {
    std::string field;
    std::string text;
  };
  const Case cases[] = {
      {std::string("abc\0\0\0", 6), "abc"},
      {std::string("ab\0cd\0", 6), "ab"},
      {std::string("\0xyz", 4), ""},
      {"abcdef", "abcdef"},  // no terminator: the whole field, nothing beyond
      {"", ""},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = bytes_of(c.field + "NEXT");
    MemorySource source(data);
    Result<std::string> text = read_fixed_text(source, c.field.size());
    ASSERT_TRUE(text);
    EXPECT_EQ(*text, c.text);
    EXPECT_EQ(source.position(), c.field.size());
    // The buffer form reads the same bytes to the same text.
    EXPECT_EQ(load_fixed_text(std::span(data).first(c.field.size())), c.text);
  }
}

// Fields thousands of bytes wide, with a 'y' at 4500 as a marker, check that the text is put
// together correctly across the reads, that bytes after the terminator are consumed but dropped,
// and that a field with no zero keeps every byte.
TEST(FixedText, ReadOfWideFieldSpanningManyPieces) {
  std::string text(5000, 'x');
  text[4500] = 'y';
  struct Case {
    std::string field;
    std::string text;
  };
  const Case cases[] = {
      {text + std::string(1000, '\0'), text},
      {text.substr(0, 3000) + '\0' + std::string(3000, 'g'), text.substr(0, 3000)},  // bytes after the end
      {text + std::string(1000, 'z'), text + std::string(1000, 'z')},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> data = bytes_of(c.field);
    MemorySource source(data);
    Result<std::string> got = read_fixed_text(source, c.field.size());
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, c.text);
    EXPECT_EQ(source.remaining(), 0u);
  }
}

TEST(FixedText, ReadOfTruncatedFieldFails) {
  std::vector<uint8_t> data = bytes_of(std::string("abc\0", 4));
  MemorySource source(data);
  // Only 4 of 1024 bytes exist, so the read fails with kHandleEof even though a terminator has
  // already been seen: the whole field must be present.
  EXPECT_EQ(read_fixed_text(source, 1024).code(), error::kHandleEof);
}

TEST(FixedText, WriteZeroPadsToWidth) {
  MemorySink sink;
  ASSERT_TRUE(write_fixed_text(sink, "abc", 6));
  // "abcde" is five bytes, and the terminator fills the sixth.
  ASSERT_TRUE(write_fixed_text(sink, "abcde", 6));  // exactly room for the terminator
  EXPECT_EQ(sink.bytes(), bytes_of(std::string("abc\0\0\0abcde\0", 12)));

  uint8_t field[8];
  std::fill(std::begin(field), std::end(field), 0xEE);
  // The store form zero-fills the rest of the 8-byte field, leaving no 0xEE behind.
  ASSERT_TRUE(store_fixed_text(field, "hi"));
  EXPECT_EQ(std::vector<uint8_t>(field, field + 8), bytes_of(std::string("hi\0\0\0\0\0\0", 8)));
}

TEST(FixedText, TextThatDoesNotFitIsRefusedAndNothingWritten) {
  struct Case {
    std::string text;
    size_t width;
  };
  // A text is accepted only when it is shorter than the width and contains no zero byte; a width
  // of 0 refuses even empty text.
  const Case cases[] = {
      {"abcdef", 6},                     // no room for the terminator
      {"abcdefgh", 6},                   // longer than the field
      {"", 0},                           // a field of no bytes holds nothing
      {std::string("ab\0cd", 5), 8},     // would come back cut short
  };
  for (const Case& c : cases) {
    MemorySink sink;
    Status status = write_fixed_text(sink, c.text, c.width);
    EXPECT_EQ(status.code(), error::kInvalidParameter) << c.text << " in " << c.width;
    EXPECT_TRUE(sink.bytes().empty());

    std::vector<uint8_t> field(c.width, 0xEE);
    EXPECT_FALSE(store_fixed_text(field, c.text));
    // A refused store leaves the field exactly as it was.
    EXPECT_EQ(field, std::vector<uint8_t>(c.width, 0xEE));
  }
}

TEST(MemorySource, ReadSomeStopsAtEnd) {
  std::vector<uint8_t> data = bytes_of("hello");
  MemorySource source(data);
  uint8_t out[3];
  // Each call returns min(remaining, buffer size): 5 bytes read into 3 give 3, then 2 with "lo" at
  // the front of out, then 0 at the end.
  EXPECT_EQ(*source.read_some(out), 3u);
  EXPECT_EQ(*source.read_some(out), 2u);
  EXPECT_EQ(out[0], 'l');
  EXPECT_EQ(out[1], 'o');
  EXPECT_EQ(*source.read_some(out), 0u);
  EXPECT_EQ(source.position(), 5u);
}

TEST(LimitedSource, LetsThroughAtMostItsLimit) {
  std::vector<uint8_t> data = bytes_of("0123456789");
  MemorySource inner(data);
  // A limit of 4 over 10 bytes with an 8-byte buffer yields 4 and leaves the inner source at 4.
  LimitedSource limited(inner, 4);
  uint8_t out[8];
  Result<size_t> got = limited.read_some(out);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, 4u);
  EXPECT_EQ(limited.left(), 0u);
  EXPECT_EQ(*limited.read_some(out), 0u);
  EXPECT_EQ(inner.position(), 4u);  // the rest stays for the next record
}

TEST(LimitedSource, ReadPastLimitIsEndOfDataEvenWhenInnerHasMore) {
  std::vector<uint8_t> data = bytes_of("0123456789");
  MemorySource inner(data);
  LimitedSource limited(inner, 6);
  // The first u32 uses 4 of the 6 allowed bytes; the second needs 4 but only 2 remain under the
  // limit, so it fails though the inner source holds 6 more.
  ASSERT_TRUE(read_u32le(limited));
  EXPECT_EQ(read_u32le(limited).code(), error::kHandleEof);
}

TEST(LimitedSource, LimitBeyondInnerEndsWithInner) {
  std::vector<uint8_t> data = bytes_of("abc");
  MemorySource inner(data);
  LimitedSource limited(inner, 100);
  // A limit of 100 over 3 bytes still ends where the inner source ends, so a 4-byte field fails.
  EXPECT_EQ(read_fixed_text(limited, 4).code(), error::kHandleEof);
}

TEST(MemoryStream, OverwritesInPlaceAndGrowsAtEnd) {
  MemoryStream stream(bytes_of("abcdef"));
  stream.seek(2);
  ASSERT_TRUE(write_u16le(stream, 0x5958));  // "XY"
  EXPECT_EQ(stream.bytes(), bytes_of("abXYef"));
  EXPECT_EQ(stream.position(), 4u);
  // Writing 4 bytes at position 4 of 6 overwrites "ef" and appends two more, giving size 8.
  ASSERT_TRUE(write_u32le(stream, 0x34333231));  // "1234", two bytes past the end
  EXPECT_EQ(stream.bytes(), bytes_of("abXY1234"));
  EXPECT_EQ(stream.size(), 8u);
}

TEST(MemoryStream, WriteBeyondEndZeroFillsTheGap) {
  MemoryStream stream(bytes_of("ab"));
  // Seeking past the end is allowed; the write zero-fills positions 2 to 4 and puts 'z' at 5.
  stream.seek(5);
  ASSERT_TRUE(write_u8(stream, 'z'));
  EXPECT_EQ(stream.bytes(), bytes_of(std::string("ab\0\0\0z", 6)));
  EXPECT_EQ(stream.position(), 6u);
}

TEST(MemoryStream, EmptyWriteBeyondEndChangesNothing) {
  MemoryStream stream(bytes_of("ab"));
  // At SIZE_MAX an empty write succeeds and changes nothing, while a one-byte write fails and
  // leaves the bytes as they were.
  stream.seek(SIZE_MAX);
  ASSERT_TRUE(stream.write_all({}));
  EXPECT_EQ(stream.bytes(), bytes_of("ab"));
  ASSERT_FALSE(write_u8(stream, 1));  // no room to grow that far
  EXPECT_EQ(stream.bytes(), bytes_of("ab"));
}

TEST(MemoryStream, ReadsFromPositionAndReportsEndBeyondSize) {
  // From position 1 the u32 reads bytes 02 03 04 05 as 0x05040302; the u8 after it finds the end.
  MemoryStream stream(bytes_of("\x01\x02\x03\x04\x05"));
  stream.seek(1);
  Result<uint32_t> value = read_u32le(stream);
  ASSERT_TRUE(value);
  EXPECT_EQ(*value, 0x05040302u);
  EXPECT_EQ(read_u8(stream).code(), error::kHandleEof);
  // A read past the end returns 0 instead of failing.
  stream.seek(50);
  uint8_t out[1];
  EXPECT_EQ(*stream.read_some(out), 0u);
  EXPECT_EQ(stream.size(), 5u);  // reading never grows the stream
}

TEST(MemoryStream, ClearEmptiesAndRewinds) {
  MemoryStream stream;
  ASSERT_TRUE(write_u32le(stream, 7));
  // Clear resets both size and position, so the next write starts at offset 0.
  stream.clear();
  EXPECT_EQ(stream.size(), 0u);
  EXPECT_EQ(stream.position(), 0u);
  ASSERT_TRUE(write_u8(stream, 9));
  EXPECT_EQ(stream.bytes(), std::vector<uint8_t>{9});
}

TEST(MemorySink, TakeHandsOverTheBytes) {
  MemorySink sink;
  ASSERT_TRUE(write_u16le(sink, 0x0201));
  // Take returns the written bytes; 0x0201 was written as 1, 2.
  std::vector<uint8_t> taken = sink.take();
  EXPECT_EQ(taken, (std::vector<uint8_t>{1, 2}));
}

}  // namespace
}  // namespace varnel::base
