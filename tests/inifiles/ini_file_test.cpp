/*
 * TSPIniFile works on a file through a platform::FileSystem and rewrites it on every write, using
 * CR LF line ends. It keeps comments and lines it does not own, matches names ignoring case, and
 * keeps the encoding of an existing file. A failed write raises EIniFileException with "Unable to
 * write to <path>" and leaves the file as it was. Each test gets a fresh temporary folder, the
 * native file system, and Windows-1251 as the ANSI code page.
 */
#include "inifiles/ini_file.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "code_page_guard.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/test_files.h"
#include "sample_texts.h"

namespace varnel::inifiles {
namespace {

using platform::testing::Fault;
using platform::testing::FaultyFileSystem;
using platform::testing::Operation;
using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;

class IniFileTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return folder_.join(name); }
  void Plant(std::string_view name, std::string_view bytes) { ASSERT_TRUE(write_file(files_, Path(name), bytes)); }
  // A failed read gives "<unreadable>", so a missing file fails the comparison instead of stopping
  // the test.
  std::string Content(std::string_view name) {
    auto bytes = read_file(files_, Path(name));
    return bytes ? *bytes : "<unreadable>";
  }

  TempFolder folder_;
  platform::FileSystem& files_ = platform::native_file_system();
  CodePageGuard code_page_{base::CodePage::kWindows1251};
};

TEST_F(IniFileTest, EveryWriteReachesTheFileWithCrLf) {
  TSPIniFile ini(Path("Torlane.url"), files_);
  ini.WriteString("InternetShortcut", "URL", "https://example.org/");
  // The file is already complete after the first WriteString, with no separate save step.
  EXPECT_EQ(Content("Torlane.url"), "[InternetShortcut]\r\nURL=https://example.org/\r\n");
  ini.WriteString("InternetShortcut", "IconIndex", "0");
  ini.WriteString("Other", "a", "1");
  // A write under other letter cases updates the existing line in place. The key takes the new
  // spelling "url", while the section header keeps "[InternetShortcut]", and IconIndex stays after
  // it.
  ini.WriteString("internetshortcut", "url", "https://example.org/mods");
  EXPECT_EQ(Content("Torlane.url"),
            "[InternetShortcut]\r\nurl=https://example.org/mods\r\nIconIndex=0\r\n[Other]\r\na=1\r\n");
}

TEST_F(IniFileTest, WritesKeepForeignLinesAndBlankSeparators) {
  Plant("x.ini", "; header\r\n[A]\r\n# note\r\nk = 1\r\n\r\n[B]\nz=9\n");
  TSPIniFile ini(Path("x.ini"), files_);
  ini.WriteString("A", "new", "2");
  ini.WriteString("B", "z", "10");
  // The new key goes after the last key of [A] and before the blank separator. The comment lines
  // and the spaced "k = 1" line come through unchanged, and the LF-only lines of [B] come out with
  // CR LF.
  EXPECT_EQ(Content("x.ini"), "; header\r\n[A]\r\n# note\r\nk = 1\r\nnew=2\r\n\r\n[B]\r\nz=10\r\n");
}

TEST_F(IniFileTest, ReadsMatchIgnoringCaseAndTakeTheFirstOfEqualNames) {
  // [Sec] and [SEC] are the same name when case is ignored. Unlike the in-memory store, reads here
  // take the first match: the padded "Key" in the first section, with its blanks stripped.
  Plant("x.ini", "[Sec]\r\n  Key =  first  \r\nkey=second\r\n;k=c\r\n[SEC]\r\nKey=third\r\nbare\r\n[T]\r\nn=0x10\r\n");
  const TSPIniFile ini(Path("x.ini"), files_);
  EXPECT_EQ(ini.ReadString("sec", "KEY", ""), "first");
  EXPECT_EQ(ini.ReadString("Sec", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("Missing", "Key", "d"), "d");
  EXPECT_EQ(ini.ReadString("Sec", ";k", "d"), "d");
  // "0x10" is read as hexadecimal, giving 16.
  EXPECT_EQ(ini.ReadInteger("T", "n", 0), 16);
  StringList list;
  ini.ReadSection("Sec", list);
  // Only the first "Sec" section is listed, and the bare line in [SEC] is not a key.
  EXPECT_EQ(list, (StringList{"Key", "key"}));
  ini.ReadSectionValues("Sec", list);
  EXPECT_EQ(list, (StringList{"Key=first", "key=second"}));
  ini.ReadSections(list);
  EXPECT_EQ(list, (StringList{"Sec", "SEC", "T"}));
  EXPECT_TRUE(ini.SectionExists("T"));
  EXPECT_TRUE(ini.ValueExists("t", "N"));
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
  const TSPIniFile ini(Path("missing.ini"), files_);
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "d");
  // The stale entry checks that ReadSections empties the list before filling it, even when the
  // file does not exist.
  StringList list = {"stale"};
  ini.ReadSections(list);
  EXPECT_TRUE(list.empty());
}

TEST_F(IniFileTest, LongValuesAreCutAt2047Units) {
  TSPIniFile ini(Path("x.ini"), files_);
  ini.WriteString("S", "k", std::string(3000, 'v'));
  // The 3000-unit value comes back cut to kMaxValueLength units.
  EXPECT_EQ(ini.ReadString("S", "k", ""), std::string(TSPIniFile::kMaxValueLength, 'v'));
}

TEST_F(IniFileTest, EraseSectionAndDeleteKeyRewriteTheFile) {
  Plant("x.ini", "[A]\r\na=1\r\nb=2\r\n[B]\r\nc=3\r\n[C]\r\nd=4\r\n");
  TSPIniFile ini(Path("x.ini"), files_);
  // "b" matches [B] ignoring case, and DeleteKey("A", "A") removes "a=1". A missing key or section
  // leaves the file as it is, with no error.
  ini.EraseSection("b");
  ini.DeleteKey("A", "A");
  ini.DeleteKey("A", "missing");
  ini.EraseSection("missing");
  EXPECT_EQ(Content("x.ini"), "[A]\r\nb=2\r\n[C]\r\nd=4\r\n");
}

TEST_F(IniFileTest, KeepsTheEncodingOfAnExistingFile) {
  Plant("x.ini", kUtf16LEMark + kUtf16LE);
  TSPIniFile ini(Path("x.ini"), files_);
  EXPECT_EQ(ini.ReadString("мод", "имя", ""), "Привет");
  ini.WriteString("Мод", "Имя", "Пока");
  // The rewrite stays UTF-16LE with its mark, while a file that did not exist before is written in
  // the ANSI code page.
  EXPECT_EQ(Content("x.ini"), kUtf16LEMark + Utf16LE(u"[Мод]\r\nИмя=Пока\r\n"));

  TSPIniFile ansi(Path("new.ini"), files_);
  ansi.WriteString("Мод", "Имя", "Привет");
  EXPECT_EQ(Content("new.ini"), kCp1251);
}

void ExpectUnableToWrite(const std::function<void()>& write, const std::string& path) {
  try {
    write();
    ADD_FAILURE() << "no exception for " << path;
  } catch (const EIniFileException& error) {
    EXPECT_EQ(std::string(error.what()), "Unable to write to " + path);
  }
}

TEST_F(IniFileTest, UnwritablePathRaisesUnableToWrite) {
  // The path points into a folder that does not exist, so every write to it fails.
  const std::string path = Path("no_such_folder\\x.url");
  TSPIniFile ini(path, files_);
  ExpectUnableToWrite([&] { ini.WriteString("InternetShortcut", "URL", "https://example.org/"); }, path);
  ExpectUnableToWrite([&] { ini.WriteInteger("S", "n", 1); }, path);
  // Neither failed write leaves a file behind at the path.
  EXPECT_FALSE(files_.file_exists(path));
}

TEST_F(IniFileTest, FailedRewriteLeavesTheFileAndRaisesExceptForDeleteKey) {
  Plant("x.ini", "[A]\r\na=1\r\n");
  FaultyFileSystem faulty(files_);
  Fault fault;
  fault.operation = Operation::kWrite;
  // A sticky fault makes every write fail, not just the first one.
  fault.sticky = true;
  faulty.add_fault(fault);
  TSPIniFile ini(Path("x.ini"), faulty);
  ExpectUnableToWrite([&] { ini.EraseSection("A"); }, Path("x.ini"));
  ExpectUnableToWrite([&] { ini.WriteString("A", "a", "2"); }, Path("x.ini"));
  EXPECT_NO_THROW(ini.DeleteKey("A", "a"));
  // Three faults fire, one per call, so DeleteKey also tried a rewrite and silently dropped the
  // failure.
  EXPECT_EQ(faulty.injected(), 3u);
  EXPECT_EQ(Content("x.ini"), "[A]\r\na=1\r\n");
  EXPECT_FALSE(files_.file_exists(Path("x.ini.varnel-new")));
}

TEST_F(IniFileTest, LineBreaksInsideAWriteAreRefused) {
  Plant("x.ini", "[A]\r\na=1\r\n");
  TSPIniFile ini(Path("x.ini"), files_);
  // The three writes put a line break in a value, a line break in a section name, and a zero
  // character inside a key. Each is refused with the same exception, so none of them can add lines
  // of its own to the file.
  ExpectUnableToWrite([&] { ini.WriteString("A", "a", "2\r\n[Evil]\r\nx=1"); }, Path("x.ini"));
  ExpectUnableToWrite([&] { ini.WriteString("A\n", "a", "2"); }, Path("x.ini"));
  ExpectUnableToWrite([&] { ini.WriteString("A", std::string("a\0b", 3), "2"); }, Path("x.ini"));
  EXPECT_EQ(Content("x.ini"), "[A]\r\na=1\r\n");
}

}  // namespace
}  // namespace varnel::inifiles
