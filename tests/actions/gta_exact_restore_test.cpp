// After an install and its uninstall, or its rollback, every kind of archive is byte for
// byte as it was: entries back in their own sectors and directory places, entry fields as
// they were, the file cut back to its former length.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "gta_games_fixture.h"

namespace varnel::actions {
namespace {

using testing::delete_sa_record;
using testing::failing_record;
using testing::install_sa_record;
using testing::pattern;
using testing::Record;
using testing::StoredEntry;

// kSaArchive and kVcArchive are the same path. The Vice City archive also lists its directory
// file, kVcDirectory.
constexpr std::string_view kSaArchive = "models\\gta3.img";
constexpr std::string_view kVcArchive = "models\\gta3.img";
constexpr std::string_view kVcDirectory = "models\\gta3.dir";
constexpr std::string_view kIvImg = "pc\\models\\cdimages\\vehicles.img";
constexpr std::string_view kRpf = "pc\\audio\\sfx.rpf";


// One archive kind under test: the game whose actions run, the files to compare, the starting
// entries, how to write them, and the record to install.
struct Case {
  std::string name;
  GtaArchiveGame game;
  std::vector<std::string> files;  // the archive's files, compared byte for byte
  std::vector<StoredEntry> entries;
  // Gets only the first listed file's path. Any other files in `files` are only read back by
  // bytes_of.
  std::function<void(platform::FileSystem&, const std::string& path, const std::vector<StoredEntry>&)> write;
  Record record;
};

class ExactRestore : public testing::GameArchiveRun {
 protected:
  // Reads every listed file whole. Comparing the vectors checks all of them at once.
  std::vector<std::string> bytes_of(const Case& c) {
    std::vector<std::string> bytes;
    for (const std::string& file : c.files) bytes.push_back(get(file));
    return bytes;
  }

  // Rebuilds the archive from the case's entries, overwriting whatever an earlier step left.
  void put(const Case& c) { c.write(files_, game_file(c.files.front()), c.entries); }
};

void sa(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries) {
  testing::write_sa_archive(files, path, entries);
}

void vc(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries) {
  testing::write_vc_archive(files, path, entries);
}

// Adapters with the writer signature of Case. The GTA IV IMG and RPF are written unenciphered, so
// the compared bytes are the plain ones.
void iv(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries) {
  testing::write_iv_img(files, path, entries, false);
}

// Returns a writer bound to one RPF version. The lambda captures `version` by value.
auto rpf(int version) {
  return [version](platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries) {
    testing::write_rpf(files, path, version, entries, false);
  };
}

std::vector<Case> cases() {
  const std::string sa_img(kSaArchive), vc_img(kVcArchive), iv_img(kIvImg), rpf_file(kRpf);
  // Three sizes that differ, so that data which is larger, smaller or new must take another place
  // in the archive.
  const std::vector<StoredEntry> img_entries{{"a.dff", pattern(3000, 'a')}, {"b.dff", pattern(5000, 'b')},
                                             {"c.dff", pattern(100, 'c')}};
  // Entries of GTA IV whose last field is not the one a write of the same data would give.
  const std::vector<StoredEntry> iv_entries{{"a.wdr", pattern(5000, 'a')}, {"b.wtd", pattern(4000, 'b')}};
  const std::vector<StoredEntry> rpf_entries{{"a.wdr", pattern(3000, 'a')}, {"b.txt", pattern(700, 'b')}};
  const GtaArchiveGame kSa = GtaArchiveGame::kSanAndreas, kVc = GtaArchiveGame::kViceCity, kIv = GtaArchiveGame::kGta4;
  // Each kind gets a replace with more data, a replace with less data, and an add. Only the two
  // IMG kinds of San Andreas and Vice City also get a removal; in gta_install_iv_test.cpp a
  // removal record fails the GTA IV run.
  return {
      {"IMG 2, replaced by more", kSa, {sa_img}, img_entries, sa, install_sa_record({{sa_img, "A.DFF", pattern(9000, 'x')}})},
      {"IMG 2, replaced by less", kSa, {sa_img}, img_entries, sa, install_sa_record({{sa_img, "b.dff", "short"}})},
      {"IMG 2, added", kSa, {sa_img}, img_entries, sa, install_sa_record({{sa_img, "new.dff", pattern(7000, 'n')}})},
      {"IMG 2, removed", kSa, {sa_img}, img_entries, sa, delete_sa_record({{sa_img, "a.dff", ""}})},
      {"IMG 1, replaced by more", kVc, {vc_img, std::string(kVcDirectory)}, img_entries, vc,
       install_sa_record({{vc_img, "b.dff", pattern(9000, 'x')}})},
      {"IMG 1, replaced by less", kVc, {vc_img, std::string(kVcDirectory)}, img_entries, vc,
       install_sa_record({{vc_img, "b.dff", "short"}})},
      {"IMG 1, added", kVc, {vc_img, std::string(kVcDirectory)}, img_entries, vc,
       install_sa_record({{vc_img, "new.dff", pattern(7000, 'n')}})},
      {"IMG 1, removed", kVc, {vc_img, std::string(kVcDirectory)}, img_entries, vc,
       delete_sa_record({{vc_img, "a.dff", ""}})},
      {"IMG 3, replaced by more", kIv, {iv_img}, iv_entries, iv, install_sa_record({{iv_img, "a.wdr", pattern(9000, 'x')}})},
      {"IMG 3, replaced by less", kIv, {iv_img}, iv_entries, iv, install_sa_record({{iv_img, "B.WTD", "short data"}})},
      {"IMG 3, added", kIv, {iv_img}, iv_entries, iv, install_sa_record({{iv_img, "new.wft", pattern(7000, 'n')}})},
      {"RPF 2, replaced by more", kIv, {rpf_file}, rpf_entries, rpf(2),
       install_sa_record({{rpf_file, "a.wdr", pattern(9000, 'x')}})},
      {"RPF 2, replaced by less", kIv, {rpf_file}, rpf_entries, rpf(2), install_sa_record({{rpf_file, "b.txt", "less"}})},
      {"RPF 2, added", kIv, {rpf_file}, rpf_entries, rpf(2), install_sa_record({{rpf_file, "new.wdr", pattern(5000, 'n')}})},
      {"RPF 3, replaced by more", kIv, {rpf_file}, rpf_entries, rpf(3),
       install_sa_record({{rpf_file, "a.wdr", pattern(9000, 'x')}})},
      {"RPF 3, added", kIv, {rpf_file}, rpf_entries, rpf(3), install_sa_record({{rpf_file, "new.wdr", pattern(5000, 'n')}})},
  };
}

// Each case is tried twice from the same bytes: once through install and uninstall, and once
// through an install that rolls back.
TEST_F(ExactRestore, UninstallAndRollbackGiveEveryArchiveKindBackByteForByte) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    put(c);
    const std::vector<std::string> before = bytes_of(c);
    auto installed = run_install(c.game, {c.record});
    ASSERT_FALSE(installed->manager().rollback_started);
    // Without this check, an install that changed nothing would pass the equality below trivially.
    EXPECT_NE(bytes_of(c), before) << "the install changed nothing";
    run_uninstall(c.game);
    EXPECT_EQ(bytes_of(c), before) << "after the uninstall";

    // Rebuilds the archive so the rollback run starts from the same bytes as `before`.
    put(c);
    // failing_record comes after the case's record, so the rollback must undo a change that has
    // already been made.
    auto rolled_back = run_install(c.game, {c.record, failing_record()});
    EXPECT_TRUE(rolled_back->manager().rollback_started);
    EXPECT_EQ(bytes_of(c), before) << "after the rollback";
  }
}

// Several changes to one archive in one run: entries replaced, added into the sectors
// others gave up, added past a directory or table that has to grow over data, removed.
// Undone newest first, as an uninstall does, each undo finds the archive as its change
// left it.
TEST_F(ExactRestore, ManyChangesUndoneNewestFirstGiveEveryArchiveKindBackByteForByte) {
  // 63 entries of 3000 bytes.
  std::vector<StoredEntry> full;  // the directory reaches the first data: an add moves it
  for (int i = 0; i < 63; ++i) full.push_back({"e" + std::to_string(i) + ".dff", pattern(3000, 'e')});
  const std::string sa_img(kSaArchive), vc_img(kVcArchive), iv_img(kIvImg), rpf_file(kRpf);
  const std::vector<StoredEntry> three{{"a.wdr", pattern(3000, 'a')}, {"b.wdr", pattern(5000, 'b')},
                                       {"c.wdr", pattern(100, 'c')}};
  const Case cases[] = {
      {"IMG 2", GtaArchiveGame::kSanAndreas, {sa_img}, full, sa,
       install_sa_record({{sa_img, "e1.dff", pattern(9000, 'x')}, {sa_img, "new.dff", "fits e1's old place"},
                          {sa_img, "E2.DFF", "less"}, {sa_img, "more.dff", pattern(4000, 'm')}})},
      {"IMG 1", GtaArchiveGame::kViceCity, {vc_img, std::string(kVcDirectory)}, three, vc,
       install_sa_record({{vc_img, "b.wdr", pattern(9000, 'x')}, {vc_img, "new.wdr", "n"}, {vc_img, "c.wdr", "c"}})},
      {"IMG 3", GtaArchiveGame::kGta4, {iv_img}, three, iv,
       install_sa_record({{iv_img, "b.wdr", pattern(9000, 'x')}, {iv_img, "new.wdr", "fits b's old place"},
                          {iv_img, "more.wft", pattern(7000, 'm')}})},
      {"RPF 2", GtaArchiveGame::kGta4, {rpf_file}, three, rpf(2),
       install_sa_record({{rpf_file, "a.wdr", pattern(9000, 'x')}, {rpf_file, "new.wdr", "n"},
                          {rpf_file, "c.wdr", "c"}, {rpf_file, "more.wft", pattern(7000, 'm')}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put(c);
    const std::vector<std::string> before = bytes_of(c);
    std::vector<Record> records{c.record};
    // Outside GTA IV, a removal of the third original entry follows. The install record has
    // already changed that entry, as c.wdr in IMG 1 and, spelled E2.DFF, in IMG 2.
    if (c.game != GtaArchiveGame::kGta4) records.push_back(delete_sa_record({{c.files.front(), c.entries[2].name, ""}}));
    auto installed = run_install(c.game, records);
    ASSERT_FALSE(installed->manager().rollback_started);
    // Each undo record runs as its own uninstaller, newest first, so each one meets the archive
    // exactly as the next newer undo left it.
    run_undo_records_newest_first(c.game);
    EXPECT_EQ(bytes_of(c), before);
  }
}

// Five install and uninstall cycles from one starting file. Any growth or drift left by a cycle
// would show in the next cycle's comparison.
TEST_F(ExactRestore, AnArchiveStaysTheSameOverRepeatedInstallsAndUninstalls) {
  const std::string archive(kSaArchive);
  testing::write_sa_archive(files_, game_file(archive), {{"a.dff", pattern(3000, 'a')}, {"b.dff", pattern(100, 'b')}});
  const std::string before = get(archive);
  for (int cycle = 0; cycle < 5; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    run_install(GtaArchiveGame::kSanAndreas, {install_sa_record({{archive, "a.dff", pattern(9000, 'x')}})});
    // The 9000-byte replacement must grow the file, so every uninstall has to cut it back.
    ASSERT_GT(get(archive).size(), before.size());
    run_uninstall(GtaArchiveGame::kSanAndreas);
    ASSERT_EQ(get(archive), before);
  }
}

}  // namespace
}  // namespace varnel::actions
