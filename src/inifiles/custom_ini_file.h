#pragma once
// The common face of the INI stores: a few abstract operations on sections and keys, and on
// top of them typed values, binary values and sub-section listing.
//
// Typed values use one fixed text form whatever the machine's regional settings:
//   integers  decimal, or hexadecimal after "0x"/"0X"; written decimal
//   booleans  "1" / "0"; read as an integer, true when not 0
//   floats    "." as decimal separator, shortest text that reads back to the same value
//   dates     "YYYY-MM-DD"; times "HH:MM:SS"; date and time "YYYY-MM-DD HH:MM:SS"
// A text that does not convert reads as the default.
#include <chrono>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"

namespace varnel::inifiles {

using StringList = std::vector<std::string>;
using Date = std::chrono::sys_days;
using DateTime = std::chrono::sys_seconds;
// Time of day, from 00:00:00 up to 23:59:59.
using Time = std::chrono::seconds;

// Raised by the file-backed store when its file cannot be written. It never leaves the
// component that uses that store.
class EIniFileException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TSPCustomIniFile {
 public:
  // Separates the levels of sub-section names ("A\B\C").
  static constexpr std::string_view kSectionNameSeparator = "\\";

  explicit TSPCustomIniFile(std::string file_name) : file_name_(std::move(file_name)) {}
  virtual ~TSPCustomIniFile() = default;
  TSPCustomIniFile(const TSPCustomIniFile&) = delete;
  TSPCustomIniFile& operator=(const TSPCustomIniFile&) = delete;

  const std::string& FileName() const { return file_name_; }

  virtual base::Status UpdateFile() = 0;

  // Fills `list` with the names of `section`'s sub-sections (sub_section_names_only) or with
  // the full names of the section and its sub-sections; without `recurse` only one level.
  virtual void InternalReadSections(std::string_view section, StringList& list, bool sub_section_names_only,
                                    bool recurse) const;

  virtual std::string ReadString(std::string_view section, std::string_view key,
                                 std::string_view default_value) const = 0;
  virtual void WriteString(std::string_view section, std::string_view key, std::string_view value) = 0;

  virtual int ReadInteger(std::string_view section, std::string_view key, int default_value) const;
  virtual void WriteInteger(std::string_view section, std::string_view key, int value);
  virtual bool ReadBool(std::string_view section, std::string_view key, bool default_value) const;
  virtual void WriteBool(std::string_view section, std::string_view key, bool value);

  // Decodes the hexadecimal value into `stream` at its position, which stays where it was;
  // returns the stream's size minus that position, or 0 (stream untouched) for an empty value.
  // Decoding stops at the first pair that is not two hexadecimal digits; the bytes reserved
  // for the rest of the value are zero.
  virtual int ReadBinaryStream(std::string_view section, std::string_view key, base::MemoryStream& stream) const;
  virtual Date ReadDate(std::string_view section, std::string_view key, Date default_value) const;
  virtual DateTime ReadDateTime(std::string_view section, std::string_view key, DateTime default_value) const;
  virtual double ReadFloat(std::string_view section, std::string_view key, double default_value) const;
  virtual Time ReadTime(std::string_view section, std::string_view key, Time default_value) const;

  // Writes the bytes from the stream's position to its end as upper-case hexadecimal digits;
  // the position does not move.
  virtual void WriteBinaryStream(std::string_view section, std::string_view key, const base::MemoryStream& stream);
  virtual void WriteDate(std::string_view section, std::string_view key, Date value);
  virtual void WriteDateTime(std::string_view section, std::string_view key, DateTime value);
  virtual void WriteFloat(std::string_view section, std::string_view key, double value);
  virtual void WriteTime(std::string_view section, std::string_view key, Time value);

  virtual void ReadSection(std::string_view section, StringList& list) const = 0;
  virtual void ReadSections(StringList& list) const = 0;
  // The section itself and all its sub-sections, by full name.
  virtual void ReadSections(std::string_view section, StringList& list) const;
  virtual void ReadSubSections(std::string_view section, StringList& list, bool recurse) const;
  virtual void ReadSectionValues(std::string_view section, StringList& list) const = 0;
  virtual void EraseSection(std::string_view section) = 0;
  virtual void DeleteKey(std::string_view section, std::string_view key) = 0;
  // Looks the key up among the section's names ignoring case, whatever the store's setting.
  virtual bool ValueExists(std::string_view section, std::string_view key) const;

  // A section counts only when it has at least one line.
  bool SectionExists(std::string_view section) const;
  base::Status SaveToIniFile() { return UpdateFile(); }
  base::Status SaveToIniFile(std::string file_name);

 protected:
  TSPCustomIniFile(TSPCustomIniFile&&) = default;
  void SetFileName(std::string file_name) { file_name_ = std::move(file_name); }

 private:
  std::string file_name_;
};

}  // namespace varnel::inifiles
