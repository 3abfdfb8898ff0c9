// The application's helpers without a window: encoding, files for the user's shell, the
// toolbar check, folder deletion that never follows a link, the manual-install folder and
// file-name components made from package texts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/helpers.h"
#include "platform/paths.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/memory_registry.h"
#include "platform/testing/test_files.h"

namespace varnel::app {
namespace {

using platform::testing::read_file;
using platform::testing::write_file;

// Letters, digits and ~ . _ - ( ) pass through; every other byte, NUL and 0xFF included, becomes %
// and two upper-case hex digits.
TEST(UrlEncode, keeps_the_unreserved_characters_and_encodes_every_other_byte) {
  const std::pair<std::string, std::string> cases[] = {
      {"a b(c)~", "a%20b(c)~"},
      {"\xD0\x90", "%D0%90"},  // Cyrillic A
      {"AZaz09~._-()", "AZaz09~._-()"},
      {"/&=?+%", "%2F%26%3D%3F%2B%25"},
      {std::string("\0\xFF", 2), "%00%FF"},
      {"", ""},
  };
  // Streaming the text names the failing case.
  for (const auto& [text, encoded] : cases) EXPECT_EQ(UrlEncode(text), encoded) << text;
}

TEST(SiteAddresses, pages_hang_below_the_root_and_the_link_shows_the_host) {
  // The root and the page are joined with exactly one slash, whether or not the root ends in one;
  // an empty page gives the root unchanged.
  EXPECT_EQ(SitePage("https://www.torlane.com/", "en/toolbar.html"), "https://www.torlane.com/en/toolbar.html");
  EXPECT_EQ(SitePage("https://www.torlane.com", "ru/user/a%20b/"), "https://www.torlane.com/ru/user/a%20b/");
  EXPECT_EQ(SitePage("https://www.torlane.com/", ""), "https://www.torlane.com/");
  // SiteHost drops the scheme and the final slash, and gives a bare host back as it is.
  EXPECT_EQ(SiteHost("https://www.torlane.com/"), "www.torlane.com");
  EXPECT_EQ(SiteHost("torlane.example"), "torlane.example");
}

// Path separators, the characters barred in Windows names and control characters each become '_';
// leading spaces and trailing dots and spaces are trimmed, "." and ".." become empty, device names
// get a leading '_' even with an extension, while a longer word such as Console is kept.
TEST(FileNameComponent, package_texts_become_one_harmless_name) {
  const std::pair<std::string, std::string> cases[] = {
      {"Infernus", "Infernus"},
      {"..\\..\\Windows\\evil", ".._.._Windows_evil"},
      {"a/b:c*?\"<>|", "a_b_c______"},
      {"Model\r\nName\t", "Model__Name_"},
      {"  name. . ", "name"},
      {".", ""},
      {"..", ""},
      {"CON", "_CON"},
      {"lpt1.dat", "_lpt1.dat"},
      {"Console", "Console"},
      {"\xFF", "\xEF\xBF\xBD"},  // invalid UTF-8 becomes U+FFFD
      {std::string(100, 'x'), std::string(kMaxNameComponent, 'x')},
  };
  for (const auto& [text, name] : cases) EXPECT_EQ(FileNameComponent(text), name) << text;

  std::string cyrillic;
  // "a" plus these 40 letters is 81 bytes, over the limit.
  for (int i = 0; i < 40; ++i) cyrillic += "\xD0\x96";  // 80 bytes, two per letter
  const std::string cut = FileNameComponent("a" + cyrillic);
  EXPECT_LE(cut.size(), kMaxNameComponent);
  // For an even limit L the cut keeps "a" and (L - 2) / 2 letters, L - 1 bytes, because one more
  // letter would need L + 1.
  EXPECT_EQ(cut, "a" + cyrillic.substr(0, kMaxNameComponent - 2)) << "whole letters only";
}

// The identifier is looked for as a value name under the local-machine toolbar key, ignoring
// letter case; the value's data is empty and does not matter.
TEST(ToolbarInstalled, looks_for_the_identifier_among_the_toolbar_values) {
  platform::testing::MemoryRegistry registry;
  const std::string id = "{c6074749-68fe-323d-ba29-4499825786ce}";
  EXPECT_FALSE(ToolbarInstalled(id, registry));
  const std::string key = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
  ASSERT_TRUE(registry.create_key(platform::RegistryRoot::kLocalMachine, key));
  // A key holding only another value's name still gives false.
  ASSERT_TRUE(registry.write_string(platform::RegistryRoot::kLocalMachine, key, "{other}", ""));
  EXPECT_FALSE(ToolbarInstalled(id, registry));
  ASSERT_TRUE(registry.write_string(platform::RegistryRoot::kLocalMachine, key, "{C6074749-68FE-323D-BA29-4499825786CE}", ""));
  EXPECT_TRUE(ToolbarInstalled(id, registry));
}

// Files under a fresh temporary folder; put relies on write_file making missing folders, since no
// test makes them first.
class HelperFiles : public ::testing::Test {
 protected:
  std::string path(std::string_view relative) const { return temp_.join(relative); }
  // ASSERT_TRUE in this void helper ends only the helper on failure; the test itself goes on.
  void put(std::string_view relative, std::string_view bytes = "x") { ASSERT_TRUE(write_file(files_, path(relative), bytes)); }

  platform::testing::TempFolder temp_;
  platform::FileSystem& files_ = platform::native_file_system();
};

// The name's letter case does not matter, and a name with a separator, a "..", or no characters is
// refused even where such a file exists.
TEST_F(HelperFiles, folder_has_file_looks_for_the_lower_case_name_and_nothing_else) {
  put("game\\gta_sa.exe");
  put("game\\sub\\inner.exe");
  const std::string game = path("game") + "\\";
  EXPECT_TRUE(FolderHasFile(game, "GTA_SA.EXE", files_));
  EXPECT_FALSE(FolderHasFile(game, "gta_vc.exe", files_));
  EXPECT_FALSE(FolderHasFile(game, "sub\\inner.exe", files_));
  EXPECT_FALSE(FolderHasFile(path("game\\sub") + "\\", "..\\gta_sa.exe", files_));
  EXPECT_FALSE(FolderHasFile(game, "", files_));
}

// A read-only file inside does not stop the deletion, and the sibling keep.txt stays.
TEST_F(HelperFiles, delete_folder_tree_removes_everything_below_even_read_only_files) {
  put("game\\Torlane\\Uninstall Mod.exe");
  put("game\\Torlane\\deep\\er\\a.txt");
  ASSERT_TRUE(files_.create_folders(path("game\\Torlane\\empty")));
  ASSERT_TRUE(files_.set_attributes(path("game\\Torlane\\Uninstall Mod.exe"), platform::attribute::kReadOnly));
  put("game\\keep.txt");
  // A final backslash on the folder is accepted.
  DeleteFolderTree(path("game\\Torlane") + "\\", files_);
  EXPECT_FALSE(files_.folder_exists(path("game\\Torlane")));
  EXPECT_TRUE(files_.file_exists(path("game\\keep.txt")));
  // Given without a final backslash.
  DeleteFolderTree(path("game\\missing"), files_);  // nothing there: nothing happens
  EXPECT_TRUE(files_.file_exists(path("game\\keep.txt")));
}

TEST_F(HelperFiles, delete_folder_tree_never_follows_a_link_out_of_the_folder) {
  put("outside\\precious.txt", "keep me");
  put("outside\\deep\\more.txt", "me too");
  // Hashes of the outside tree before and after; describe_changes gives "" when nothing differs.
  const auto before = platform::testing::hash_folder(files_, path("outside"));
  ASSERT_TRUE(before);
  // The links' target is given in native form.
  const std::string outside = temp_.native() + "/outside";

  // A link inside the tree, and a tree that is itself a link.
  put("game\\Torlane\\a.txt");
  ASSERT_TRUE(platform::testing::create_link(path("game\\Torlane\\escape"), outside));
  ASSERT_TRUE(platform::testing::create_link(path("game\\linked"), outside));
  // One call on a tree holding a link, one on a path that is itself a link.
  DeleteFolderTree(path("game\\Torlane"), files_);
  DeleteFolderTree(path("game\\linked"), files_);

  EXPECT_FALSE(files_.folder_exists(path("game\\Torlane")));
  auto entries = files_.list(path("game"));
  ASSERT_TRUE(entries);
  // The game folder is empty afterwards: both the Torlane tree and the linked entry went.
  EXPECT_TRUE(entries->empty()) << "the links themselves are gone";
  auto after = platform::testing::hash_folder(files_, path("outside"));
  ASSERT_TRUE(after);
  EXPECT_EQ(platform::testing::describe_changes(*before, *after), "");
}

TEST_F(HelperFiles, create_shell_link_makes_the_missing_folders_of_the_shortcut) {
  platform::ShellLink link;
  link.path = path("menu\\Torlane\\GTA San Andreas(2)\\Uninstall Mod") + std::string(platform::shell_link_extension());
  link.target = path("game\\Torlane\\Uninstall Mod.exe");
  link.working_folder = path("game\\Torlane");
  // The menu folders above the shortcut do not exist and are made.
  EXPECT_TRUE(CreateShellLink(link, files_));
  EXPECT_TRUE(files_.file_exists(link.path));

  link.path = path("menu\\other\\Bad") + std::string(platform::shell_link_extension());
  // Arguments holding a line feed make the call fail, and no shortcut file is left.
  link.arguments = "a\nb";
  EXPECT_FALSE(CreateShellLink(link, files_));
  EXPECT_FALSE(files_.file_exists(link.path));
}

#ifndef _WIN32

// Points HOME (and the XDG configuration) into the test's folder for one test.
class UserFolders : public HelperFiles {
 protected:
  // Saves both variables first, then points HOME into the test's folder and unsets
  // XDG_CONFIG_HOME, so the user-dirs.dirs written under home\.config is the one read.
  UserFolders() {
    keep("HOME");
    keep("XDG_CONFIG_HOME");
    ::setenv("HOME", (temp_.native() + "/home").c_str(), 1);
    ::unsetenv("XDG_CONFIG_HOME");
  }
  // Each saved variable is put back, and one that was not set before is removed again.
  ~UserFolders() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  void keep(const char* name) {
    const char* value = std::getenv(name);
    // A missing variable is kept as nullopt so the destructor knows to unset it.
    saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(UserFolders, desktop_url_is_two_crlf_lines_and_an_address_cannot_add_lines) {
  // Maps the desktop to $HOME/Desk, which is made right after.
  put("home\\.config\\user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Desk\"\n");
  ASSERT_TRUE(files_.create_folders(path("home\\Desk")));
  CreateDesktopUrl("https://www.torlane.com/", "Torlane.url", files_);
  auto text = read_file(files_, path("home\\Desk\\Torlane.url"));
  ASSERT_TRUE(text);
  // Exactly two lines, each ended by CR LF.
  EXPECT_EQ(*text, "[InternetShortcut]\r\nUrl=https://www.torlane.com/\r\n");

  // An address holding CR LF is refused and no file is written.
  CreateDesktopUrl("https://evil.example/\r\nIconFile=\\\\evil\\x.ico", "Other.url", files_);
  EXPECT_FALSE(files_.file_exists(path("home\\Desk\\Other.url")));
  // A name that climbs out of the desktop writes nothing above it.
  CreateDesktopUrl("https://www.torlane.com/", "..\\Escaped.url", files_);
  EXPECT_FALSE(files_.file_exists(path("home\\Escaped.url")));
}

// ManualFolder gives the folder when it exists or can be made with its parents; otherwise it gives
// a mods folder under the documents folder named in user-dirs.dirs, in Windows form with a final
// backslash.
TEST_F(UserFolders, manual_folder_is_the_folder_when_it_is_or_can_be_there_else_the_documents_fallback) {
  put("home\\.config\\user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n");
  // A file where a folder would be needed makes "cannot be made" fail.
  put("blocked");  // a file where a folder would have to be made
  ASSERT_TRUE(platform::set_drive_folder('Q', ""));  // no drive Q: on this machine
  const std::string fallback = platform::windows_path_from_native(temp_.native() + "/home/Docs") + "\\Torlane mods\\";
  struct Case {
    std::string name;
    std::string folder;
    std::string expected;
    bool created;
  };
  const Case cases[] = {
      {"existing", path("home"), path("home"), false},
      {"made with its parents", path("mods\\new\\deep") + "\\", path("mods\\new\\deep") + "\\", true},
      {"missing drive", "Q:\\Mods\\", fallback, false},
      {"cannot be made", path("blocked\\mods"), fallback, false},
      {"no drive at all", "Mods\\", fallback, false},
      {"empty", "", fallback, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ManualFolder(c.folder, files_), c.expected) << c.name;
    if (c.created) {
      EXPECT_TRUE(files_.folder_exists(c.folder)) << c.name;
    }
  }
  EXPECT_FALSE(files_.folder_exists(fallback)) << "the fallback is named, not made";
}

#endif

}  // namespace
}  // namespace varnel::app
