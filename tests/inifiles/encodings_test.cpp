/*
 * A byte order mark at the start picks UTF-8, UTF-16LE or UTF-16BE. Bytes with no mark fall back
 * to the ANSI code page, which CodePageGuard sets to Windows-1251 where a test needs it. The tests
 * cover both TSPMemIniFile loading (SetDataMemory, SetDataStream) and the
 * EncodeIniText/DecodeIniBytes pair. The sample texts hold one section, key and value in each
 * encoding, so every case must yield the same lookups.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_page_guard.h"
#include "inifiles/ini_text.h"
#include "inifiles/mem_ini_file.h"
#include "sample_texts.h"

namespace varnel::inifiles {
namespace {

std::string FirstKey(const TSPMemIniFile& ini, std::string_view section) {
  StringList names;
  ini.ReadSection(section, names);
  return names.empty() ? "<none>" : names.front();
}

struct MarkCase {
  const char* name;
  std::string bytes;
};

TEST(Encodings, SetDataMemoryDecodesByTheByteOrderMark) {
  CodePageGuard code_page(base::CodePage::kWindows1251);
  // The last case adds one stray byte after whole UTF-16 units; it must not stop the rest from
  // decoding.
  const MarkCase cases[] = {
      {"UTF-8 mark", kUtf8Mark + kUtf8},
      {"UTF-16LE mark", kUtf16LEMark + kUtf16LE},
      {"UTF-16BE mark", kUtf16BEMark + Swapped(kUtf16LE)},
      {"no mark: ANSI code page", kCp1251},
      {"UTF-16 with an odd last byte", kUtf16LEMark + kUtf16LE + "x"},
  };
  for (const auto& c : cases) {
    TSPMemIniFile ini;
    ini.SetDataMemory(c.bytes.data(), c.bytes.size());
    // The lookups use other letter cases than the file ("мод", "ИМЯ"), so they also check that
    // case folding covers Cyrillic once the bytes are decoded.
    EXPECT_EQ(FirstKey(ini, "Мод"), "Имя") << c.name;
    EXPECT_EQ(ini.ReadString("мод", "ИМЯ", ""), "Привет") << c.name;
  }
}

TEST(Encodings, Utf8MarkDoesNotPrefixTheFirstLine) {
  const std::string bytes = kUtf8Mark + "[S]\nkey=1";
  TSPMemIniFile ini;
  ini.SetDataMemory(bytes.data(), bytes.size());
  StringList sections;
  ini.ReadSections(sections);
  EXPECT_EQ(sections, StringList{"S"});
  EXPECT_EQ(FirstKey(ini, "S"), "key");
}

TEST(Encodings, ZeroCharacterEndsDecodedText) {
  // Both strings are given an explicit length of 11 because the literal holds a zero character and
  // would otherwise end at it.
  const std::string utf16 = kUtf16LEMark + Utf16LE(std::u16string_view(u"[S]\na=1\0b=2", 11));
  const std::string utf8 = kUtf8Mark + std::string("[S]\na=1\0b=2", 11);
  for (const std::string& bytes : {utf16, utf8}) {
    TSPMemIniFile ini;
    ini.SetDataMemory(bytes.data(), bytes.size());
    EXPECT_EQ(ini.ReadString("S", "a", ""), "1");
    EXPECT_EQ(ini.ReadString("S", "b", "none"), "none");
  }
}

TEST(Encodings, MalformedUtf8BecomesReplacementCharacters) {
  const std::string bytes = kUtf8Mark + "[S]\nk=a\xFF\xC0z";
  TSPMemIniFile ini;
  ini.SetDataMemory(bytes.data(), bytes.size());
  // Each bad byte becomes one U+FFFD: \xFF is never valid in UTF-8, and \xC0 starts a sequence
  // that "z" does not continue.
  EXPECT_EQ(ini.ReadString("S", "k", ""), "a\uFFFD\uFFFDz");
}

TEST(Encodings, SetDataStreamReadsFromTheStart) {
  const std::string bytes = kUtf8Mark + kUtf8;
  base::MemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
  // The stream is left at position 5, partway into the text; the lookup only succeeds because
  // SetDataStream reads again from byte 0.
  stream.seek(5);
  TSPMemIniFile ini;
  ini.SetDataStream(stream);
  EXPECT_EQ(ini.ReadString("Мод", "Имя", ""), "Привет");
}

TEST(Encodings, EmptyMemoryEmptiesTheStore) {
  TSPMemIniFile ini;
  ini.WriteString("S", "k", "v");
  // A null pointer with size 0 is accepted and drops the section written just before.
  ini.SetDataMemory(nullptr, 0);
  StringList sections;
  ini.ReadSections(sections);
  EXPECT_TRUE(sections.empty());
}

TEST(Encodings, EncodeWritesTheMarkOfEachEncoding) {
  CodePageGuard code_page(base::CodePage::kWindows1251);
  const struct {
    Encoding encoding;
    std::string bytes;
  } cases[] = {
      {Encoding::kAnsi, kCp1251},
      {Encoding::kUtf8, kUtf8Mark + kUtf8},
      {Encoding::kUtf16LE, kUtf16LEMark + kUtf16LE},
      {Encoding::kUtf16BE, kUtf16BEMark + Swapped(kUtf16LE)},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> encoded = EncodeIniText(kUtf8, c.encoding);
    EXPECT_EQ(std::string(encoded.begin(), encoded.end()), c.bytes);
    // kAnsi is only the fallback for unmarked bytes, so the marked cases must report their own
    // encoding and the unmarked one reports kAnsi; every result is compared as UTF-8 text.
    DecodedText decoded = DecodeIniBytes(encoded, Encoding::kAnsi);
    EXPECT_EQ(decoded.text, kUtf8);
    EXPECT_EQ(decoded.encoding, c.encoding);
  }
}

}  // namespace
}  // namespace varnel::inifiles
