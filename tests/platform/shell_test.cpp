// The shell's texts (XDG user folders, desktop entries) and, on Linux, the special folders
// and shortcut files they give.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/shell.h"
#include "platform/shell_text.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

// Each case looks one name up in the same text, which holds all the rules at once: "$HOME/" is
// replaced by the given home, a CRLF ending and leading spaces still match, \" inside the quotes
// becomes a plain quote, and a later assignment of a name replaces an earlier one.
TEST(ShellText, user_dirs_file_gives_home_relative_and_absolute_folders) {
  const std::string file =
      "# written by xdg-user-dirs-update\n"
      "XDG_DESKTOP_DIR=\"$HOME/Рабочий стол\"\n"
      "XDG_DOCUMENTS_DIR=\"/data/docs\"\r\n"
      "XDG_MUSIC_DIR=\"Music\"\n"
      "  XDG_VIDEOS_DIR=\"$HOME/a \\\"b\\\"\"\n"
      "XDG_PICTURES_DIR=\"$HOME/Old\"\n"
      "XDG_PICTURES_DIR=\"$HOME/New\"\n"
      "XDG_DESKTOP_DIRECTORY=\"/wrong\"\n";
  struct Case {
    std::string name;
    std::optional<std::string> folder;
  };
  // XDG_DESKTOP_DIRECTORY comes after XDG_DESKTOP_DIR, yet the desktop case still expects the
  // first value, so a name must match the whole key and not just its start.
  const Case cases[] = {
      {"XDG_DESKTOP_DIR", "/home/u/Рабочий стол"},
      {"XDG_DOCUMENTS_DIR", "/data/docs"},
      {"XDG_MUSIC_DIR", std::nullopt},  // neither below $HOME nor absolute
      {"XDG_VIDEOS_DIR", "/home/u/a \"b\""},
      {"XDG_PICTURES_DIR", "/home/u/New"},  // the last assignment counts
      {"XDG_TEMPLATES_DIR", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(xdg_user_dir(file, c.name, "/home/u"), c.folder) << c.name;
}

TEST(ShellText, command_line_tails_split_into_words) {
  // Words split on runs of spaces. A pair of quotes groups text that holds spaces, drops the
  // quotes and keeps backslashes as they are. A bare "" yields one empty word, and quoted text
  // joins the unquoted text around it, so a"b c"d is the single word ab cd.
  const std::pair<std::string, std::vector<std::string>> cases[] = {
      {"", {}},
      {"  -a   b ", {"-a", "b"}},
      {"\"C:\\Program Files\\x.exe\" /s", {"C:\\Program Files\\x.exe", "/s"}},
      {"\"\"", {""}},
      {"a\"b c\"d", {"ab cd"}},
  };
  for (const auto& [tail, words] : cases) EXPECT_EQ(split_arguments(tail), words) << tail;
}

TEST(ShellText, only_http_and_https_addresses_are_opened) {
  // The scheme is matched ignoring case, but something must follow "://". A space or line break
  // anywhere, another scheme, a plain path or any text before the scheme all give false.
  const std::pair<std::string, bool> cases[] = {
      {"https://www.torlane.com/en/user/Driver99/", true},
      {"HTTP://example.org", true},
      {"https://", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"/usr/bin/xterm", false},
      {"https://a b", false},
      {"https://a\nb", false},
      {"--help https://x", false},
  };
  for (const auto& [address, web] : cases) EXPECT_EQ(is_web_address(address), web) << address;
}

TEST(ShellText, desktop_entry_quotes_every_argument_so_the_launcher_passes_it_unchanged) {
  DesktopEntry entry;
  entry.name = "Uninstall New Carcols";
  entry.program = "/games/sa/Torlane/Uninstall New Carcols.exe";
  entry.arguments = {"50% $HOME `x` \"q\" \\"};
  entry.working_folder = "/games/sa/Torlane";
  auto text = desktop_entry_text(entry);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text,
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Version=1.0\n"
            "Name=Uninstall New Carcols\n"
            "Exec=\"/games/sa/Torlane/Uninstall New Carcols.exe\" \"50%% \\\\$HOME \\\\`x\\\\` \\\\\"q\\\\\" \\\\\\\\\"\n"
            "Path=/games/sa/Torlane\n"
            "Terminal=false\n");
}

TEST(ShellText, desktop_entry_refuses_texts_that_would_start_a_line_of_their_own) {
  // with() starts from an entry that is valid on its own and changes one field, so each refusal
  // below comes from that field alone.
  const auto with = [](auto change) {
    DesktopEntry entry;
    entry.name = "Mod";
    entry.program = "/x";
    change(entry);
    return desktop_entry_text(entry);
  };
  // A line feed, carriage return or tab in any field that is written into the entry is refused, as
  // is an empty program, and every refusal carries kInvalidParameter.
  const std::vector<base::Result<std::string>> refused = {
      with([](DesktopEntry& e) { e.name = "Mod\nExec=rm -rf ~"; }),
      with([](DesktopEntry& e) { e.program = "/x\r"; }),
      with([](DesktopEntry& e) { e.arguments = {"a\nTerminal=true"}; }),
      with([](DesktopEntry& e) { e.working_folder = "/tmp\t"; }),
      with([](DesktopEntry& e) { e.icon = "/i.png\n"; }),
      with([](DesktopEntry& e) { e.program.clear(); }),
  };
  for (const auto& result : refused) {
    ASSERT_FALSE(result);
    EXPECT_EQ(result.code(), base::error::kInvalidParameter);
  }
}

#ifndef _WIN32

// Sets environment variables for one test and puts the old values back.
class EnvironmentGuard {
 public:
  // Saves the value the variable had before this call, or nullopt when it was unset, then
  // overwrites it.
  void set(const char* name, const std::string& value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::setenv(name, value.c_str(), 1);
  }
  // Saves the prior value the same way, so the destructor can bring back a variable the test
  // removed.
  void unset(const char* name) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    ::unsetenv(name);
  }
  // Restores newest first, so when one name was changed twice, the value saved first (the one from
  // before the test) is applied last. XDG_CONFIG_HOME, unset and then set in one test, is first
  // unset again and then given back its original value.
  ~EnvironmentGuard() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  // Pairs of variable name and prior value, in the order the changes were made.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class ShellFolders : public ::testing::Test {
 protected:
  // HOME points into a fresh temporary folder and both XDG base variables are unset, so every
  // folder comes from the fallbacks under that home and no file of the real user is read.
  ShellFolders() {
    env_.set("HOME", temp_.native() + "/home");
    env_.unset("XDG_CONFIG_HOME");
    env_.unset("XDG_DATA_HOME");
  }
  // Expected values are built in the Windows form that shell_folder returns, by converting the
  // native home path.
  std::string home(std::string_view below = {}) const {
    return windows_path_from_native(temp_.native() + "/home" + std::string(below));
  }

  // temp_ is declared before env_, so the environment is restored before the folder is deleted.
  testing::TempFolder temp_;
  EnvironmentGuard env_;
  FileSystem& files_ = native_file_system();
};

TEST_F(ShellFolders, folders_follow_the_user_dirs_file_and_fall_back_as_the_xdg_tools_do) {
  EXPECT_EQ(shell_folder(ShellFolder::kDesktop), home("/Desktop"));
  // With no user-dirs file, the desktop falls back to Desktop under home, documents to home
  // itself, the program menu to .local/share/applications, and a folder with no counterpart to an
  // empty text.
  EXPECT_EQ(shell_folder(ShellFolder::kDocuments), home());
  EXPECT_EQ(shell_folder(ShellFolder::kCommonPrograms), home("/.local/share/applications"));
  EXPECT_EQ(shell_folder(ShellFolder::kFavorites), "");

  // The file sits under $HOME/.config because XDG_CONFIG_HOME is unset, and the trailing slash
  // after Docs is dropped from the result.
  ASSERT_TRUE(testing::write_file(files_, home("/.config/user-dirs.dirs"),
                                  "XDG_DESKTOP_DIR=\"$HOME/Стол\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs/\"\n"));
  EXPECT_EQ(shell_folder(ShellFolder::kDesktop), home("/Стол"));
  EXPECT_EQ(shell_folder(ShellFolder::kDocuments), home("/Docs"));

  // Once XDG_CONFIG_HOME names a folder without user-dirs.dirs, the file under home is no longer
  // read and the desktop falls back again; XDG_DATA_HOME moves the applications folder in the same
  // way.
  env_.set("XDG_CONFIG_HOME", temp_.native() + "/config");
  env_.set("XDG_DATA_HOME", temp_.native() + "/data");
  EXPECT_EQ(shell_folder(ShellFolder::kDesktop), home("/Desktop")) << "the other config folder has no file";
  EXPECT_EQ(shell_folder(ShellFolder::kCommonPrograms), windows_path_from_native(temp_.native() + "/data/applications"));
}

TEST_F(ShellFolders, a_shortcut_is_a_desktop_entry_that_starts_the_target_in_its_folder) {
  EXPECT_EQ(shell_link_extension(), ".desktop");
  ShellLink link;
  // Paths are given in Windows form and written into the entry in native form, and the entry's
  // Name is the shortcut's file name without its extension.
  link.path = temp_.join("Uninstall Mod.desktop");
  link.target = temp_.join("game\\Torlane\\Uninstall Mod.exe");
  link.working_folder = temp_.join("game\\Torlane");
  link.icon_file = link.target;  // a program is no icon a menu can show
  ASSERT_TRUE(create_shell_link(files_, link));
  auto text = testing::read_file(files_, link.path);
  ASSERT_TRUE(text);
  const std::string folder = native_path_from_windows(link.working_folder);
  // No arguments were set, so Exec holds only the quoted program, and no Icon line appears.
  EXPECT_EQ(*text, "[Desktop Entry]\nType=Application\nVersion=1.0\nName=Uninstall Mod\n"
                   "Exec=\"" + folder + "/Uninstall Mod.exe\"\nPath=" + folder + "\nTerminal=false\n");

  // The newline is caught before the file is written, so the earlier entry must still be there
  // byte for byte.
  link.arguments = "one\ntwo";
  EXPECT_FALSE(create_shell_link(files_, link));
  auto kept = testing::read_file(files_, link.path);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, *text) << "a refused shortcut leaves the file as it was";
}

#endif

}  // namespace
}  // namespace varnel::platform
