// The Vice City archive actions ("N3" and "N4" on IMG version 1) through the run cycle:
// adding, replacing and removing entries with exact names, their undo records and the
// uninstall that gives every original entry back, the directory replaced through a new
// file, and the manual install's readme.
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/archives/img_v1.h"
#include "actions/gta_archive_vc_iv.h"
#include "actions/gta_install_vc.h"
#include "gta_games_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using testing::StoredEntry;
using testing::copy_record;
using testing::delete_sa_record;
using testing::GtaRunOptions;
using testing::install_sa_record;
using testing::padded;

using ViceCityArchive = testing::GameArchiveRun;

// Options with reinstall set, used by the placement test that installs into a fresh archive in
// each case.
GtaRunOptions reinstall() {
  GtaRunOptions options;
  options.run.reinstall = true;
  return options;
}

// Options with automatic off, which take the manual path: the entries are unpacked and the archive
// is left as it was.
GtaRunOptions manual() {
  GtaRunOptions options;
  options.run.automatic = false;
  return options;
}

constexpr GtaArchiveGame kGame = GtaArchiveGame::kViceCity;
constexpr std::string_view kArchive = "models\\gta3.img";
// Here an archive keeps data and directory in two files: kArchive is the data and kDirectory the
// directory beside it, which the tests read and compare.
constexpr std::string_view kDirectory = "models\\gta3.dir";

// Names compare exactly here, so BMYRI.DFF is added beside bmyri.dff instead of replacing it. The
// replaced a.dff and b.txd each get an N3, and each of the two adds gets its own N4. The 5000-byte
// b.txd shrinks to "short b", and the uninstall brings back all three originals in order.
TEST_F(ViceCityArchive, AddsAndReplacesWithExactNamesAndUninstallGivesEveryEntryBack) {
  put_vc_archive(kArchive, {{"a.dff", "old a"}, {"b.txd", std::string(5000, 'b')}, {"bmyri.dff", "old bmyri"}});
  const auto before = contents();
  const std::string bigger(5000, 'n');
  auto run = run_install(kGame, {install_sa_record({{"models\\gta3.img", "a.dff", bigger},
                                                    {"models\\gta3.img", "b.txd", "short b"},
                                                    {"Models\\GTA3.IMG", "BMYRI.DFF", "new BMYRI"},
                                                    {"models\\gta3.img", "c.dff", "c"}})});
  EXPECT_FALSE(run->manager().rollback_started);
  EXPECT_EQ(archive_entries(kArchive), (std::vector<StoredEntry>{{"a.dff", padded(bigger)},
                                                                 {"b.txd", padded("short b")},
                                                                 {"bmyri.dff", padded("old bmyri")},
                                                                 {"BMYRI.DFF", padded("new BMYRI")},
                                                                 {"c.dff", padded("c")}}));
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N3", "N4", "N4"}));
  auto uninstall = run_uninstall(kGame);
  EXPECT_FALSE(uninstall->manager().rollback_started);
  EXPECT_EQ(archive_entries(kArchive), (std::vector<StoredEntry>{{"a.dff", padded("old a")},
                                                                 {"b.txd", padded(std::string(5000, 'b'))},
                                                                 {"bmyri.dff", padded("old bmyri")}}));
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// Old and new sizes of x.dff, and whether its data is expected to leave offset 0.
struct PlaceCase {
  size_t old_size;
  size_t new_size;
  bool moves;
};

TEST_F(ViceCityArchive, ReplacementKeepsItsOffsetUnlessItNeedsMoreSectors) {
  // Counting in 2048-byte sectors: 1 to 1 and 2 to 1 stay in place. 1 to 2 (2049 bytes) and 1 to 3
  // (5000 bytes) need more sectors and move.
  const std::vector<PlaceCase> cases = {{2048, 2048, false}, {4096, 100, false}, {2048, 2049, true}, {1, 5000, true}};
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.old_size) + " -> " + std::to_string(c.new_size));
    put_vc_archive(kArchive, {{"x.dff", std::string(c.old_size, 'o')}, {"y.dff", "after x"}});
    run_install(kGame, {install_sa_record({{"models\\gta3.img", "x.dff", std::string(c.new_size, 'n')}})},
                reinstall());
    auto data = files_.open(game_file(kArchive), platform::Access::kRead, platform::share::kRead,
                            platform::Disposition::kOpenExisting);
    auto dir = files_.open(game_file(kDirectory), platform::Access::kRead, platform::share::kRead,
                           platform::Disposition::kOpenExisting);
    ASSERT_TRUE(data && dir);
    auto archive = archives::ImgV1Archive::open(**data, **dir);
    ASSERT_TRUE(archive);
    // x.dff is the first entry and starts at offset 0. Its offset changes only when the new data
    // needs more sectors than the old data held.
    EXPECT_EQ(archive->entries()[0].offset != 0, c.moves);
    const std::string expected = padded(std::string(c.new_size, 'n'));
    EXPECT_EQ(archive->read(0).value(), std::vector<uint8_t>(expected.begin(), expected.end()));
    // y.dff, placed after x, still starts with the "a" of "after x". So a grown x was written
    // elsewhere, not over it.
    EXPECT_EQ(archive->read(1).value().front(), 'a');
  }
}

TEST_F(ViceCityArchive, RemovalShortensTheDirectoryThroughANewFileAndUninstallPutsTheEntryBackInItsPlace) {
  put_vc_archive(kArchive, {{"a.dff", "keep a"}, {"b.dff", "gone b"}, {"B.DFF", "keep B"}});
  const auto before = contents();
  const std::string directory = get(kDirectory);
  const uint64_t data_length = get(kArchive).size();
  auto run = run_install(kGame, {delete_sa_record({{"models\\gta3.img", "b.dff", ""}})});
  EXPECT_FALSE(run->manager().rollback_started);
  EXPECT_EQ(get(kDirectory).size(), 2 * archives::img_entry::kSize);
  EXPECT_EQ(get(kArchive).size(), data_length);
  EXPECT_FALSE(files_.file_exists(game_file(kDirectory) + std::string(archives::img_v1::kNewDirectorySuffix)));
  EXPECT_EQ(archive_entries(kArchive),
            (std::vector<StoredEntry>{{"a.dff", padded("keep a")}, {"B.DFF", padded("keep B")}}));
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3"}));
  run_uninstall(kGame);
  EXPECT_EQ(get(kDirectory), directory);
  EXPECT_EQ(get(kArchive).size(), data_length);
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// The saved-files list ignores case: names that differ only in case must still each get
// their own undo record, or the replaced one would never come back.
TEST_F(ViceCityArchive, NamesDifferingOnlyInCaseAreSavedEachOnce) {
  put_vc_archive(kArchive, {{"a.dff", "old a"}});
  const auto before = contents();
  run_install(kGame, {install_sa_record({{"models\\gta3.img", "A.DFF", "new A"},
                                         {"models\\gta3.img", "a.dff", "new a"},
                                         {"models\\gta3.img", "a.dff", "newer a"}})});
  // A.DFF does not match a.dff exactly, so it is an add (N4). The first a.dff write saves the
  // original (N3), and the second finds it already saved.
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N4", "N3"}));
  run_uninstall(kGame);
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// Without gta3.dir the archive step fails. The run rolls back the copy of new.txt done before it
// and shows one box.
TEST_F(ViceCityArchive, AnArchiveWithoutItsDirectoryFailsTheRunAndChangesNothing) {
  put_vc_archive(kArchive, {{"a.dff", "old a"}});
  ASSERT_TRUE(files_.delete_file(game_file(kDirectory)));
  put("data\\keep.txt", "keep");
  const auto before = snapshot();
  auto run = run_install(kGame, {copy_record({{"data\\new.txt", "new"}}),
                                 install_sa_record({{"models\\gta3.img", "a.dff", "new a"}})});
  EXPECT_TRUE(run->manager().rollback_started);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  EXPECT_EQ(run->base.boxes.size(), 1u);
}

// cheetah.dff matches the default at key 0 without regard to case, so it becomes infernus.dff and
// replaces it. cheetah.txd matches key 1, but the choice there is null, so it keeps its name and
// is added. The original cheetah.dff is left as it was.
TEST_F(ViceCityArchive, RenamesByTheChosenModelAndOnlyWhenTheDefaultNameMatches) {
  put_vc_archive(kArchive, {{"cheetah.dff", "old cheetah"}, {"infernus.dff", "old infernus"}});
  GtaRunOptions options;
  options.prepare = [](engine::TRVActionManager& m) {
    m.ModData().SetDataString("[DEFAULT_N3]\n0=CHEETAH.dff\n1=cheetah.txd\n[N3]\n0=infernus.dff\n1=null\n");
  };
  run_install(kGame,
              {install_sa_record({{"models\\gta3.img", "cheetah.dff", "mod dff"},
                                  {"models\\gta3.img", "cheetah.txd", "mod txd"}})},
              options);
  EXPECT_EQ(archive_entries(kArchive), (std::vector<StoredEntry>{{"cheetah.dff", padded("old cheetah")},
                                                                 {"infernus.dff", padded("mod dff")},
                                                                 {"cheetah.txd", padded("mod txd")}}));
}

TEST_F(ViceCityArchive, ManualInstallUnpacksTheEntriesAndEndsTheReadmeWithOneToolLine) {
  put_vc_archive(kArchive, {{"a.dff", "old a"}});
  const auto archive_before = archive_entries(kArchive);
  auto run = run_install(kGame, {install_sa_record({{"models\\gta3.img", "a.dff", "new a"},
                                                    {"models\\gta3.img", "b.dff", "new b"}})},
                         manual());
  // The first archive action is the install. It is cast only to look up its language phrases.
  auto& install = static_cast<TRVGameArchiveInstall&>(*run->archive_actions.front());
  EXPECT_EQ(archive_entries(kArchive), archive_before);
  const std::string unpacked = temp_.join("game\\Mod\\Import into IMG\\");
  EXPECT_EQ(platform::testing::read_file(files_, unpacked + "b.dff").value(), "new b");
  const std::vector<std::string>& readme = run->manager().readme_lines;
  const std::string language = run->manager().rCurrentLanguage();
  // The archive's readme line joins phrases 2, 3 and 14 around the entry names. After it come an
  // empty line and phrase 4, and phrase 5 must not follow, so the tool line is written once.
  const auto line = std::find(readme.begin(), readme.end(),
                              install.rLangPhrase(2, language) + " a.dff, b.dff " + install.rLangPhrase(3, language) +
                                  " - " + install.rLangPhrase(14, language) + "\\models\\gta3.img");
  ASSERT_NE(line, readme.end());
  ASSERT_GE(readme.end() - line, 3);
  EXPECT_EQ(*(line + 1), "");
  EXPECT_EQ(*(line + 2), install.rLangPhrase(4, language));
  EXPECT_TRUE(line + 3 == readme.end() || *(line + 3) != install.rLangPhrase(5, language));
}

TEST_F(ViceCityArchive, AFaultAtAnyArchiveStepRollsBackToEveryOriginalEntry) {
  // The setup lambda rebuilds the archive for each run, and "gta3." matches both gta3.img and
  // gta3.dir. The records grow a.dff to 5000 bytes, add c.dff and delete b.dff.
  expect_rollback_at_every_fault(
      kGame, [this] { put_vc_archive(kArchive, {{"a.dff", "old a"}, {"b.dff", std::string(3000, 'b')}, {"d.dff", "d"}}); },
      "gta3.",
      {install_sa_record({{"models\\gta3.img", "a.dff", std::string(5000, 'a')}, {"models\\gta3.img", "c.dff", "new c"}}),
       delete_sa_record({{"models\\gta3.img", "b.dff", ""}})});
}

// The marker here is qtz.lbl, a new entry of one sector of zeros. A second call returns false and
// adds nothing.
TEST_F(ViceCityArchive, MarkerIsWrittenOnce) {
  put_vc_archive(kArchive, {{"a.dff", "old a"}});
  TRVActionGTAInstallVC install(files_);
  EXPECT_TRUE(install.WriteMetka(game_file(kArchive)));
  EXPECT_FALSE(install.WriteMetka(game_file(kArchive)));
  EXPECT_EQ(archive_entries(kArchive), (std::vector<StoredEntry>{{"a.dff", padded("old a")}, {"qtz.lbl", std::string(archives::kSectorSize, '\0')}}));
}

}  // namespace
}  // namespace varnel::actions
