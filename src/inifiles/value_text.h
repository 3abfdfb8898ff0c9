#pragma once
// The fixed text forms of typed INI values (see custom_ini_file.h). Parsers take the whole
// text and give nothing when any of it does not fit the form.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "inifiles/custom_ini_file.h"

namespace varnel::inifiles {

std::optional<int> ParseInteger(std::string_view text);
std::optional<double> ParseFloat(std::string_view text);
std::string FormatFloat(double value);

std::optional<Date> ParseDate(std::string_view text);
std::string FormatDate(Date value);
std::optional<Time> ParseTime(std::string_view text);
// Taken modulo one day.
std::string FormatTime(Time value);
std::optional<DateTime> ParseDateTime(std::string_view text);
std::string FormatDateTime(DateTime value);

// Two upper-case hexadecimal digits per byte, no separators.
std::string FormatHex(std::span<const uint8_t> bytes);
// Decodes pairs of hexadecimal digits (either case) into `out` until it is full or a pair is
// not two digits; returns how many bytes were decoded.
size_t ParseHex(std::u16string_view text, std::span<uint8_t> out);

}  // namespace varnel::inifiles
