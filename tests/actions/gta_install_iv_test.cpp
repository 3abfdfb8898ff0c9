// The GTA IV archive install ("N3" on IMG version 3 and RPF archives) through the run
// cycle: adding and replacing entries, archives deciphered in place with the key and
// refused without it, and the uninstall that gives every original entry back, its "N4"
// records carried out by the install's own removal.
#include <gtest/gtest.h>

#include <algorithm>

#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "actions/gta_install_iv.h"
#include "gta_games_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using testing::StoredEntry;
using testing::copy_record;
using testing::delete_sa_record;
using testing::install_sa_record;
using testing::padded;

using Gta4Archive = testing::GameArchiveRun;

// GTA IV: an IMG version 3 archive and an RPF archive, each with its own game-relative path.
constexpr GtaArchiveGame kGame = GtaArchiveGame::kGta4;
constexpr std::string_view kImg = "pc\\models\\cdimages\\vehicles.img";
constexpr std::string_view kRpf = "pc\\audio\\sfx.rpf";

// This file's own pattern, not testing::pattern: each byte is seed plus seven times its index, cut
// to a char.
std::string pattern(size_t size, char seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i * 7);
  return data;
}

// The first four bytes. Below they differ from one fixed value while the IMG is enciphered and
// equal it once it has been deciphered in place.
std::vector<uint8_t> head_of(const std::string& bytes) { return {bytes.begin(), bytes.begin() + 4}; }

// A.WDR replaces a.wdr in another case, while new.wdr and four.wft (4096 bytes, two full blocks)
// are added.
TEST_F(Gta4Archive, ImgEntriesAreAddedAndReplacedAndUninstallGivesEveryEntryBack) {
  put_iv_img(kImg, {{"a.wdr", pattern(3000, 'a')}, {"b.wtd", "bb"}, {"c.dat", pattern(4100, 'c')}});
  const auto before = contents();
  auto run = run_install(kGame, {install_sa_record({{std::string(kImg), "A.WDR", pattern(5000, 'A')},
                                                    {std::string(kImg), "new.wdr", pattern(5000, 'n')},
                                                    {std::string(kImg), "four.wft", pattern(4096, 'f')}})});
  EXPECT_FALSE(run->manager().rollback_started);
  auto file = files_.open(game_file(kImg), platform::Access::kRead, platform::share::kRead,
                          platform::Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  auto archive = archives::ImgV3Archive::open(**file);
  ASSERT_TRUE(archive) << archive.error().message;
  struct Expected {
    std::string name;
    uint32_t type;
    uint16_t blocks;
    uint16_t unused;
  };
  // A replaced entry keeps its name and type; 5000 bytes take 3 blocks with 1144 unused.
  const std::vector<Expected> expected = {{"a.wdr", 110, 3, 0x2478}, {"b.wtd", 8, 1, 0x27FE}, {"c.dat", 0, 3, 0x27FC},
                                          {"new.wdr", 110, 3, 0x2478}, {"four.wft", 112, 2, 0x2000}};
  // The added entries follow the originals in the order their records list them.
  ASSERT_EQ(archive->entries().size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const archives::ImgV3Entry& entry = archive->entries()[i];
    EXPECT_EQ(entry.name, expected[i].name);
    EXPECT_EQ(entry.type, expected[i].type) << entry.name;
    EXPECT_EQ(entry.blocks, expected[i].blocks) << entry.name;
    EXPECT_EQ(entry.unused, expected[i].unused) << entry.name;
  }
  // Releases the handle before the fixture opens the archive again and before the uninstall
  // rewrites it.
  file->reset();
  EXPECT_EQ(archive_entries(kImg)[0], (StoredEntry{"a.wdr", padded(pattern(5000, 'A'))}));
  // N3 saves the replaced a.wdr with its data. Each of the two added entries gets an N4.
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N4", "N4"}));

  auto uninstall = run_uninstall(kGame);
  EXPECT_FALSE(uninstall->manager().rollback_started);
  EXPECT_EQ(describe_changes(before, contents()), "");
  // The original 3000 bytes are back under the original spelling.
  EXPECT_EQ(archive_entries(kImg)[0], (StoredEntry{"a.wdr", padded(pattern(3000, 'a'))}));
}

// The install leaves the archive deciphered. `before` holds the enciphered file, so the uninstall
// must bring the enciphered bytes back.
TEST_F(Gta4Archive, EncipheredImgIsDecipheredInPlaceWithTheKey) {
  put_iv_img(kImg, {{"a.wdr", pattern(3000, 'a')}}, true);
  const auto before = contents();
  EXPECT_NE(head_of(get(kImg)), (std::vector<uint8_t>{0x52, 0x2A, 0x4E, 0xA9}));
  run_install(kGame, {install_sa_record({{std::string(kImg), "a.wdr", "new"}, {std::string(kImg), "b.wdr", "b"}})});
  EXPECT_EQ(head_of(get(kImg)), (std::vector<uint8_t>{0x52, 0x2A, 0x4E, 0xA9}));
  run_uninstall(kGame);
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// With key_ cleared, the copy record runs first and the archive install then fails. The rollback
// removes new.txt, and a single box shows install phrases 8 and 15 joined by "|".
TEST_F(Gta4Archive, EncipheredArchivesWithoutTheKeyFailTheRunAndStayUntouched) {
  for (std::string_view archive : {kImg, kRpf}) {
    SCOPED_TRACE(archive);
    if (archive == kImg) put_iv_img(kImg, {{"a.wdr", "a"}}, true);
    if (archive == kRpf) put_rpf(kRpf, 3, {{"a.wdr", "a"}}, true);
    put("data\\keep.txt", "keep");
    const auto before = snapshot();
    // Clearing key_ affects only the installers that follow in this test.
    key_ = std::nullopt;
    auto run = run_install(kGame, {copy_record({{"data\\new.txt", "new"}}),
                                   install_sa_record({{std::string(archive), "a.wdr", "new"}})});
    EXPECT_TRUE(run->manager().rollback_started);
    EXPECT_EQ(describe_changes(before, snapshot()), "");
    auto& install = *run->archive_actions.front();
    ASSERT_EQ(run->base.boxes.size(), 1u);
    EXPECT_EQ(run->base.boxes[0], install.rLangPhrase(8, "EN") + "|" + install.rLangPhrase(15, "EN"));
  }
}

// Runs the same test for RPF versions 2 and 3.
class Gta4Rpf : public Gta4Archive, public ::testing::WithParamInterface<int> {};

TEST_P(Gta4Rpf, EntriesAreAddedAndReplacedAndUninstallGivesEveryEntryBack) {
  put_rpf(kRpf, GetParam(), {{"a.wdr", pattern(3000, 'a')}, {"b.dat", "bb"}}, true);
  const auto before = contents();
  auto run = run_install(kGame, {install_sa_record({{std::string(kRpf), "a.wdr", pattern(5000, 'A')},
                                                    {std::string(kRpf), "b.dat", "B"},
                                                    {std::string(kRpf), "c.wtd", pattern(700, 'c')}})});
  EXPECT_FALSE(run->manager().rollback_started);
  const std::vector<StoredEntry> installed = archive_entries(kRpf);
  ASSERT_EQ(installed.size(), 4u);
  // The first entry read back is the root directory, and its description differs between the two
  // versions.
  EXPECT_EQ(installed[0].name, GetParam() == 2 ? "<dir> / children=3" : "<dir> 1518810369 children=3");
  EXPECT_EQ(installed[1].data, pattern(5000, 'A'));
  EXPECT_EQ(installed[2].data, "B");
  EXPECT_EQ(installed[3].data, pattern(700, 'c'));
  // Deciphered in place: the flag is cleared.
  EXPECT_EQ(get(kRpf)[archives::rpf::kEncryptedAt], '\0');
  // a.wdr and b.dat are replaced (N3 each), and c.wtd is added (N4).
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N3", "N4"}));
  run_uninstall(kGame);
  EXPECT_EQ(describe_changes(before, contents()), "");
}

INSTANTIATE_TEST_SUITE_P(Versions, Gta4Rpf, ::testing::Values(2, 3));

// An install record aimed at a file that is not an archive, and a removal record, each fail the
// run on their own. The folder stays as the snapshot shows.
TEST_F(Gta4Archive, EntriesForOtherArchiveKindsAndRemovalsFromThePackageFailTheRun) {
  put_iv_img(kImg, {{"a.wdr", "a"}});
  put("common\\data\\handling.dat", "handling");
  const auto before = snapshot();
  for (const testing::Record& record : {install_sa_record({{"common\\data\\handling.dat", "a.wdr", "new"}}),
                                        delete_sa_record({{std::string(kImg), "a.wdr", ""}})}) {
    auto run = run_install(kGame, {record});
    EXPECT_TRUE(run->manager().rollback_started) << record.identifier;
    EXPECT_EQ(describe_changes(before, snapshot()), "") << record.identifier;
  }
}

// Both archives are enciphered and every fault path contains "pc\\", so deciphering, growing and
// rewriting each archive can all fail partway.
TEST_F(Gta4Archive, AFaultAtAnyArchiveStepRollsBackToEveryOriginalEntry) {
  expect_rollback_at_every_fault(
      kGame,
      [this] {
        put_iv_img(kImg, {{"a.wdr", pattern(3000, 'a')}, {"b.wtd", "bb"}}, true);
        put_rpf(kRpf, 2, {{"horn.dat", pattern(300, 'h')}, {"keep.dat", "keep"}}, true);
      },
      "pc\\",
      {install_sa_record({{std::string(kImg), "a.wdr", pattern(5000, 'A')},
                          {std::string(kImg), "new.wdr", "new"},
                          {std::string(kRpf), "horn.dat", pattern(5000, 'H')},
                          {std::string(kRpf), "new.wdr", "new"}})});
}

// Calls WriteMetka directly, outside a run. The first call adds label.qz and leaves the archive
// deciphered; the second finds the marker already there and returns false.
TEST_F(Gta4Archive, MarkerIsWrittenOnceIntoADecipheredArchive) {
  put_iv_img(kImg, {{"a.wdr", "a"}}, true);
  TRVActionGTAInstallIV install(files_);
  install.wArchiveKey(key_);
  EXPECT_TRUE(install.WriteMetka(game_file(kImg)));
  EXPECT_FALSE(install.WriteMetka(game_file(kImg)));
  const std::vector<StoredEntry> entries = archive_entries(kImg);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "label.qz");
  EXPECT_EQ(head_of(get(kImg)), (std::vector<uint8_t>{0x52, 0x2A, 0x4E, 0xA9}));
}

// In a manual install the readme holds phrase 4 of the install action, followed directly by phrase
// 5.
TEST_F(Gta4Archive, ManualInstallEndsTheReadmeWithBothToolLines) {
  put_iv_img(kImg, {{"a.wdr", "a"}});
  testing::GtaRunOptions options;
  options.run.automatic = false;
  auto run = run_install(kGame, {install_sa_record({{std::string(kImg), "a.wdr", "new a"}})}, options);
  auto& install = *run->archive_actions.front();
  const std::vector<std::string>& readme = run->manager().readme_lines;
  const auto tools = std::find(readme.begin(), readme.end(), install.rLangPhrase(4, "EN"));
  ASSERT_NE(tools, readme.end());
  ASSERT_NE(tools + 1, readme.end());
  EXPECT_EQ(*(tools + 1), install.rLangPhrase(5, "EN"));
}

}  // namespace
}  // namespace varnel::actions
