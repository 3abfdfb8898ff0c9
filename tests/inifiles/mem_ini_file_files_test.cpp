/*
 * Tests TSPMemIniFile against real files. Loading takes the encoding from the mark, else from a
 * given encoding, else from the ANSI code page, and saving writes back in that encoding. A store
 * that read no file writes UTF-8 with a mark, and Rename can reload the contents from the new
 * name. Stores built without Load::kFromFile never read the file they name. Saving returns a
 * base::Status instead of throwing.
 */
#include <gtest/gtest.h>

#include <string>

#include "code_page_guard.h"
#include "inifiles/mem_ini_file.h"
#include "platform/testing/test_files.h"
#include "sample_texts.h"
#include "working_folder.h"

namespace varnel::inifiles {
namespace {

using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;

class MemIniFileFiles : public ::testing::Test {
 protected:
  std::string Path(std::string_view name) const { return folder_.join(name); }
  void Plant(std::string_view name, std::string_view bytes) { ASSERT_TRUE(write_file(files_, Path(name), bytes)); }
  std::string Content(std::string_view name) {
    auto bytes = read_file(files_, Path(name));
    return bytes ? *bytes : "<unreadable>";
  }

  TempFolder folder_;
  platform::FileSystem& files_ = platform::native_file_system();
  CodePageGuard code_page_{base::CodePage::kWindows1251};
};

struct RoundTripCase {
  const char* name;
  std::string file;
  Encoding encoding;
  std::string line_end;  // of the empty line GetStrings adds after each section
};

TEST_F(MemIniFileFiles, RoundTripKeepsTheFileEncoding) {
  const RoundTripCase cases[] = {
      {"UTF-8 with mark", kUtf8Mark + kUtf8, Encoding::kUtf8, "\r\n"},
      {"UTF-16LE with mark", kUtf16LEMark + kUtf16LE, Encoding::kUtf16LE, Utf16LE(u"\r\n")},
      {"UTF-16BE with mark", kUtf16BEMark + Swapped(kUtf16LE), Encoding::kUtf16BE, Swapped(Utf16LE(u"\r\n"))},
      {"ANSI Windows-1251", kCp1251, Encoding::kAnsi, "\r\n"},
  };
  for (const auto& c : cases) {
    Plant("mod.ini", c.file);
    TSPMemIniFile ini(Path("mod.ini"), Load::kFromFile, files_);
    EXPECT_EQ(ini.FileEncoding(), c.encoding) << c.name;
    EXPECT_EQ(ini.ReadString("Мод", "Имя", ""), "Привет") << c.name;
    ASSERT_TRUE(ini.SaveToIniFile()) << c.name;
    // The saved file is the original plus one empty line, because GetStrings ends each section
    // with one. In UTF-16 that empty line is two 2-byte units.
    EXPECT_EQ(Content("mod.ini"), c.file + c.line_end) << c.name;
  }
}

TEST_F(MemIniFileFiles, StoreThatReadNoFileWritesUtf8WithMark) {
  TSPMemIniFile ini(Path("missing.ini"), Load::kFromFile, files_);
  // No file was read, so no encoding is known.
  EXPECT_EQ(ini.FileEncoding(), std::nullopt);
  ini.WriteString("Мод", "Имя", "Привет");
  ASSERT_TRUE(ini.UpdateFile());
  EXPECT_EQ(Content("missing.ini"), kUtf8Mark + kUtf8 + "\r\n");
}

TEST_F(MemIniFileFiles, GivenEncodingReadsUnmarkedFilesAndWrites) {
  Plant("plain.ini", kUtf8);
  // The given encoding is used for a file with no mark, and saving adds the UTF-8 mark.
  TSPMemIniFile ini(Path("plain.ini"), Encoding::kUtf8, Load::kFromFile, files_);
  EXPECT_EQ(ini.ReadString("Мод", "Имя", ""), "Привет");
  ASSERT_TRUE(ini.SaveToIniFile(Path("copy.ini")));
  // Saving under another path makes that path the store's file name.
  EXPECT_EQ(ini.FileName(), Path("copy.ini"));
  EXPECT_EQ(Content("copy.ini"), kUtf8Mark + kUtf8 + "\r\n");

  // A mark in the file wins over the given encoding.
  Plant("marked.ini", kUtf16LEMark + kUtf16LE);
  TSPMemIniFile marked(Path("marked.ini"), Encoding::kUtf8, Load::kFromFile, files_);
  EXPECT_EQ(marked.FileEncoding(), Encoding::kUtf16LE);
  EXPECT_EQ(marked.ReadString("Мод", "Имя", ""), "Привет");
}

TEST_F(MemIniFileFiles, RenameWithReloadReadsTheOtherFileOrEmpties) {
  Plant("a.ini", "[S]\r\nk=a\r\n");
  Plant("b.ini", "[S]\r\nk=b\r\n");
  TSPMemIniFile ini(Path("a.ini"), Load::kFromFile, files_);
  // With reload false the contents stay as they were. With true they come from b.ini, and a file
  // that is not there leaves the store empty.
  ASSERT_TRUE(ini.Rename(Path("b.ini"), false));
  EXPECT_EQ(ini.ReadString("S", "k", ""), "a");
  ASSERT_TRUE(ini.Rename(Path("b.ini"), true));
  EXPECT_EQ(ini.ReadString("S", "k", ""), "b");
  ASSERT_TRUE(ini.Rename(Path("gone.ini"), true));
  EXPECT_EQ(ini.ReadString("S", "k", "none"), "none");
}

TEST_F(MemIniFileFiles, UpdateFileReportsAFolderThatIsNotThere) {
  // Load::kNone reads nothing. The save into a missing folder returns kPathNotFound instead of
  // raising.
  TSPMemIniFile ini(Path("no_such_folder\\data.ini"), Load::kNone, files_);
  ini.WriteString("S", "k", "v");
  base::Status saved = ini.UpdateFile();
  EXPECT_FALSE(saved);
  EXPECT_EQ(saved.code(), base::error::kPathNotFound);
}

// A file planted in the working folder must not reach a store that was not told to read it:
// a "data.ini" with a deletion section would otherwise steer an install run.
TEST_F(MemIniFileFiles, StoresWithoutLoadIgnorePlantedFiles) {
  const std::string planted = "[DELETE_BEFORE_INSTALL]\r\nfolder=C:\\Windows\r\n";
  Plant("data.ini", planted);
  Plant("data.config", planted);
  // From here on the temporary folder holding both planted files is the working folder, so the
  // relative names below resolve to them.
  WorkingFolder working(folder_.native());

  // The default store is named "data.ini", as checked below, yet it reads nothing.
  const TSPMemIniFile run_time_store;
  const TSPMemIniFile mod_data_store("data.config");
  for (const TSPMemIniFile* ini : {&run_time_store, &mod_data_store}) {
    StringList sections;
    ini->ReadSections(sections);
    EXPECT_TRUE(sections.empty()) << ini->FileName();
  }
  EXPECT_EQ(run_time_store.FileName(), "data.ini");

  // Only a store told Load::kFromFile sees the planted section.
  const TSPMemIniFile loading("data.ini", Load::kFromFile);
  EXPECT_EQ(loading.ReadString("DELETE_BEFORE_INSTALL", "folder", ""), "C:\\Windows");
}

}  // namespace
}  // namespace varnel::inifiles
