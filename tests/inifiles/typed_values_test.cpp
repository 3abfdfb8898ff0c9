/*
 * Checks how TSPMemIniFile turns typed values into stored text and back: integers, booleans,
 * floats, dates, times and binary streams. Each test either writes with a typed writer and reads
 * the text back with ReadString, or stores raw text through WithValue and reads it with a typed
 * reader. Together these pin down both the stored form and the parser. In the listed malformed
 * cases the reader returns the caller's default rather than a partial value. Binary values move
 * through a base::MemoryStream, and the store leaves the stream's position where it found it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "inifiles/mem_ini_file.h"

namespace varnel::inifiles {
namespace {

using namespace std::chrono_literals;
using std::chrono::sys_days;

// Builds a fresh store that holds one raw text under section S, key k, so a typed reader sees
// exactly that text. Each case therefore starts from an empty store.
TSPMemIniFile WithValue(const std::string& value) {
  TSPMemIniFile ini;
  ini.WriteString("S", "k", value);
  return ini;
}

struct IntegerCase {
  const char* text;
  int expected;
};

TEST(TypedValues, ReadIntegerTakesDecimalOrHexAndElseTheDefault) {
  constexpr int kDefault = -77;
  // Hex needs a 0x or 0X prefix and is read as 32 unsigned bits, so 0xFFFFFFFF comes back as -1
  // while 0x100000000 falls back to the default. Decimal takes one optional sign and leading zeros
  // but rejects 2147483648, one past the int range. Leading spaces, trailing letters, a sign after
  // 0x, a fraction and a $ prefix all give the default.
  const IntegerCase cases[] = {
      {"0x1F", 31},
      {"0X1f", 31},
      {"0xFFFFFFFF", -1},
      {"0x7fffffff", 2147483647},
      {"0x100000000", kDefault},
      {"0x", kDefault},
      {"0xG", kDefault},
      {"0x-1", kDefault},
      {"12abc", kDefault},
      {"12", 12},
      {"-5", -5},
      {"+7", 7},
      {"+-7", kDefault},
      {"00042", 42},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", kDefault},
      {"1.5", kDefault},
      {" 5", kDefault},
      {"", kDefault},
      {"$1F", kDefault},
  };
  // Each case streams its text so a failing case is named. The last check covers a key that was
  // never written.
  for (const auto& c : cases) EXPECT_EQ(WithValue(c.text).ReadInteger("S", "k", kDefault), c.expected) << c.text;
  EXPECT_EQ(TSPMemIniFile().ReadInteger("S", "k", kDefault), kDefault);
}

TEST(TypedValues, IntegersAndBooleansWriteDecimalDigits) {
  TSPMemIniFile ini;
  ini.WriteInteger("S", "n", -123);
  // Booleans are stored as the digits 1 and 0, which ReadInteger also accepts.
  ini.WriteBool("S", "yes", true);
  ini.WriteBool("S", "no", false);
  EXPECT_EQ(ini.ReadString("S", "n", ""), "-123");
  EXPECT_EQ(ini.ReadString("S", "yes", ""), "1");
  EXPECT_EQ(ini.ReadString("S", "no", ""), "0");
}

TEST(TypedValues, ReadBoolIsTrueForAnyNonZeroNumber) {
  const struct {
    const char* text;
    bool default_value;
    bool expected;
  } cases[] = {
      {"0", true, false}, {"1", false, true}, {"2", false, true}, {"0x0", true, false},
      {"yes", false, false}, {"yes", true, true}, {"", true, true},
  };
  // A number is false only when it is zero, so 0x0 is false. Text that is not a number, such as
  // yes or an empty value, returns whichever default is passed.
  for (const auto& c : cases) EXPECT_EQ(WithValue(c.text).ReadBool("S", "k", c.default_value), c.expected) << c.text;
}

TEST(TypedValues, FloatsUseAPointAndReadBackExactly) {
  TSPMemIniFile ini;
  ini.WriteFloat("S", "a", 1.5);
  ini.WriteFloat("S", "b", 0.1);
  // The written text must carry enough digits that 0.1 and -2e300 parse back to the identical
  // double, while 1.5 is written with no padding zeros.
  ini.WriteFloat("S", "c", -2e300);
  EXPECT_EQ(ini.ReadString("S", "a", ""), "1.5");
  EXPECT_EQ(ini.ReadFloat("S", "b", 0), 0.1);
  EXPECT_EQ(ini.ReadFloat("S", "c", 0), -2e300);

  // 9 is the default here: a comma separator, trailing text, empty text and the words nan and inf
  // are rejected, while exponent form is accepted.
  const struct {
    const char* text;
    double expected;
  } cases[] = {{"2.25", 2.25}, {"1e3", 1000}, {"-0.5", -0.5}, {"1,5", 9}, {"abc", 9}, {"nan", 9}, {"inf", 9},
               {"1.5x", 9}, {"", 9}};
  for (const auto& c : cases) EXPECT_EQ(WithValue(c.text).ReadFloat("S", "k", 9), c.expected) << c.text;
}

TEST(TypedValues, DatesAndTimesUseIsoForms) {
  TSPMemIniFile ini;
  const Date leap_day = sys_days(std::chrono::year(2024) / 2 / 29);
  ini.WriteDate("S", "date", leap_day);
  ini.WriteTime("S", "time", 7h + 8min + 9s);
  // Times wrap at one day, so 25 hours is written as 01:00:00.
  ini.WriteTime("S", "wrapped", 25h);
  // A date and time is written as the date form and the time form joined by one space.
  ini.WriteDateTime("S", "both", DateTime(leap_day) + 23h + 59min + 58s);
  EXPECT_EQ(ini.ReadString("S", "date", ""), "2024-02-29");
  EXPECT_EQ(ini.ReadString("S", "time", ""), "07:08:09");
  EXPECT_EQ(ini.ReadString("S", "wrapped", ""), "01:00:00");
  EXPECT_EQ(ini.ReadString("S", "both", ""), "2024-02-29 23:59:58");
  EXPECT_EQ(ini.ReadDate("S", "date", Date()), leap_day);
  EXPECT_EQ(ini.ReadTime("S", "time", 0s), 7h + 8min + 9s);
  EXPECT_EQ(ini.ReadDateTime("S", "both", DateTime()), DateTime(leap_day) + 23h + 59min + 58s);
}

TEST(TypedValues, MalformedDatesAndTimesGiveTheDefault) {
  const Date date_default = sys_days(std::chrono::year(2000) / 1 / 1);
  // A date must be YYYY-MM-DD with two-digit month and day and must exist in the calendar, so
  // 2023-02-29 and month 13 are rejected.
  for (const char* text : {"2023-02-29", "2024-2-29", "2024-02-29x", "2024/02/29", "20240229", "", "2024-13-01"}) {
    EXPECT_EQ(WithValue(text).ReadDate("S", "k", date_default), date_default) << text;
  }
  // A time needs two digits in each field and must fall within 00:00:00 to 23:59:59, so 24:00:00
  // and second 60 are rejected.
  for (const char* text : {"24:00:00", "12:60:00", "12:00:60", "1:00:00", "12:00", "12-00-00", "aa:bb:cc"}) {
    EXPECT_EQ(WithValue(text).ReadTime("S", "k", 5s), 5s) << text;
  }
  // Date and time must be separated by exactly one space and must include seconds. A bare date is
  // not accepted as a date and time.
  for (const char* text : {"2024-02-29T10:00:00", "2024-02-29  10:00:00", "2024-02-29", "2024-02-29 10:00"}) {
    EXPECT_EQ(WithValue(text).ReadDateTime("S", "k", DateTime(date_default)), DateTime(date_default)) << text;
  }
}

TEST(BinaryValues, WriteIsUpperCaseHexOfTheRestOfTheStream) {
  base::MemoryStream stream({0x00, 0xFF, 0x10});
  TSPMemIniFile ini;
  // Only the bytes from the current position to the end are encoded, and the position is restored
  // afterwards, as the check after each write shows.
  ini.WriteBinaryStream("S", "all", stream);
  EXPECT_EQ(ini.ReadString("S", "all", ""), "00FF10");
  EXPECT_EQ(stream.position(), 0u);
  stream.seek(1);
  ini.WriteBinaryStream("S", "rest", stream);
  EXPECT_EQ(ini.ReadString("S", "rest", ""), "FF10");
  EXPECT_EQ(stream.position(), 1u);
  // At or past the end there is nothing to encode, and an empty value is stored, so the default x
  // is not returned.
  stream.seek(3);
  ini.WriteBinaryStream("S", "none", stream);
  EXPECT_EQ(ini.ReadString("S", "none", "x"), "");
  stream.seek(10);
  ini.WriteBinaryStream("S", "beyond", stream);
  EXPECT_EQ(ini.ReadString("S", "beyond", "x"), "");
}

// One decoding case holds the stored text, the stream's bytes and position before the read, the
// count the read should report, and the stream's bytes afterwards.
struct BinaryReadCase {
  const char* name;
  const char* text;
  std::vector<uint8_t> before;
  size_t position;
  int count;
  std::vector<uint8_t> after;
};

TEST(BinaryValues, ReadDecodesAtThePositionAndKeepsIt) {
  // Hex digits may be in either case, and the reported count is the number of whole digit pairs in
  // the text, so ABC gives 1. Bytes overwrite in place from the position and extend the stream
  // past its end. A gap before the position is padded with zeros, so {7} read at position 3
  // becomes 7, 0, 0, 1.
  const BinaryReadCase cases[] = {
      {"into an empty stream", "00ff10", {}, 0, 3, {0x00, 0xFF, 0x10}},
      {"appended at the end", "AbCd", {1, 2}, 2, 2, {1, 2, 0xAB, 0xCD}},
      {"over bytes in the middle", "EEEE", {1, 2, 3, 4}, 1, 3, {1, 0xEE, 0xEE, 4}},
      {"an odd last digit is ignored", "ABC", {}, 0, 1, {0xAB}},
      {"stops at a pair that is not hex", "0AZZ10", {}, 0, 3, {0x0A, 0, 0}},
      {"non-ASCII text stops decoding", "0Aя1", {}, 0, 2, {0x0A, 0}},
      {"a position beyond the end", "01", {7}, 3, 1, {7, 0, 0, 1}},
  };
  for (const auto& c : cases) {
    base::MemoryStream stream(c.before);
    stream.seek(c.position);
    EXPECT_EQ(WithValue(c.text).ReadBinaryStream("S", "k", stream), c.count) << c.name;
    // After the read the position is back where it was, not after the written bytes.
    EXPECT_EQ(stream.position(), c.position) << c.name;
    EXPECT_EQ(stream.bytes(), c.after) << c.name;
  }
}

TEST(BinaryValues, EmptyOrMissingValueLeavesTheStreamAlone) {
  base::MemoryStream stream({1, 2});
  stream.seek(1);
  // An empty or missing value reports 0 and neither pads nor moves the stream, even with the
  // position at 1.
  EXPECT_EQ(WithValue("").ReadBinaryStream("S", "k", stream), 0);
  EXPECT_EQ(TSPMemIniFile().ReadBinaryStream("S", "k", stream), 0);
  EXPECT_EQ(stream.bytes(), (std::vector<uint8_t>{1, 2}));
  EXPECT_EQ(stream.position(), 1u);
}

TEST(BinaryValues, RoundTripsEveryByte) {
  std::vector<uint8_t> all(256);
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  TSPMemIniFile ini;
  // All 256 byte values go through hex and back, so no byte value is lost or changed.
  ini.WriteBinaryStream("S", "k", base::MemoryStream(all));
  base::MemoryStream read;
  EXPECT_EQ(ini.ReadBinaryStream("S", "k", read), 256);
  EXPECT_EQ(read.bytes(), all);
}

}  // namespace
}  // namespace varnel::inifiles
