// Feeds arbitrary bytes to the INI store as a memory block, then reads and writes through
// every listing it offers. Checks, beyond memory safety, that the listed text parses back to
// itself and survives each marked encoding unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/text.h"
#include "inifiles/ini_text.h"
#include "inifiles/mem_ini_file.h"

namespace {

using varnel::inifiles::Encoding;
using varnel::inifiles::StringList;
using varnel::inifiles::TSPMemIniFile;

// Aborting makes the fuzzer report a broken rule as a crash.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Every key is read as every type with the results discarded; only the two Require checks can
// fail.
void ReadEverything(const TSPMemIniFile& ini) {
  StringList sections;
  ini.ReadSections(sections);
  for (const std::string& section : sections) {
    StringList keys;
    ini.ReadSection(section, keys);
    for (const std::string& key : keys) {
      Require(ini.ValueExists(section, key));
      (void)ini.ReadString(section, key, "");
      (void)ini.ReadInteger(section, key, 0);
      (void)ini.ReadBool(section, key, false);
      (void)ini.ReadFloat(section, key, 0);
      (void)ini.ReadDate(section, key, {});
      (void)ini.ReadTime(section, key, {});
      (void)ini.ReadDateTime(section, key, {});
      varnel::base::MemoryStream stream;
      (void)ini.ReadBinaryStream(section, key, stream);
    }
    StringList lines;
    ini.ReadSectionValues(section, lines);
    // A listed section must report that it exists exactly when it has at least one value line.
    Require(ini.SectionExists(section) == !lines.empty());
    // `lines` is reused as the output list for both calls below.
    ini.ReadSubSections(section, lines, true);
    ini.ReadSections(section, lines);
  }
}

// The section list is taken before any write, so sections erased or keys deleted later in the loop
// are still visited by name.
void WriteEverything(TSPMemIniFile& ini) {
  StringList sections;
  ini.ReadSections(sections);
  for (const std::string& section : sections) {
    StringList keys;
    ini.ReadSection(section, keys);
    for (const std::string& key : keys) {
      // Each key gets its own name as its value, must read back the same, and is then overwritten
      // with those bytes as a binary value.
      ini.WriteString(section, key, key);
      Require(ini.ReadString(section, key, "") == key);
      ini.WriteBinaryStream(section, key, varnel::base::MemoryStream(std::vector<uint8_t>(key.begin(), key.end())));
    }
    if (!keys.empty()) ini.DeleteKey(section, keys.front());
  }
  if (!sections.empty()) ini.EraseSection(sections.back());
}

// Listing, loading the listing into a fresh store and listing again must give identical lines.
void CheckListingParsesBack(const TSPMemIniFile& ini) {
  StringList listed;
  ini.GetStrings(listed);
  TSPMemIniFile copy;
  copy.SetStrings(listed);
  StringList relisted;
  copy.GetStrings(relisted);
  Require(relisted == listed);

  const std::string text = varnel::inifiles::JoinLines(listed);
  for (Encoding encoding : {Encoding::kUtf8, Encoding::kUtf16LE, Encoding::kUtf16BE}) {
    // The decoder must recognise each encoding from the encoded bytes alone, reporting that
    // encoding rather than kAnsi, and must return the text unchanged.
    auto decoded = varnel::inifiles::DecodeIniBytes(varnel::inifiles::EncodeIniText(text, encoding), Encoding::kAnsi);
    Require(decoded.encoding == encoding && decoded.text == text);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // Bit 0 picks the ANSI code page, bit 1 the case sensitivity; the remaining bytes are the INI
  // data.
  const uint8_t options = data[0];
  varnel::base::set_ansi_code_page((options & 1) ? varnel::base::CodePage::kWindows1252
                                                 : varnel::base::CodePage::kWindows1251);
  TSPMemIniFile ini;
  ini.SetCaseSensitive((options & 2) != 0);
  ini.SetDataMemory(data + 1, size - 1);
  CheckListingParsesBack(ini);
  ReadEverything(ini);
  // Flipping case sensitivity re-reads the same loaded data under the other lookup rule.
  ini.SetCaseSensitive((options & 2) == 0);
  ReadEverything(ini);
  WriteEverything(ini);
  // The round trip is checked again on the store as the writes and deletions left it.
  CheckListingParsesBack(ini);
  return 0;
}
