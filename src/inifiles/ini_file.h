#pragma once
// The file-backed INI store: every call reads the file, every write rewrites it at once.
// The file holds section header lines "[name]" and key lines "key=value" ending in CR LF;
// sections and keys are matched ignoring case, the first of equal names counts, and lines
// the store does not understand (comments, blank lines) are kept as they are.
//
// Writes that cannot reach the file raise EIniFileException "Unable to write to <file>";
// callers catch it where they use the store.
#include <string>
#include <string_view>

#include "inifiles/custom_ini_file.h"
#include "platform/files.h"

namespace varnel::inifiles {

class TSPIniFile : public TSPCustomIniFile {
 public:
  // Longest value ReadString returns, in UTF-16 units.
  static constexpr size_t kMaxValueLength = 2047;

  // Nothing is read until the first call.
  explicit TSPIniFile(std::string file_name, platform::FileSystem& files = platform::native_file_system());
  ~TSPIniFile() override;

  using TSPCustomIniFile::ReadSections;

  // Nothing to do: every write has already reached the file.
  base::Status UpdateFile() override;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const override;
  // Creates the file and the section when missing. A section, key or value holding a line
  // break or a zero character could not be read back as written and is refused.
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  void ReadSection(std::string_view section, StringList& list) const override;
  void ReadSections(StringList& list) const override;
  void ReadSectionValues(std::string_view section, StringList& list) const override;
  void EraseSection(std::string_view section) override;
  // Failures are ignored.
  void DeleteKey(std::string_view section, std::string_view key) override;

 private:
  platform::FileSystem& files_;
};

}  // namespace varnel::inifiles
