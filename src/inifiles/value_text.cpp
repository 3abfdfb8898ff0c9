/*
 * Parses and formats the text forms of INI values: decimal or 0x integers, finite floats,
 * YYYY-MM-DD dates, hh:mm:ss times, the two joined by a space, and bytes as hex pairs. Each parser
 * accepts a text only when the whole of it fits, using from_chars for numbers and DigitFields for
 * fixed-width fields, then checks ranges.
 */
#include "inifiles/value_text.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace varnel::inifiles {
namespace {

constexpr std::string_view kHexPrefixLower = "0x";
constexpr std::string_view kHexPrefixUpper = "0X";
constexpr std::string_view kHexDigits = "0123456789ABCDEF";
constexpr size_t kYearWidth = 4;
constexpr size_t kFieldWidth = 2;  // month, day, hours, minutes, seconds
constexpr size_t kDateLength = kYearWidth + 1 + kFieldWidth + 1 + kFieldWidth;  // YYYY-MM-DD
constexpr char kDateSeparator = '-';
constexpr char kTimeSeparator = ':';
constexpr char kDateTimeSeparator = ' ';
constexpr int kHoursPerDay = 24;
constexpr int kMinutesPerHour = 60;
constexpr int kSecondsPerMinute = 60;

// Succeeds only when from_chars takes every character: "12x" stops at 'x' and gives nothing, as do
// empty text and a value that does not fit T.
template <class T>
std::optional<T> ParseWhole(std::string_view text, int base) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Fields of decimal digits of the given widths, one separator between them, nothing else.
template <size_t N>
std::optional<std::array<unsigned, N>> DigitFields(std::string_view text, char separator,
                                                   const std::array<size_t, N>& widths) {
  std::array<unsigned, N> fields{};
  size_t at = 0;
  for (size_t i = 0; i < N; ++i) {
    // From the second field on, exactly one separator must come first; a missing one or any other
    // character ends the parse.
    if (i > 0 && (at >= text.size() || text[at++] != separator)) return std::nullopt;
    if (text.size() - at < widths[i]) return std::nullopt;
    for (char c : text.substr(at, widths[i])) {
      if (c < '0' || c > '9') return std::nullopt;
      fields[i] = fields[i] * 10 + static_cast<unsigned>(c - '0');
    }
    at += widths[i];
  }
  if (at != text.size()) return std::nullopt;
  return fields;
}

int HexValue(char16_t c) {
  if (c >= u'0' && c <= u'9') return c - u'0';
  if (c >= u'A' && c <= u'F') return c - u'A' + 10;
  if (c >= u'a' && c <= u'f') return c - u'a' + 10;
  return -1;
}

}  // namespace

std::optional<int> ParseInteger(std::string_view text) {
  // Needs at least one digit after the prefix, so a bare "0x" falls through to the decimal parse
  // and fails there.
  if (text.size() > kHexPrefixLower.size() &&
      (text.starts_with(kHexPrefixLower) || text.starts_with(kHexPrefixUpper))) {
    // All 32 bits, as the hexadecimal form of a negative number spells them.
    auto bits = ParseWhole<uint32_t>(text.substr(kHexPrefixLower.size()), 16);
    if (!bits) return std::nullopt;
    // The 32 bits are reinterpreted: "0xFFFFFFFF" gives -1, "0x80000000" the lowest int.
    return static_cast<int>(*bits);
  }
  // from_chars takes no plus sign, so one is dropped; "+5" gives 5, while "+-5" keeps it and
  // fails.
  if (text.starts_with('+') && !text.substr(1).starts_with('-')) text.remove_prefix(1);
  return ParseWhole<int>(text, 10);
}

std::optional<double> ParseFloat(std::string_view text) {
  double value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars also reads "inf" and "nan", which isfinite then rejects; out-of-range values fail
  // by their error code.
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string FormatFloat(double value) {
  char buffer[64];
  // Without a precision, to_chars writes the shortest text that reads back to the same double,
  // which ParseFloat accepts.
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::optional<Date> ParseDate(std::string_view text) {
  auto fields = DigitFields(text, kDateSeparator, std::array{kYearWidth, kFieldWidth, kFieldWidth});
  if (!fields) return std::nullopt;
  auto [year, month, day] = *fields;
  std::chrono::year_month_day date{std::chrono::year(static_cast<int>(year)), std::chrono::month(month),
                                   std::chrono::day(day)};
  // The fixed widths let through month 99 or day 31 in any month; ok() rejects dates that do not
  // exist, such as a 30th of February.
  if (!date.ok()) return std::nullopt;
  return Date(date);
}

std::string FormatDate(Date value) {
  std::chrono::year_month_day date(value);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return buffer;
}

std::optional<Time> ParseTime(std::string_view text) {
  auto fields = DigitFields(text, kTimeSeparator, std::array{kFieldWidth, kFieldWidth, kFieldWidth});
  if (!fields) return std::nullopt;
  auto [hours, minutes, seconds] = *fields;
  // Hours 00-23, minutes and seconds 00-59; "24:00:00" fails.
  if (hours >= kHoursPerDay || minutes >= kMinutesPerHour || seconds >= kSecondsPerMinute) return std::nullopt;
  return std::chrono::hours(hours) + std::chrono::minutes(minutes) + std::chrono::seconds(seconds);
}

std::string FormatTime(Time value) {
  constexpr auto kDay = std::chrono::duration_cast<Time>(std::chrono::days(1));
  Time of_day = value % kDay;
  // The remainder keeps the sign of the value, so a negative one is shifted into the day: minus
  // one hour prints as 23:00:00.
  if (of_day < Time::zero()) of_day += kDay;
  std::chrono::hh_mm_ss parts(of_day);
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%02d:%02d:%02d", static_cast<int>(parts.hours().count()),
                static_cast<int>(parts.minutes().count()), static_cast<int>(parts.seconds().count()));
  return buffer;
}

std::optional<DateTime> ParseDateTime(std::string_view text) {
  // The date takes exactly ten characters; index 10 must be the space, and something must follow
  // it for ParseTime.
  if (text.size() <= kDateLength || text[kDateLength] != kDateTimeSeparator) return std::nullopt;
  auto date = ParseDate(text.substr(0, kDateLength));
  auto time = ParseTime(text.substr(kDateLength + 1));
  if (!date || !time) return std::nullopt;
  return DateTime(*date) + *time;
}

std::string FormatDateTime(DateTime value) {
  // Flooring to days keeps the remainder between zero and one day even before the epoch, so
  // FormatTime gets the time of day.
  Date date = std::chrono::floor<std::chrono::days>(value);
  return FormatDate(date) + kDateTimeSeparator + FormatTime(value - date);
}

std::string FormatHex(std::span<const uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() * 2);
  for (uint8_t byte : bytes) {
    // High nibble first: byte 0xA7 becomes "A7".
    text += kHexDigits[byte >> 4];
    text += kHexDigits[byte & 0x0F];
  }
  return text;
}

size_t ParseHex(std::u16string_view text, std::span<uint8_t> out) {
  size_t count = 0;
  // Each byte needs two units left, so an odd trailing digit is ignored: "A1F" gives one byte,
  // 0xA1.
  while (count < out.size() && 2 * count + 1 < text.size()) {
    int high = HexValue(text[2 * count]);
    int low = HexValue(text[2 * count + 1]);
    if (high < 0 || low < 0) break;
    out[count++] = static_cast<uint8_t>((high << 4) | low);
  }
  return count;
}

}  // namespace varnel::inifiles
