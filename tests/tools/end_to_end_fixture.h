#pragma once
// What the end-to-end tests share: the programs of this build, installers built from a
// manifest (in-process or by varnel-pack), programs run with their error output kept, and
// the throwaway game folder compared by hashes. Header only, so that each test binary takes
// just what it uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <sstream>
#include <system_error>
#include <utility>

#include "app/unattended.h"
#include "platform/files.h"
#include "platform/testing/folder_hash.h"
#include "platform/testing/test_files.h"
#include "tools/pack/manifest.h"
#include "tools/pack/package_writer.h"
#include "tools/pack/record_kinds.h"

namespace varnel::end_to_end {

// A mod that copies two files ("carcols.dat" and "readme.txt" from the mod folder) and
// deletes one, as the end-to-end tests of both systems install it.
inline constexpr std::string_view kCarcolsManifest = R"(
[[presentation]]
id = "V1"
mod_name = "New Carcols"
description = "Fresh colours."
type_mod = 53
id_mod = 15067
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "data\\new\\readme.txt", source = "readme.txt" } ]

[[install]]
id = "N2"
entries = [ { path = "data\\carcols.bak" } ]
)";

// A mod whose second file goes to "data\locked.dat", which the tests hold open without
// sharing, so that the install fails at its second step and rolls back.
inline constexpr std::string_view kLockedTargetManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Broken"
type_mod = 1
id_mod = 2
id_game = 2

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "data\\locked.dat", source = "readme.txt" } ]
)";

// A program of this build: in VARNEL_BIN, else in build/bin.
inline std::string program_path(std::string_view name) {
  const char* folder = std::getenv("VARNEL_BIN");
  return (std::filesystem::path(folder != nullptr ? folder : "build/bin") / std::string(name)).string();
}

// A word for the shell.
inline std::string quoted(const std::string& text) { return "'" + text + "'"; }

// Writes each text to its path below `folder`.
inline ::testing::AssertionResult write_files(
    platform::FileSystem& files, const platform::testing::TempFolder& folder,
    std::initializer_list<std::pair<std::string_view, std::string_view>> texts) {
  for (const auto& [relative, text] : texts) {
    if (auto s = platform::testing::write_file(files, folder.join(relative), text); !s) {
      return ::testing::AssertionFailure() << relative << ": " << s.error().message;
    }
  }
  return ::testing::AssertionSuccess();
}

// Builds the installer `out` in-process from the manifest file at `manifest` and the
// program `stub`, with the real record kinds.
inline ::testing::AssertionResult build_from_manifest(platform::FileSystem& files, const std::string& manifest,
                                                      const std::string& stub, const std::string& out) {
  auto loaded = pack::load_manifest(manifest, files);
  if (!loaded) return ::testing::AssertionFailure() << loaded.error().message;
  if (auto built = pack::build_installer(*loaded, pack::record_kinds(), stub, out, files); !built) {
    return ::testing::AssertionFailure() << built.error().message;
  }
  return ::testing::AssertionSuccess();
}

// Runs the installer or uninstaller `program` (core form) unattended on the game folder
// `game` (native) through `files`, in this process; its log is left in `log`.
inline int run_unattended_on(const std::string& program, const std::string& game, platform::FileSystem& files,
                             std::string& log) {
  app::CommandLine command;
  command.unattended = true;
  command.game_path = game;
  std::ostringstream lines;
  const int code = app::run_unattended(program, command, lines, files);
  log = lines.str();
  return code;
}

// A fresh folder holding "mod" (the manifest and its sources) and "game".
class ProgramTest : public ::testing::Test {
 protected:
  std::string native(std::string_view relative) const { return folder_.native() + "/" + std::string(relative); }
  // Writes "mod\manifest.toml" and builds it with varnel-pack into the program `name` in
  // the folder; returns its native path.
  std::string pack(std::string_view manifest, std::string_view name) {
    EXPECT_TRUE(platform::testing::write_file(files_, folder_.join("mod\\manifest.toml"), manifest));
    const std::string out = native(name);
    EXPECT_EQ(std::system((quoted(program_path("varnel-pack")) + " build " + quoted(native("mod/manifest.toml")) +
                           " -o " + quoted(out))
                              .c_str()),
              0);
    std::error_code missing;  // a failed build is reported above
    std::filesystem::permissions(out, std::filesystem::perms::owner_all, missing);
    return out;
  }
  // Runs `program` and returns its exit code; its error output is left in err_.
  // `environment`: assignments put before the program on the command line.
  int run(const std::string& program, const std::string& arguments, const std::string& environment = "") {
    std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    const int status = std::system(
        (environment + " " + quoted(program) + " " + arguments + " 2>" + quoted(native("stderr.txt"))).c_str());
    err_ = *platform::testing::read_file(files_, folder_.join("stderr.txt"));
    return (status >> 8) & 0xFF;  // the exit code in the wait status
  }
  platform::testing::FolderHash game() { return *platform::testing::hash_folder(files_, folder_.join("game")); }
  // The uninstall package an install of the mod named `mod_name` leaves.
  std::string uninstaller_of(std::string_view mod_name) const {
    return native("game/Torlane/Uninstall " + std::string(mod_name) + ".exe");
  }

  platform::FileSystem& files_ = platform::native_file_system();
  platform::testing::TempFolder folder_;
  std::string err_;
};

}  // namespace varnel::end_to_end
