#pragma once
// The in-memory INI store: sections of key lines ("key=value") and bare lines, with hashed
// look-up of sections and keys. Of several sections or keys with the same name, look-ups
// reach the last one.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "inifiles/custom_ini_file.h"
#include "inifiles/hashed_string_list.h"
#include "inifiles/ini_text.h"
#include "platform/files.h"

namespace varnel::inifiles {

// Whether a store reads its file when it is created. A store that does not starts empty
// whatever lies on disk; stores filled from a package must not pick up a file that someone
// left in the working directory.
enum class Load { kNone, kFromFile };

class TSPMemIniFile : public TSPCustomIniFile {
 public:
  static constexpr std::string_view kDefaultFileName = "data.ini";

  TSPMemIniFile();
  explicit TSPMemIniFile(std::string file_name, Load load = Load::kNone,
                         platform::FileSystem& files = platform::native_file_system());
  // `encoding` decodes a file without a byte-order mark and is the encoding UpdateFile writes
  // until a file with a mark is read.
  TSPMemIniFile(std::string file_name, Encoding encoding, Load load = Load::kNone,
                platform::FileSystem& files = platform::native_file_system());
  // Moving keeps the file system; assignment is not offered.
  TSPMemIniFile(TSPMemIniFile&&) = default;

  using TSPCustomIniFile::ReadSections;

  // Writes GetStrings to the file in the store's encoding: that of the file it read, else
  // the one it was created with, else UTF-8 with a byte-order mark.
  base::Status UpdateFile() override;
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view default_value) const override;
  void WriteString(std::string_view section, std::string_view key, std::string_view value) override;
  void ReadSection(std::string_view section, StringList& list) const override;
  void ReadSections(StringList& list) const override;
  void ReadSectionValues(std::string_view section, StringList& list) const override;
  void EraseSection(std::string_view section) override;
  void DeleteKey(std::string_view section, std::string_view key) override;
  // Writes each "name=value" line of `list` in order; lines without "=" carry no pair.
  virtual void WriteKeyList(std::string_view section, const StringList& list);

  void Clear();
  // Appends a new, empty section even when one of that name exists. The reference stays
  // valid until that section is erased or the store is cleared or refilled.
  TSPHashedStringList& AddSection(std::string_view section);
  // Each section as "[name]", its lines, then an empty line.
  void GetStrings(StringList& list) const;
  // Replaces the whole content by the sections parsed from `list`.
  void SetStrings(const StringList& list);
  void SetDataString(std::string_view text);
  // Decodes the bytes by their byte-order mark, as a file is read.
  void SetDataMemory(const void* data, size_t size);
  // The whole stream from position 0.
  void SetDataStream(const base::MemoryStream& stream);
  // Takes another file name; with `reload` reads that file (or empties the store when it is
  // missing). A file that exists but cannot be read leaves the store empty and is reported.
  base::Status Rename(std::string file_name, bool reload);

  bool CaseSensitive() const { return sections_.CaseSensitive(); }
  void SetCaseSensitive(bool value);

  // The encoding of the file the store read, or the one it was created with.
  std::optional<Encoding> FileEncoding() const { return encoding_; }

 private:
  base::Status LoadValues();
  void SetLines(const std::vector<std::string>& lines);
  void SetDecoded(std::span<const uint8_t> bytes);
  // The last section of that name, or null.
  TSPHashedStringList* FindSection(std::string_view section) const;

  platform::FileSystem& files_;
  std::optional<Encoding> encoding_;
  TSPHashedStringList sections_;
  // The lines of the section of the same index in sections_.
  std::vector<std::unique_ptr<TSPHashedStringList>> section_lines_;
};

}  // namespace varnel::inifiles
