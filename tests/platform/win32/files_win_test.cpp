// Windows files beyond the common interface: paths past 260 characters, attributes the
// system keeps, and sharing violations between handles of one process.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

using testing::read_file;
using testing::write_file;

// Well past the 260 characters a path may have without the long form.
constexpr size_t kLongPathLength = 600;

// Appends numbered segments of 26 or more characters, each ending in a backslash, until the path
// reaches 600 characters, so the result can take a file name directly.
std::string long_folder(const testing::TempFolder& temp) {
  std::string path = temp.path();
  for (int i = 0; path.size() < kLongPathLength; ++i) path += "folder-with-a-long-name-" + std::to_string(i) + "\\";
  return path;
}

// One path well past the limit goes through create, exists, write, read, size, rename, list,
// resolve, delete and remove, so each of these calls is checked with it.
TEST(Win32Files, paths_past_260_characters_work_for_every_call) {
  testing::TempFolder temp;
  FileSystem& files = native_file_system();
  const std::string folder = long_folder(temp);
  const std::string file = folder + "data.txt";
  ASSERT_GT(file.size(), kLongPathLength);

  ASSERT_TRUE(files.create_folders(folder));
  EXPECT_TRUE(files.folder_exists(folder));
  ASSERT_TRUE(write_file(files, file, "long"));
  EXPECT_EQ(read_file(files, file).value(), "long");
  EXPECT_EQ(files.file_size(file).value(), 4u);
  ASSERT_TRUE(files.rename(file, folder + "renamed.txt"));
  auto entries = files.list(folder);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "renamed.txt");
  auto resolved = files.resolve(folder + "renamed.txt");
  ASSERT_TRUE(resolved) << resolved.error().message;
  EXPECT_TRUE(resolved->ends_with("\\renamed.txt"));
  // "renamed.txt" is three characters longer than "data.txt", so the resolved text must be exactly
  // as long as the path that was given, with nothing added or lost.
  EXPECT_EQ(resolved->size(), file.size() + 3);
  EXPECT_TRUE(files.delete_file(folder + "renamed.txt"));
  EXPECT_TRUE(files.remove_folder(folder));
}

TEST(Win32Files, forward_slashes_and_dot_components_name_the_same_file) {
  testing::TempFolder temp;
  FileSystem& files = native_file_system();
  ASSERT_TRUE(write_file(files, temp.join("sub\\file.txt"), "same"));
  // sub/./../sub/file.txt leaves sub, comes back and enters it again, so it must reach the same
  // file as sub\file.txt.
  std::string slashed = temp.path() + "sub/./../sub/file.txt";
  EXPECT_EQ(read_file(files, slashed).value(), "same");
}

TEST(Win32Files, hidden_and_system_attributes_are_kept) {
  testing::TempFolder temp;
  FileSystem& files = native_file_system();
  const std::string path = temp.join("flags.dat");
  ASSERT_TRUE(write_file(files, path, "x"));
  // The archive bit is set and kept by the system but never reported.
  struct Case {
    uint32_t set;
    uint32_t reported;
  };
  // The cases run on one file in order, and the third reports only kReadOnly after the second set
  // system and hidden, so each call replaces the flags rather than adding to them.
  const Case cases[] = {{attribute::kHidden, attribute::kHidden},
                        {attribute::kSystem | attribute::kHidden, attribute::kSystem | attribute::kHidden},
                        {attribute::kReadOnly | attribute::kArchive, attribute::kReadOnly},
                        {attribute::kArchive, attribute::kNormal},
                        {attribute::kNormal, attribute::kNormal}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    ASSERT_TRUE(files.set_attributes(path, c.set));
    EXPECT_EQ(files.attributes(path).value(), c.reported);
  }
  // A folder reports kDirectory alone.
  EXPECT_EQ(files.attributes(temp.path()).value(), attribute::kDirectory);
}

// Two folders alive at once must get different paths, and cleanup must get past nested folders and
// a read-only file.
TEST(Win32Files, a_temporary_folder_is_fresh_and_goes_with_what_it_holds) {
  FileSystem& files = native_file_system();
  std::string kept;
  {
    testing::TempFolder temp;
    testing::TempFolder other;
    EXPECT_NE(temp.path(), other.path());
    EXPECT_TRUE(temp.path().ends_with('\\'));
    ASSERT_TRUE(files.list(temp.path()).value().empty());
    ASSERT_TRUE(write_file(files, temp.join("deep\\er\\file.txt"), "x"));
    ASSERT_TRUE(files.set_attributes(temp.join("deep\\er\\file.txt"), attribute::kReadOnly));
    kept = temp.path();
  }
  EXPECT_FALSE(files.folder_exists(kept));
}

TEST(Win32Files, a_file_open_without_sharing_refuses_every_other_open_with_32) {
  testing::TempFolder temp;
  FileSystem& files = native_file_system();
  const std::string path = temp.join("locked.bin");
  ASSERT_TRUE(write_file(files, path, "keep"));
  // The holder opens for read and write with no sharing, so later opens fail even when they offer
  // every kind of sharing themselves.
  auto holder = files.open(path, Access::kReadWrite, share::kNone, Disposition::kOpenExisting);
  ASSERT_TRUE(holder);
  struct Case {
    Access access;
    Disposition disposition;
  };
  // kCreateAlways would empty the file if it got through; the final read of "keep" shows that it
  // did not.
  const Case cases[] = {{Access::kRead, Disposition::kOpenExisting},
                        {Access::kWrite, Disposition::kOpenAlways},
                        {Access::kWrite, Disposition::kCreateAlways}};
  const unsigned all = share::kRead | share::kWrite | share::kDelete;
  for (const Case& c : cases) {
    EXPECT_EQ(files.open(path, c.access, all, c.disposition).code(), base::error::kSharingViolation);
  }
  EXPECT_EQ(files.delete_file(path).code(), base::error::kSharingViolation);
  // Releasing the handle closes the file, after which an ordinary read succeeds.
  holder->reset();
  EXPECT_EQ(read_file(files, path).value(), "keep");
}

TEST(Win32Paths, native_and_windows_forms_are_the_same_text) {
  struct Case {
    const char* given;
    const char* native;
  };
  // Forward slashes become backslashes, a colon naming a stream after the file name gives an empty
  // result, and so does empty input.
  const Case cases[] = {
      {"C:\\Games\\SA\\gta_sa.exe", "C:\\Games\\SA\\gta_sa.exe"},
      {"C:/Games/SA/", "C:\\Games\\SA\\"},
      {"C:\\Games\\file.txt:stream", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.given);
    EXPECT_EQ(native_path_from_windows(c.given), c.native);
  }
  // The reverse conversion also drops "." and folds "SA\.." while keeping the trailing backslash.
  EXPECT_EQ(windows_path_from_native("C:/Games/./SA/../SA/"), "C:\\Games\\SA\\");
  // Mapping a drive letter to a folder is refused here with kInvalidParameter.
  EXPECT_EQ(set_drive_folder('D', "C:\\somewhere").code(), base::error::kInvalidParameter);
}

}  // namespace
}  // namespace varnel::platform
