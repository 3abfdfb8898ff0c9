// Installers for the archives of Vice City and GTA IV, built by varnel-pack from manifests
// that name the game, installed and uninstalled without a window against a throwaway game
// folder. Archives are compared entry by entry (names and data), every other file by hash.
#include <gtest/gtest.h>

#include "actions/archives/img_entry.h"
#include "actions/game_archive_files.h"
#include "app/installer.h"
#include "app/unattended.h"
#include "end_to_end_fixture.h"

namespace varnel::app {
namespace {

using actions::testing::describe_game_folder;
using actions::testing::read_archive_entries;
using actions::testing::StoredEntry;
using end_to_end::program_path;
using end_to_end::quoted;
using end_to_end::write_files;
using platform::testing::describe_changes;
using platform::testing::read_file;
using platform::testing::write_file;

// Pads `data` with zero bytes up to a whole number of archives::kSectorSize units, which is how
// the image archives store an entry and so how read_archive_entries returns it. For example, "new"
// becomes one whole sector: its 3 bytes followed by zeros up to kSectorSize.
std::string sectors(std::string data) {
  data.resize(archives::round_up_units(data.size(), archives::kSectorSize) * archives::kSectorSize, '\0');
  return data;
}

// Vice City (id_game 3). N1 replaces a loose file. N3 overwrites wheel.dff in gta3.img and adds
// new.txd. N4, tied to the "vc" variant, deletes old.dff. The first test expects exactly this from
// an untouched keep.col.
constexpr std::string_view kViceCityManifest = R"(
[[presentation]]
id = "V1"
mod_name = "Vice Wheels"
type_mod = 1
id_mod = 7
id_game = 3

[[install]]
id = "N1"
files = [ { path = "data\\wheels.dat", source = "wheels.dat" } ]

[[install]]
id = "N3"
entries = [ { archive = "models\\gta3.img", name = "wheel.dff", source = "wheel.dff" },
            { archive = "models\\gta3.img", name = "new.txd", source = "new.txd" } ]

[[install]]
id = "N4"
variant = "vc"
entries = [ { archive = "models\\gta3.img", name = "old.dff" } ]
)";

constexpr std::string_view kGta4Manifest = R"(
[[presentation]]
id = "V1"
mod_name = "Liberty Wheels"
type_mod = 1
id_mod = 8
id_game = 5

[[install]]
id = "N1"
files = [ { path = "common\\data\\wheels.dat", source = "wheels.dat" } ]

[[install]]
id = "N3"
entries = [ { archive = "pc\\models\\cdimages\\vehicles.img", name = "wheel.wdr", source = "wheel.dff" },
            { archive = "pc\\models\\cdimages\\vehicles.img", name = "new.wtd", source = "new.txd" },
            { archive = "pc\\audio\\sfx.rpf", name = "horn.dat", source = "wheel.dff" },
            { archive = "pc\\audio\\sfx.rpf", name = "extra.wdr", source = "new.txd" } ]
)";

class GameArchives : public end_to_end::ProgramTest {
 protected:
  // Neither game program is San Andreas's, so both manifests' installers accept this one game
  // folder. The three archives hold entries that the mods replace or delete next to "keep"
  // entries, which must come through unchanged.
  void SetUp() override {
    // One folder serves both games' installers: it holds both programs (and not San Andreas's).
    ASSERT_TRUE(write_files(files_, folder_,
                            {{"game\\gta-vc.exe", "exe"}, {"game\\GTAIV.exe", "exe"},
                             {"game\\data\\wheels.dat", "old wheels"}, {"game\\common\\data\\wheels.dat", "old wheels"},
                             {"mod\\wheels.dat", "new wheels"}, {"mod\\wheel.dff", "a new wheel model"},
                             {"mod\\new.txd", "new"}}));
    actions::testing::write_vc_archive(files_, folder_.join("game\\models\\gta3.img"),
                                       {{"wheel.dff", std::string(3000, 'w')}, {"old.dff", "old"}, {"keep.col", "keep"}});
    actions::testing::write_iv_img(files_, folder_.join("game\\pc\\models\\cdimages\\vehicles.img"),
                                   {{"wheel.wdr", std::string(5000, 'w')}, {"keep.wtd", "keep"}}, true);
    actions::testing::write_rpf(files_, folder_.join("game\\pc\\audio\\sfx.rpf"), 3,
                                {{"horn.dat", std::string(100, 'h')}, {"keep.dat", "keep"}}, true);
  }
  // The uninstaller() below expects "Uninstall Mod.exe". That is this installer's file name, not
  // the manifest's mod_name.
  std::string build(std::string_view manifest) { return pack(manifest, "Mod.exe"); }
  int install(const std::string& installer, const std::string& environment = "") {
    // `environment` is put before the program on the shell line, so it can set or blank the
    // archive key for this run only.
    return run(installer, "--unattended --game-path '" + native("game") + "'", environment);
  }
  std::string key_setting() const {
    // A VAR=hex assignment for run(). The GTA IV installer and its uninstaller both need it to
    // open the archives.
    return std::string(kArchiveKeyVariable) + "=" + actions::testing::test_archive_key_hex();
  }
  // Compares archives by their entries rather than by whole-file hash, so differences in padding
  // or layout between equal contents do not count.
  platform::testing::FolderHash game() { return describe_game_folder(files_, folder_.join("game")); }
  std::vector<StoredEntry> entries(std::string_view relative) {
    return read_archive_entries(files_, folder_.join("game\\" + std::string(relative)));
  }
  std::string uninstaller() const { return uninstaller_of("Mod"); }
};

TEST_F(GameArchives, vice_city_install_then_uninstall_gives_every_entry_back) {
  const auto before = game();
  ASSERT_EQ(install(build(kViceCityManifest)), kExitSuccess) << err_;
  EXPECT_EQ(*read_file(files_, folder_.join("game\\data\\wheels.dat")), "new wheels");
  // old.dff is gone (N4), wheel.dff keeps its place with the new data, and new.txd follows the
  // kept entry. Each entry is padded to whole sectors.
  EXPECT_EQ(entries("models\\gta3.img"),
            (std::vector<StoredEntry>{{"wheel.dff", sectors("a new wheel model")},
                                      {"keep.col", sectors("keep")},
                                      {"new.txd", sectors("new")}}));
  // The uninstaller gets no --game-path, unlike the installer.
  ASSERT_EQ(run(uninstaller(), "--unattended"), kExitSuccess) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(GameArchives, gta4_install_deciphers_with_the_key_and_uninstall_gives_every_entry_back) {
  const auto before = game();
  ASSERT_EQ(install(build(kGta4Manifest), key_setting()), kExitSuccess) << err_;
  EXPECT_EQ(*read_file(files_, folder_.join("game\\common\\data\\wheels.dat")), "new wheels");
  const std::vector<StoredEntry> img = entries("pc\\models\\cdimages\\vehicles.img");
  EXPECT_EQ(img, (std::vector<StoredEntry>{{"wheel.wdr", sectors("a new wheel model")},
                                           {"keep.wtd", sectors("keep")},
                                           {"new.wtd", sectors("new")}}));
  const std::vector<StoredEntry> rpf = entries("pc\\audio\\sfx.rpf");
  ASSERT_EQ(rpf.size(), 4u);
  // The first row is the directory record as read_archive_entries describes it. Only its text is
  // checked here.
  EXPECT_EQ(rpf[0].name, "<dir> 1518810369 children=3");
  // Entry data read back from the rpf archive is compared unpadded, unlike the img entries above.
  EXPECT_EQ(rpf[1].data, "a new wheel model");
  EXPECT_EQ(rpf[2].data, "keep");
  EXPECT_EQ(rpf[3].data, "new");
  ASSERT_EQ(run(uninstaller(), "--unattended", key_setting()), kExitSuccess) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(GameArchives, gta4_install_without_the_key_is_rolled_back) {
  const auto before = game();
  // With the key variable set to no value, the install must fail, undo every step, and say why on
  // its error output.
  EXPECT_EQ(install(build(kGta4Manifest), std::string(kArchiveKeyVariable) + "="), kExitRolledBack) << err_;
  EXPECT_NE(err_.find("The game archive cannot be decrypted or opened!"), std::string::npos) << err_;
  EXPECT_EQ(describe_changes(before, game()), "");
}

TEST_F(GameArchives, a_manifest_mixing_games_is_refused) {
  std::string manifest(kViceCityManifest);
  // 14 is the length of `variant = "vc"`. An "iv" variant in a Vice City manifest mixes two games,
  // so varnel-pack must exit non-zero and leave no Mod.exe behind. Its error output is discarded.
  manifest.replace(manifest.find("variant = \"vc\""), 14, "variant = \"iv\"");
  EXPECT_TRUE(write_file(files_, folder_.join("mod\\manifest.toml"), manifest));
  EXPECT_NE(std::system((quoted(program_path("varnel-pack")) + " build " + quoted(native("mod/manifest.toml")) + " -o " +
                         quoted(native("Mod.exe")) + " 2>/dev/null")
                            .c_str()),
            0);
  EXPECT_FALSE(files_.file_exists(folder_.join("Mod.exe")));
}

}  // namespace
}  // namespace varnel::app
