/*
 * Tests the path text helpers against tables of inputs and expected outputs. The helpers covered
 * add a trailing backslash, join a folder to a relative part, split a path into folder and file
 * name, and split a path into components. Each test loops over its table and streams the input
 * into the failure message, so the failing row shows in the log.
 */
#include "base/path_text.h"

#include <gtest/gtest.h>

namespace varnel::base {
namespace {

// One input and the text expected back, for helpers that take one string and return one.
struct OneTextCase {
  const char* input;
  const char* expected;
};

TEST(PathText, WithTrailingBackslashAddsOnlyWhenMissing) {
  // "C:" gains a backslash, but "models/" is left as it is, so a forward slash also counts as a
  // trailing separator. Empty text stays empty rather than becoming a lone backslash.
  const OneTextCase cases[] = {
      {"C:\\Games\\SA", "C:\\Games\\SA\\"},
      {"C:\\Games\\SA\\", "C:\\Games\\SA\\"},
      {"C:", "C:\\"},
      {"models/", "models/"},
      {"", ""},
  };
  for (const OneTextCase& c : cases) EXPECT_EQ(with_trailing_backslash(c.input), c.expected) << c.input;
}

TEST(PathText, JoinPathPutsExactlyOneBackslashBetweenParts) {
  struct Case {
    const char* folder;
    const char* relative;
    const char* expected;
  };
  // Separators at the seam collapse to one, even with two backslashes on each side. Forward
  // slashes in the relative part become backslashes, including a trailing one. An empty folder
  // gives the relative part alone, while an empty relative part still leaves a trailing backslash.
  const Case cases[] = {
      {"C:\\Games\\SA", "models\\gta3.img", "C:\\Games\\SA\\models\\gta3.img"},
      {"C:\\Games\\SA\\", "models\\gta3.img", "C:\\Games\\SA\\models\\gta3.img"},
      {"C:\\Games\\SA\\", "\\models\\gta3.img", "C:\\Games\\SA\\models\\gta3.img"},
      {"C:\\Games\\SA\\\\", "\\\\data", "C:\\Games\\SA\\data"},
      {"C:\\Games\\SA", "models/cars/a.dff", "C:\\Games\\SA\\models\\cars\\a.dff"},
      {"C:\\Games\\SA", "/data/", "C:\\Games\\SA\\data\\"},
      {"C:\\", "data", "C:\\data"},
      {"C:\\Games", "", "C:\\Games\\"},
      {"", "models/a.dff", "models\\a.dff"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(join_path(c.folder, c.relative), c.expected) << c.folder << " + " << c.relative;
  }
}

TEST(PathText, FileNameAndFolderPartsSplitAtLastSeparator) {
  struct Case {
    const char* path;
    const char* folder;
    const char* file;
  };
  // Either slash counts as the last separator, and the folder part keeps it. With no separator the
  // folder part is empty and the whole text is the file name.
  const Case cases[] = {
      {"C:\\Games\\SA\\gta_sa.exe", "C:\\Games\\SA\\", "gta_sa.exe"},
      {"models/gta3.img", "models/", "gta3.img"},
      {"data\\sub/x.txt", "data\\sub/", "x.txt"},
      {"C:\\Games\\SA\\", "C:\\Games\\SA\\", ""},
      {"gta3.img", "", "gta3.img"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(folder_part(c.path), c.folder) << c.path;
    EXPECT_EQ(file_name_part(c.path), c.file) << c.path;
    // The two parts must concatenate back to the input, so the split neither loses nor doubles the
    // separator.
    EXPECT_EQ(folder_part(c.path) + file_name_part(c.path), c.path);
  }
}

TEST(PathText, SplitPathKeepsEmptyComponents) {
  struct Case {
    const char* path;
    std::vector<std::string> parts;
  };
  // The path is cut at every backslash or slash. A leading double backslash yields two empty
  // parts, a trailing separator yields a final empty part, and empty input yields one empty part
  // rather than none.
  const Case cases[] = {
      {"C:\\Games\\SA", {"C:", "Games", "SA"}},
      {"C:\\Games\\SA\\", {"C:", "Games", "SA", ""}},
      {"models/cars\\a.dff", {"models", "cars", "a.dff"}},
      {"\\\\server\\share", {"", "", "server", "share"}},
      {"a\\\\b", {"a", "", "b"}},
      {"name", {"name"}},
      {"", {""}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_path(c.path), c.parts) << c.path;
}

}  // namespace
}  // namespace varnel::base
