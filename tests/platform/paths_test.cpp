/*
 * Tests the POSIX path layer: which relative paths check_relative_path accepts, and how
 * join_inside joins them to a base folder only when the result stays inside it, even through
 * symbolic links. It also covers how Windows paths with drive letters map to native paths and
 * back, and how existing components take their spelling on disk. Drive folders are set with
 * set_drive_folder or from environment variables through posix::reload_drive_folders. PathMapping
 * sets drive C in SetUp and clears it in TearDown, so later tests start without that mapping. The
 * case-matching tests change folders behind the file system's back to check that earlier listings
 * never give stale answers.
 */
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "platform/errors.h"
#include "platform/posix/native_paths.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

using testing::create_link;
using testing::TempFolder;
using testing::write_file;

TEST(CheckRelativePath, accepts_plain_relative_paths) {
  // Accepted: either separator, a trailing separator, dots inside names, a leading dot, non-ASCII
  // text, and names that only resemble device names, such as CONSOLE, COM10 and LPT.
  for (const char* good : {"readme.txt", "models\\gta3.img", "data/maps/la.ipl", "Torlane\\", "a b\\c.d.e",
                           "..a\\b..c", ".hidden", "CONSOLE.txt", "COM10", "LPT", "Модели\\файл.txt"}) {
    SCOPED_TRACE(good);
    EXPECT_TRUE(check_relative_path(good));
  }
}

TEST(CheckRelativePath, refuses_paths_that_could_leave_the_folder_or_name_a_device) {
  // Refused: empty input, rooted, drive, UNC and device prefixes, any colon, "." and ".."
  // components, empty components from doubled separators, and reserved device names in any
  // component with or without an extension. Also refused are control characters, components ending
  // in a dot or a space, and wildcard or redirection characters.
  const char* bad[] = {
      "",              "\\windows\\win.ini", "/etc/passwd",    "C:\\x.txt",      "C:x.txt",      "c:",
      "\\\\server\\share\\x", "\\\\?\\C:\\x", "\\\\.\\COM1", "//server/x",     "a:b",          "file.txt:stream",
      "..",            "..\\x",            "a\\..\\..\\x",   "a/../x",         ".",            ".\\x",
      "a\\.\\b",       "a\\\\b",           "a//b",           "a\\\\",          "\\",           "CON",
      "con.txt",       "Nul",              "aux.tar.gz",     "COM1",           "lpt9.log",     "PRN .txt",
      "models\\CON\\x", "a\x01.txt",       "tab\there",      "del\x7f",        "name.",        "name ",
      "dir.\\x",       "dir \\x",          "a*b",            "a?b",            "a<b",          "a|b",
      "a\"b",          "a>b",
  };
  for (const char* path : bad) {
    SCOPED_TRACE(path);
    base::Status checked = check_relative_path(path);
    EXPECT_EQ(checked.code(), base::error::kInvalidName);
    // The error is read only on failure. Its message must quote the offending path.
    if (!checked) {
      EXPECT_NE(checked.error().message.find(path), std::string::npos);
    }
  }
}

class JoinInside : public ::testing::Test {
 protected:
  void SetUp() override {
    // The trailing backslash lets tests append relative names directly to game_.
    game_ = base_.join("Game\\");
    ASSERT_TRUE(write_file(files_, base_.join("Game\\models\\gta3.img"), "inside"));
    ASSERT_TRUE(write_file(files_, outside_.join("secret.txt"), "outside"));
  }

  // The native file system is used, so that symbolic links made by create_link are seen.
  FileSystem& files_ = native_file_system();
  TempFolder base_;
  TempFolder outside_;
  std::string game_;
};

TEST_F(JoinInside, joins_a_path_that_stays_inside) {
  auto joined = join_inside(files_, game_, "models/gta3.img");
  ASSERT_TRUE(joined) << joined.error().message;
  // Forward slashes in the relative part come back as backslashes, appended to game_.
  EXPECT_EQ(*joined, game_ + "models\\gta3.img");
  // Missing components and a different case of an existing folder are both accepted.
  EXPECT_TRUE(join_inside(files_, game_, "new folder\\new file.txt"));
  EXPECT_TRUE(join_inside(files_, game_, "MODELS\\New.txt"));
}

TEST_F(JoinInside, refuses_a_bad_relative_path) {
  // The relative path is checked before any joining, so ".." and a drive prefix fail with
  // kInvalidName.
  EXPECT_EQ(join_inside(files_, game_, "..\\secret.txt").code(), base::error::kInvalidName);
  EXPECT_EQ(join_inside(files_, game_, "C:\\secret.txt").code(), base::error::kInvalidName);
}

TEST_F(JoinInside, refuses_links_that_point_outside) {
  // Creates links that leave Game: absolute ones to the outside folder, to a file in it and to a
  // missing file there, a relative one from models climbing two levels to base_, and a self-loop.
  ASSERT_TRUE(create_link(game_ + "out", outside_.native()));
  ASSERT_TRUE(create_link(game_ + "file_out.txt", outside_.native() + "/secret.txt"));
  ASSERT_TRUE(create_link(game_ + "dangling.txt", outside_.native() + "/not yet.txt"));
  ASSERT_TRUE(create_link(game_ + "models\\up", "../.."));
  ASSERT_TRUE(create_link(game_ + "loop", "loop"));
  // Link names are matched regardless of case, and a missing tail below a link or a dangling
  // target is still judged by where the link points.
  for (const char* relative : {"out\\secret.txt", "OUT\\secret.txt", "out\\new\\file.txt", "file_out.txt",
                               "dangling.txt", "models\\up\\x.txt", "Models\\UP\\x.txt"}) {
    SCOPED_TRACE(relative);
    EXPECT_EQ(join_inside(files_, game_, relative).code(), base::error::kInvalidName);
  }
  // A link pointing to itself cannot be resolved, and gives kCantResolveFilename rather than
  // kInvalidName.
  EXPECT_EQ(join_inside(files_, game_, "loop\\x").code(), error::kCantResolveFilename);
}

TEST_F(JoinInside, accepts_links_that_stay_inside) {
  // Relative links whose targets stay under Game, one to a folder and one to a file.
  ASSERT_TRUE(create_link(game_ + "alias", "models"));
  ASSERT_TRUE(create_link(game_ + "models\\back", "../models/gta3.img"));
  EXPECT_TRUE(join_inside(files_, game_, "alias\\gta3.img"));
  EXPECT_TRUE(join_inside(files_, game_, "models\\back"));
  // The link climbs out to base_, but the path re-enters through GAME. Only the final location
  // counts, so this path is accepted.
  ASSERT_TRUE(create_link(game_ + "models\\up", "../.."));
  EXPECT_TRUE(join_inside(files_, game_, "models\\up\\GAME\\models\\new.txt"));
}

// Drive C: points to a folder that does not exist, so no name below it is matched on disk.
class PathMapping : public ::testing::Test {
 protected:
  // The folder does not exist, so case matching finds nothing below drive C and keeps names as
  // written.
  static constexpr char kDriveC[] = "/nonexistent-varnel-drive";

  // Set with a lower-case letter and a trailing slash, cleared with an upper-case letter and an
  // empty folder. Drive letters therefore ignore case, and an empty folder removes the mapping.
  void SetUp() override { ASSERT_TRUE(set_drive_folder('c', std::string(kDriveC) + "/")); }
  void TearDown() override { EXPECT_TRUE(set_drive_folder('C', "")); }
};

TEST_F(PathMapping, windows_paths_become_native_paths) {
  struct Case {
    const char* windows;
    const char* native;
  };
  // Z maps to the native root. "." and ".." are resolved, and ".." cannot climb above a drive's
  // root. Doubled separators collapse, and trailing dots and spaces are dropped from each
  // component. Native and rooted paths pass through, and "\\?\" is stripped. Unmapped drives, UNC,
  // device and non-letter prefixes give an empty string.
  const Case cases[] = {
      {"Z:\\NoSuchVarnel\\Dir", "/NoSuchVarnel/Dir"},
      {"z:/NoSuchVarnel/Dir/", "/NoSuchVarnel/Dir/"},
      {"Z:\\", "/"},
      {"Z:", "/"},
      {"Z:\\..\\NoSuchVarnel\\.\\a\\..\\b", "/NoSuchVarnel/b"},
      {"Z:\\NoSuchVarnel\\\\double", "/NoSuchVarnel/double"},
      {"Z:\\NoSuchVarnel\\file.txt. ", "/NoSuchVarnel/file.txt"},
      {"Z:\\NoSuchVarnel\\dir.\\x", "/NoSuchVarnel/dir/x"},
      {"/NoSuchVarnel/native", "/NoSuchVarnel/native"},
      {"\\NoSuchVarnel\\rooted", "/NoSuchVarnel/rooted"},
      {"\\\\?\\Z:\\NoSuchVarnel", "/NoSuchVarnel"},
      {"C:\\Games\\SA\\gta_sa.exe", "/nonexistent-varnel-drive/Games/SA/gta_sa.exe"},
      {"c:/Games/..\\..\\x", "/nonexistent-varnel-drive/x"},
      {"C:\\", "/nonexistent-varnel-drive"},
      {"Q:\\unmapped", ""},
      {"\\\\server\\share\\x", ""},
      {"\\\\.\\COM1", ""},
      {"\\\\?\\UNC\\server\\share", ""},
      {"1:\\not a drive", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.windows);
    EXPECT_EQ(native_path_from_windows(c.windows), c.native);
  }
}

TEST_F(PathMapping, native_paths_become_windows_paths) {
  struct Case {
    const char* native;
    const char* windows;
  };
  // Mapping back normalizes the path and keeps a trailing separator. Drive folders match only
  // whole components: "/nonexistent-varnel-drive-2" is not under drive C and stays on Z.
  const Case cases[] = {
      {"/home/u/sa", "Z:\\home\\u\\sa"},
      {"/home/u/sa/", "Z:\\home\\u\\sa\\"},
      {"/", "Z:\\"},
      {"/home//u/./x/../sa", "Z:\\home\\u\\sa"},
      {"/nonexistent-varnel-drive/Games/SA", "C:\\Games\\SA"},
      {"/nonexistent-varnel-drive", "C:\\"},
      {"/nonexistent-varnel-drive-2/Games", "Z:\\nonexistent-varnel-drive-2\\Games"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.native);
    EXPECT_EQ(windows_path_from_native(c.native), c.windows);
  }
}

TEST_F(PathMapping, relative_paths_start_at_the_working_folder) {
  // "." maps to the current working folder as an absolute native path.
  std::string working = native_path_from_windows(".");
  ASSERT_TRUE(working.starts_with("/"));
  // When the working folder is "/", nothing is put before "/NoSuchVarnel", which avoids a double
  // slash.
  EXPECT_EQ(native_path_from_windows("NoSuchVarnel\\x"), (working == "/" ? "" : working) + "/NoSuchVarnel/x");
  EXPECT_EQ(windows_path_from_native("NoSuchVarnel/x"), windows_path_from_native(working + "/NoSuchVarnel/x"));
}

TEST_F(PathMapping, deepest_drive_folder_wins) {
  // D lies inside C's folder, so the deeper folder wins when mapping back. Clearing D makes "D:"
  // unmapped again.
  ASSERT_TRUE(set_drive_folder('D', std::string(kDriveC) + "/Games"));
  EXPECT_EQ(windows_path_from_native(std::string(kDriveC) + "/Games/SA"), "D:\\SA");
  EXPECT_EQ(native_path_from_windows("D:\\SA"), std::string(kDriveC) + "/Games/SA");
  EXPECT_TRUE(set_drive_folder('D', ""));
  EXPECT_EQ(native_path_from_windows("D:\\SA"), "");
}

TEST_F(PathMapping, drive_setter_refuses_the_root_drive_and_relative_folders) {
  // Z is reserved for the root, and relative folders and non-letter drives are refused with
  // kInvalidParameter.
  EXPECT_EQ(set_drive_folder('Z', "/x").code(), base::error::kInvalidParameter);
  EXPECT_EQ(set_drive_folder('D', "relative/x").code(), base::error::kInvalidParameter);
  EXPECT_EQ(set_drive_folder('1', "/x").code(), base::error::kInvalidParameter);
}

TEST_F(PathMapping, drive_folders_come_from_the_environment) {
  // Drive folders come from variables named VARNEL_DRIVE_ plus the letter. The relative value for
  // F is ignored.
  ASSERT_EQ(::setenv("VARNEL_DRIVE_E", "/nonexistent-varnel-e/", 1), 0);
  ASSERT_EQ(::setenv("VARNEL_DRIVE_F", "relative", 1), 0);
  posix::reload_drive_folders();
  EXPECT_EQ(native_path_from_windows("e:\\x"), "/nonexistent-varnel-e/x");
  EXPECT_EQ(native_path_from_windows("F:\\x"), "");
  // Reloading replaces the drive C set in SetUp, so C is unmapped while only E is in the
  // environment.
  EXPECT_EQ(native_path_from_windows("C:\\x"), "");
  ::unsetenv("VARNEL_DRIVE_E");
  ::unsetenv("VARNEL_DRIVE_F");
  posix::reload_drive_folders();
  // Reloading with the variables unset drops E again.
  EXPECT_EQ(native_path_from_windows("E:\\x"), "");
}

TEST(CaseMatching, existing_components_take_their_spelling_on_disk) {
  TempFolder temp;
  FileSystem& files = native_file_system();
  ASSERT_TRUE(write_file(files, temp.join("Models\\GTA3.img"), "x"));
  // Existing components take their spelling on disk. Missing ones, even below a file, are kept as
  // asked.
  EXPECT_EQ(native_path_from_windows(temp.join("MODELS\\gta3.IMG")), temp.native() + "/Models/GTA3.img");
  EXPECT_EQ(native_path_from_windows(temp.join("models\\New Dir\\File.TXT")), temp.native() + "/Models/New Dir/File.TXT");
  EXPECT_EQ(native_path_from_windows(temp.join("models\\gta3.img\\below")), temp.native() + "/Models/GTA3.img/below");
  // temp.path() is the Windows form of the native folder with a trailing backslash.
  EXPECT_EQ(windows_path_from_native(temp.native()) + "\\", temp.path());
}

TEST(CaseMatching, several_spellings_on_disk_pick_the_first_in_byte_order) {
  TempFolder temp;
  FileSystem& files = native_file_system();
  // Only links can be made under a second spelling: writes go to the file already there.
  ASSERT_TRUE(write_file(files, temp.join("readme.txt"), "file"));
  // The link targets "a" and "b" need not exist. Each link only adds another spelling of the name
  // in the folder.
  ASSERT_TRUE(create_link(temp.join("README.TXT"), "a"));
  ASSERT_TRUE(create_link(temp.join("ReadMe.txt"), "b"));
  // "readme.TXT" matches all three names, and "README.TXT" is first in byte order because
  // upper-case letters sort before lower-case ones.
  EXPECT_EQ(native_path_from_windows(temp.join("readme.TXT")), temp.native() + "/README.TXT");
  // An exact spelling wins over byte order: "README.TXT" sorts before "ReadMe.txt", yet
  // "ReadMe.txt" maps to itself.
  EXPECT_EQ(native_path_from_windows(temp.join("ReadMe.txt")), temp.native() + "/ReadMe.txt");
}

// A folder listed once to match a name must answer later questions as a fresh listing
// would, whoever changed the folder meanwhile: this process or something else.
struct ListedFolderCase {
  const char* name;
  std::vector<const char*> files_before;  // native, relative to the test folder
  // This path is asked for before the change, which makes the folders on its way be listed.
  const char* first_asked;                // lists the folders on its way
  std::function<void(FileSystem& files, const TempFolder& temp)> change;
  const char* asked;
  const char* maps_to;  // native, relative to the test folder
  bool exists;
};

// Creates parent folders and an empty file with native calls, so the FileSystem is not told of the
// change.
void touch(const TempFolder& temp, const std::string& relative) {
  std::filesystem::path path = temp.native() + "/" + relative;
  std::filesystem::create_directories(path.parent_path());
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0) << path;
  ::close(fd);
}

void move_natively(const TempFolder& temp, const std::string& from, const std::string& to) {
  ASSERT_EQ(::rename((temp.native() + "/" + from).c_str(), (temp.native() + "/" + to).c_str()), 0) << from;
}

// remove_all must remove at least one entry, so a path that matches nothing fails the test.
void remove_natively(const TempFolder& temp, const std::string& relative) {
  ASSERT_GT(std::filesystem::remove_all(temp.native() + "/" + relative), 0u) << relative;
}

TEST(CaseMatching, listed_folders_follow_every_change) {
  // A name with no match keeps the asked spelling, as with "data/MODEL.DFF" after removal. When
  // the parent is moved away, the earlier "game/data" listing must not answer for the new folder.
  const std::vector<ListedFolderCase> cases = {
      {"created behind its back", {"data/other.txt"}, "DATA\\MODEL.DFF",
       [](FileSystem&, const TempFolder& t) { touch(t, "data/Model.dff"); }, "DATA\\MODEL.DFF", "data/Model.dff", true},
      {"created by our call", {"data/other.txt"}, "DATA\\MODEL.DFF",
       [](FileSystem& f, const TempFolder& t) { ASSERT_TRUE(write_file(f, t.join("data\\Model.dff"), "x")); },
       "Data\\model.DFF", "data/Model.dff", true},
      {"removed behind its back", {"data/Model.dff"}, "DATA\\MODEL.DFF",
       [](FileSystem&, const TempFolder& t) { remove_natively(t, "data/Model.dff"); }, "DATA\\MODEL.DFF",
       "data/MODEL.DFF", false},
      {"removed by our call", {"data/Model.dff"}, "DATA\\MODEL.DFF",
       [](FileSystem& f, const TempFolder& t) { ASSERT_TRUE(f.delete_file(t.join("DATA\\model.dff"))); },
       "DATA\\MODEL.DFF", "data/MODEL.DFF", false},
      {"renamed behind its back, new name", {"data/Model.dff"}, "DATA\\MODEL.DFF",
       [](FileSystem&, const TempFolder& t) { move_natively(t, "data/Model.dff", "data/Other.dff"); },
       "DATA\\OTHER.DFF", "data/Other.dff", true},
      {"renamed behind its back, old name", {"data/Model.dff"}, "DATA\\MODEL.DFF",
       [](FileSystem&, const TempFolder& t) { move_natively(t, "data/Model.dff", "data/Other.dff"); },
       "DATA\\MODEL.DFF", "data/MODEL.DFF", false},
      {"renamed by our call", {"data/Model.dff"}, "DATA\\MODEL.DFF",
       [](FileSystem& f, const TempFolder& t) {
         ASSERT_TRUE(f.rename(t.join("DATA\\MODEL.DFF"), t.join("data\\Other.dff")));
       },
       "DATA\\OTHER.DFF", "data/Other.dff", true},
      {"a spelling that sorts first appears", {"data/model.dff"}, "DATA\\MODEL.DFF",
       [](FileSystem&, const TempFolder& t) { touch(t, "data/Model.dff"); }, "DATA\\MODEL.DFF", "data/Model.dff",
       true},
      {"folder removed and made again", {"data/a.txt"}, "DATA\\A.TXT",
       [](FileSystem&, const TempFolder& t) {
         remove_natively(t, "data");
         touch(t, "data/b.txt");
       },
       "DATA\\A.TXT", "data/A.TXT", false},
      {"folder made again in another spelling", {"data/a.txt"}, "DATA\\A.TXT",
       [](FileSystem&, const TempFolder& t) {
         remove_natively(t, "data");
         touch(t, "Data/B.txt");
       },
       "DATA\\b.TXT", "Data/B.txt", true},
      {"folder replaced through its moved parent", {"game/data/a.txt"}, "GAME\\DATA\\A.TXT",
       [](FileSystem&, const TempFolder& t) {
         move_natively(t, "game", "old");
         touch(t, "game/data/B.txt");
       },
       "GAME\\DATA\\b.txt", "game/data/B.txt", true},
      {"folder removed by our calls and made again by them", {"data/a.txt"}, "DATA\\A.TXT",
       [](FileSystem& f, const TempFolder& t) {
         ASSERT_TRUE(f.delete_file(t.join("data\\a.txt")));
         ASSERT_TRUE(f.remove_folder(t.join("DATA")));
         ASSERT_TRUE(write_file(f, t.join("Data\\Model.dff"), "x"));
       },
       "DATA\\MODEL.dff", "Data/Model.dff", true},
  };
  for (const ListedFolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempFolder temp;
    FileSystem& files = native_file_system();
    for (const char* file : c.files_before) touch(temp, file);
    (void)files.file_exists(temp.join(c.first_asked));
    c.change(files, temp);
    // The mapping and the existence check must both match a fresh listing taken after the change.
    EXPECT_EQ(native_path_from_windows(temp.join(c.asked)), temp.native() + "/" + c.maps_to);
    EXPECT_EQ(files.file_exists(temp.join(c.asked)), c.exists);
  }
}

// Links met on the way are followed wherever they lead; what does not exist is appended
// as asked.
TEST(CaseMatching, resolve_follows_links_and_keeps_the_missing_rest) {
  struct Case {
    const char* name;
    const char* asked;
    const char* resolves_to;  // native, relative to the test folder with its links resolved
  };
  // game leads to real. up in real/inner climbs to the test folder, so "real" follows it. chain
  // leads to game and then to real. A dangling link keeps its target with the rest appended, and a
  // missing tail below a file is kept as asked.
  const Case cases[] = {
      {"a link to a folder", "GAME\\New\\x.txt", "real/New/x.txt"},
      {"a link that climbs", "real\\inner\\UP\\real", "real"},
      {"a chain of links", "chain\\x.txt", "real/x.txt"},
      {"a dangling link", "gone\\x.txt", "nowhere/x.txt"},
      {"a missing rest below a file", "REAL\\FILE.TXT\\below", "real/file.txt/below"},
      {"nothing but existing folders", "real\\INNER", "real/inner"},
  };
  TempFolder temp;
  ASSERT_TRUE(write_file(native_file_system(), temp.join("real\\file.txt"), "x"));
  ASSERT_TRUE(native_file_system().create_folders(temp.join("real\\inner")));
  ASSERT_TRUE(create_link(temp.join("game"), "real"));
  ASSERT_TRUE(create_link(temp.join("real\\inner\\up"), "../.."));
  ASSERT_TRUE(create_link(temp.join("chain"), "game"));
  ASSERT_TRUE(create_link(temp.join("gone"), "nowhere"));
  char canonical[PATH_MAX];
  // resolve follows every link, including any in the temporary folder's own path, so the expected
  // value is built from the canonical form of that folder.
  ASSERT_NE(::realpath(temp.native().c_str(), canonical), nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto resolved = native_file_system().resolve(temp.join(c.asked));
    ASSERT_TRUE(resolved);
    EXPECT_EQ(*resolved, windows_path_from_native(std::string(canonical) + "/" + c.resolves_to));
  }
}

}  // namespace
}  // namespace varnel::platform
