// The San Andreas archive install ("N3") through the run cycle: replacing and adding
// entries, their undo records and the uninstall that gives the entries back, renaming by the
// chosen model and the Skin Selector, the marker entry, and the manual unpacking.
#include <gtest/gtest.h>

#include <optional>
#include <random>

#include "actions/archives/img_v2.h"
#include "gta_archive_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using testing::ArchiveFile;
using testing::GtaArchiveRun;
using testing::GtaRunOptions;
using testing::install_sa_record;
using testing::padded;

using GtaInstall = GtaArchiveRun;

// Path of the archive relative to the game folder. Records below also spell it "Models\\GTA3.IMG"
// and still land in this one file, so archive paths in records compare without regard to case.
constexpr std::string_view kArchive = "models\\gta3.img";

// Link dialog that records each call instead of showing anything. Each call appends one string of
// caption, text, link text, link target and text after the link, joined by "|", so an empty last
// field still leaves a trailing "|" in the expected notice.
class RecordingLinkDialog : public engine::LinkDialog {
 public:
  void ShowLinkDialog(const engine::LinkDialogText& dialog) override {
    shown.push_back(dialog.caption + "|" + dialog.text + "|" + dialog.link_text + "|" + dialog.link_target + "|" +
                    dialog.text_after_link);
  }
  // One string per call, in call order; its size is the number of notices a run showed.
  std::vector<std::string> shown;
};

// Run options whose prepare step loads the given ini text as the manager's mod data and sets its
// mod number. Store and number are captured by value, so the lambda stays valid after this
// returns. The number turns up as the prefix of names the [RPM] choice gives, as 12345 does below.
GtaRunOptions with_mod_data(std::string store, uint32_t mod_number = 15067) {
  GtaRunOptions options;
  options.prepare = [store, mod_number](engine::TRVActionManager& m) {
    m.ModData().SetDataString(store);
    m.mod_number = mod_number;
  };
  return options;
}

// The replacement is 5000 bytes, larger than the old entry, and the add names the archive in other
// case. The undo ids show one N3 for the replaced a.dff and one N4 for the added c.dff. After the
// uninstall the whole game folder compares equal to before.
TEST_F(GtaInstall, replaces_and_adds_entries_and_uninstall_gives_the_entries_back) {
  put_archive(kArchive, {{"a.dff", "old a"}, {"b.txd", "old b"}});
  const auto before = contents();
  const std::string bigger(5000, 'n');
  auto run = run_install({install_sa_record({{"models\\gta3.img", "a.dff", bigger}, {"Models\\GTA3.IMG", "c.dff", "c"}})});
  EXPECT_FALSE(run->manager().rollback_started);
  EXPECT_EQ(archive_entries(kArchive),
            (std::vector<ArchiveFile>{{"a.dff", padded(bigger)}, {"b.txd", padded("old b")}, {"c.dff", padded("c")}}));
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N4"}));
  auto uninstall = run_uninstall();
  EXPECT_FALSE(uninstall->manager().rollback_started);
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// Lookup ignores case, so BMYRI.DFF replaces bmyri.dff and the entry takes the record's spelling.
// The undo record keeps the old spelling, which the uninstall writes back.
TEST_F(GtaInstall, names_compare_without_case_and_the_original_spelling_comes_back) {
  put_archive(kArchive, {{"bmyri.dff", "old"}});
  const auto before = contents();
  run_install({install_sa_record({{"models\\gta3.img", "BMYRI.DFF", "new"}})});
  EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"BMYRI.DFF", padded("new")}}));
  run_uninstall();
  EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"bmyri.dff", padded("old")}}));
  EXPECT_EQ(describe_changes(before, contents()), "");
}

TEST_F(GtaInstall, directory_growth_moves_the_first_data_only_when_the_directory_needs_its_room) {
  // 8 + 32 x 63 bytes leave 24 bytes before the first data at sector 1: one more entry
  // needs that data moved; with 62 entries 56 bytes are left.
  for (size_t count : {62u, 63u}) {
    SCOPED_TRACE(count);
    std::vector<ArchiveFile> entries;
    for (size_t i = 0; i < count; ++i) entries.push_back({"e" + std::to_string(i) + ".dff", "data " + std::to_string(i)});
    put_archive(kArchive, entries);
    const auto before = contents();
    run_install({install_sa_record({{"models\\gta3.img", "new.dff", "new"}})});
    auto file = files_.open(game_file(kArchive), platform::Access::kRead, platform::share::kRead,
                            platform::Disposition::kOpenExisting);
    ASSERT_TRUE(file);
    auto archive = archives::ImgV2Archive::open(**file);
    ASSERT_TRUE(archive);
    // The first directory entry holds the first data at sector 1. With 63 entries the grown
    // directory needs 8 + 32 x 64 = 2056 bytes, past the 2048 of sector 0, so that data must move.
    // With 62 entries it needs 2024 bytes, and the data stays at offset 1.
    EXPECT_EQ(archive->entries()[0].offset != 1, count == 63);
    EXPECT_EQ(archive->entries().size(), count + 1);
    // Closes this read handle before the uninstall writes the archive again.
    file->reset();
    run_uninstall();
    EXPECT_EQ(describe_changes(before, contents()), "");
  }
}

// Case-blind lookup also reaches entries the same record added. B.DFF replaces the just-added
// b.dff, and a.dff replaces the A.DFF write, so each name ends with its last spelling and data.
// Only the entry that was already there gets an N3, and the add gets one N4.
TEST_F(GtaInstall, entries_added_earlier_in_a_record_are_found_again_without_regard_to_case) {
  put_archive(kArchive, {{"a.dff", "old"}});
  const auto before = contents();
  run_install({install_sa_record({{"models\\gta3.img", "A.DFF", "1"},
                                  {"models\\gta3.img", "b.dff", "2"},
                                  {"models\\gta3.img", "B.DFF", "3"},
                                  {"models\\gta3.img", "a.dff", "4"}})});
  EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"a.dff", padded("4")}, {"B.DFF", padded("3")}}));
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N4"}));
  run_uninstall();
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// A record's entries are all saved before the first is written, its adds in one undo
// record: the journal reaches the disk once for the record however many entries it holds,
// also when the adds move data out of the directory's way.
TEST_F(GtaInstall, the_journal_reaches_the_disk_once_for_a_record_of_many_entries) {
  struct Case {
    size_t replaced;
    size_t added;
    std::vector<std::string> undo_ids;
  };
  // Read across the cases, the N3 count is the replaced count plus one whenever anything is added,
  // while all adds share a single N4. For example, (3, 4) gives four N3 and one N4, and (0, 6)
  // gives one of each.
  const Case cases[] = {{1, 0, {"N3"}}, {0, 1, {"N3", "N4"}}, {3, 4, {"N3", "N3", "N3", "N3", "N4"}}, {0, 6, {"N3", "N4"}}};
  // Flush count of the first case. Every later case must match it, so saving more entries or
  // moving data out of the directory's way adds no flushes.
  std::optional<size_t> flushes_of_one;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.replaced) + " replaced, " + std::to_string(c.added) + " added");
    // 63 entries leave 24 bytes before the first data: any add moves it.
    std::vector<ArchiveFile> entries;
    for (size_t i = 0; i < 63; ++i) entries.push_back({"e" + std::to_string(i) + ".dff", "data " + std::to_string(i)});
    put_archive(kArchive, entries);
    const auto before = contents();
    std::vector<testing::PackedEntry> changes;
    // Replacements hit existing entries from e10 on. Adds use new n names, so none of them matches
    // an entry already there.
    for (size_t i = 0; i < c.replaced; ++i) changes.push_back({std::string(kArchive), "e" + std::to_string(i + 10) + ".dff", "new"});
    for (size_t i = 0; i < c.added; ++i) changes.push_back({std::string(kArchive), "n" + std::to_string(i) + ".dff", "add"});
    // Counting starts here, so only the install's flushes are compared, not the writes that built
    // the archive.
    files_.reset_counts();
    auto run = run_install({install_sa_record(changes)});
    EXPECT_FALSE(run->manager().rollback_started);
    const size_t flushes = files_.calls(platform::testing::Operation::kFlush);
    if (!flushes_of_one) flushes_of_one = flushes;
    EXPECT_EQ(flushes, *flushes_of_one);
    EXPECT_EQ(undo_ids(), c.undo_ids);
    EXPECT_EQ(archive_entries(kArchive).size(), 63 + c.added);
    run_uninstall();
    EXPECT_EQ(describe_changes(before, contents()), "");
  }
}

TEST_F(GtaInstall, consecutive_records_of_one_action_open_the_archive_once) {
  put_archive(kArchive, {{"a.dff", "old a"}, {"b.dff", "old b"}});
  const auto before = contents();
  // Two runs of records, one per action: a third open of the archive would fail the install.
  files_.add_fault(platform::testing::Fault::nth_call(platform::testing::Operation::kOpen, 3)
                       .on_paths_containing("gta3.img")
                       .and_every_later_call());
  // Three install records, then two delete records. C.DFF replaces the c.dff added one record
  // earlier and takes its spelling, and b.dff and d.dff go. That leaves a.dff and C.DFF.
  auto run = run_install({install_sa_record({{"models\\gta3.img", "a.dff", "new a"}}),
                          install_sa_record({{"models\\gta3.img", "c.dff", "c"}, {"models\\gta3.img", "d.dff", "d"}}),
                          install_sa_record({{"models\\gta3.img", "C.DFF", "new c"}}),
                          testing::delete_sa_record({{"models\\gta3.img", "b.dff", ""}}),
                          testing::delete_sa_record({{"models\\gta3.img", "d.dff", ""}})});
  // The fault is cleared before the checks, so reading the archive back is not failed by it.
  files_.clear_faults();
  EXPECT_FALSE(run->manager().rollback_started);
  EXPECT_EQ(archive_entries(kArchive),
            (std::vector<ArchiveFile>{{"a.dff", padded("new a")}, {"C.DFF", padded("new c")}}));
  run_uninstall();
  EXPECT_EQ(describe_changes(before, contents()), "");
}

TEST_F(GtaInstall, an_archive_kept_open_is_let_go_before_another_step_writes_it) {
  put_archive(kArchive, {{"shipped.dff", "shipped"}});
  // Bytes of an archive holding only shipped.dff. The copy record later writes them over the whole
  // file.
  const std::string shipped = get(kArchive);
  put_archive(kArchive, {{"a.dff", "old a"}});
  // The copy step opens the archive without sharing: it fails while the archive is open.
  auto run = run_install({install_sa_record({{"models\\gta3.img", "a.dff", "new a"}}),
                          testing::copy_record({{"models\\gta3.img", shipped}}),
                          install_sa_record({{"models\\gta3.img", "t.dff", "t"}})});
  // The copy replaced the whole archive, including the earlier a.dff change, and the later add
  // went into the copied file.
  EXPECT_FALSE(run->manager().rollback_started);
  EXPECT_EQ(archive_entries(kArchive),
            (std::vector<ArchiveFile>{{"shipped.dff", padded("shipped")}, {"t.dff", padded("t")}}));
}

TEST_F(GtaInstall, the_open_archives_name_index_and_directory_agree_with_the_file_after_every_change) {
  // Names that meet in one key with and without regard to case, in ASCII and beyond it.
  const std::vector<std::string> names = {"a.dff", "A.DFF", "b.txd", "B.Txd", "c.col", "\xC3\x9C" "ber.dff",
                                          "\xC3\xBC" "BER.DFF"};
  put_archive(kArchive, {{"a.dff", "1"}, {"b.txd", "2"}, {"A.DFF", "3"}});
  OpenImgArchive open;
  ASSERT_TRUE(open.open(files_, game_file(kArchive)));
  // Fixed seed, so a failing step repeats on every run.
  std::mt19937 generator(7);
  const auto pick = [&](size_t count) { return static_cast<size_t>(generator() % count); };
  const std::string data = "data";
  for (int step = 0; step < 200; ++step) {
    const std::string& name = names[pick(names.size())];
    for (archives::NameMatch match : {archives::NameMatch::kIgnoreCase, archives::NameMatch::kExact}) {
      // Before each change, for both match modes, the open archive's name index must give what the
      // archive's own find and find_last give.
      ASSERT_EQ(open.find(name, match), open.archive().find(name, match)) << "step " << step << " " << name;
      ASSERT_EQ(open.find_last(name, match), open.archive().find_last(name, match)) << "step " << step << " " << name;
    }
    // The directory kept in memory is the one in the file once the new entries are written.
    ASSERT_TRUE(open.archive().write_new_entries());
    // This second handle opens while `open` still holds the file, so it asks to share both read
    // and write.
    auto file = files_.open(game_file(kArchive), platform::Access::kRead, platform::share::kRead | platform::share::kWrite,
                            platform::Disposition::kOpenExisting);
    ASSERT_TRUE(file);
    auto reread = archives::ImgV2Archive::open(**file);
    ASSERT_TRUE(reread);
    ASSERT_EQ(open.archive().entries(), reread->entries()) << "step " << step;
    ASSERT_EQ(open.archive().count(), reread->count()) << "step " << step;
    const size_t count = open.archive().count();
    base::MemorySource source(std::span(reinterpret_cast<const uint8_t*>(data.data()), data.size()));
    // With no entries only an add is possible. pick(0) would take a remainder by zero, and replace
    // and remove need an index below count.
    switch (count == 0 ? 0 : pick(3)) {
      case 0:
        ASSERT_TRUE(open.add(name, source, data.size()));
        break;
      case 1:
        // Replacing at a random index under the step's name moves names between entries, which the
        // index must follow in both match modes.
        ASSERT_TRUE(open.replace(pick(count), name, source, data.size()));
        break;
      default:
        ASSERT_TRUE(open.remove(pick(count)));
    }
  }
}

// The 30-character name is cut to its first 24 characters for lookup, writing and undo. The second
// record finds the entry the first one added and overwrites it, so the only undo record is the N4
// of that add, and the uninstall removes it.
TEST_F(GtaInstall, long_names_are_cut_to_the_name_field_for_look_up_writing_and_undo) {
  put_archive(kArchive, {{"a.dff", "a"}});
  const auto before = contents();
  const std::string long_name = "abcdefghijklmnopqrstuvwxyz.dff";
  run_install({install_sa_record({{"models\\gta3.img", long_name, "1"}}),
               install_sa_record({{"models\\gta3.img", long_name, "2"}})});
  EXPECT_EQ(archive_entries(kArchive),
            (std::vector<ArchiveFile>{{"a.dff", padded("a")}, {"abcdefghijklmnopqrstuvwx", padded("2")}}));
  EXPECT_EQ(undo_ids(), std::vector<std::string>{"N4"});
  run_uninstall();
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// The mod data has a null default at key 0 and bmyri.dff chosen there. Each entry takes the chosen
// stem and keeps its own extension, so a.dff replaces bmyri.dff (N3) and a.txd is added as
// bmyri.txd (N4).
TEST_F(GtaInstall, entries_are_renamed_to_the_chosen_models_names) {
  put_archive(kArchive, {{"bmyri.dff", "old model"}});
  const auto before = contents();
  run_install({install_sa_record({{"models\\gta3.img", "a.dff", "model"}, {"models\\gta3.img", "a.txd", "texture"}})},
              with_mod_data("[DEFAULT_N3]\n0=null\n[N3]\n0=bmyri.dff\n"));
  EXPECT_EQ(archive_entries(kArchive),
            (std::vector<ArchiveFile>{{"bmyri.dff", padded("model")}, {"bmyri.txd", padded("texture")}}));
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N4"}));
  run_uninstall();
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// With an [RPM] section, the entry goes to cleo\\skin.img, named by the mod number, an underscore
// and its name, after the entries already there. The game archive keeps its own skin.dff.
TEST_F(GtaInstall, skin_selector_model_installs_into_its_archive_under_the_mods_number) {
  const std::string skin_selector = "[N3]\n0=null\n1=null\n[RPM]\nREPLASE_MODEL=43948\n";
  put_archive(kArchive, {{"skin.dff", "game skin"}});
  put_archive("cleo\\skin.img", {{"other.dff", "o"}});
  const auto before = contents();
  run_install({install_sa_record({{"models\\gta3.img", "skin.dff", "mod skin"}})}, with_mod_data(skin_selector, 12345));
  EXPECT_EQ(archive_names("cleo\\skin.img"), (std::vector<std::string>{"other.dff", "12345_skin.dff"}));
  EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"skin.dff", padded("game skin")}}));
  // The uninstaller reads the same choice again; its undo records keep their names.
  GtaRunOptions uninstall_options = with_mod_data(skin_selector, 12345);
  // The uninstaller is set up by hand, so prepare can load the same mod data into its manager
  // before Start.
  auto uninstaller = std::make_unique<testing::GtaInstaller>(files_);
  engine::TRVActionManager& m = uninstaller->manager();
  m.wFileName(uninstaller_);
  m.LoadData();
  m.wGamePath(game_);
  uninstall_options.prepare(m);
  m.Start();
  EXPECT_FALSE(m.rollback_started);
  EXPECT_EQ(describe_changes(before, contents()), "");
}

TEST_F(GtaInstall, skin_selector_model_without_its_archive_shows_the_notice_and_fails_the_run) {
  struct Case {
    std::string name;
    bool reinstall;
    bool silent;
    size_t notices;
  };
  // One notice is expected in each case except the silent one, which shows none. All three cases
  // fail with one error and start the rollback.
  const Case cases[] = {{"first install", false, false, 1}, {"reinstall", true, false, 1}, {"silent", false, true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    put("data\\carcols.dat", "original");
    put_archive(kArchive, {{"skin.dff", "game skin"}});
    const auto before = contents();
    RecordingLinkDialog dialog;
    GtaRunOptions options = with_mod_data("[N3]\n0=null\n[RPM]\nREPLASE_MODEL=43948\n", 12345);
    options.run.reinstall = c.reinstall;
    options.run.silent = c.silent;
    // The fixture's prepare is copied out first, so the new one can call it and then hand the
    // dialog to each install action in the install list. Capturing by reference holds because the
    // run ends inside this iteration.
    auto prepare = options.prepare;
    options.prepare = [&](engine::TRVActionManager& m) {
      prepare(m);
      for (engine::TRVAction* action : m.rInstallList()) {
        if (auto* install = dynamic_cast<TRVActionGTAInstallSA*>(action)) install->wLinkDialog(&dialog);
      }
    };
    auto run = run_install({testing::copy_record({{"data\\carcols.dat", "new"}}),
                            install_sa_record({{"models\\gta3.img", "skin.dff", "mod skin"}})},
                           options);
    EXPECT_TRUE(run->manager().rollback_started);
    EXPECT_EQ(run->base.errors, 1);
    EXPECT_EQ(dialog.shown.size(), c.notices);
    if (c.notices > 0) {
      EXPECT_EQ(dialog.shown[0],
                "Error!|You have not installed|Skin Selector|"
                "https://www.torlane.com/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html|");
    }
    // With an uninstall package the copy is rolled back; a reinstall keeps what it did.
    if (!c.reinstall) {
      EXPECT_EQ(describe_changes(before, contents()), "");
    }
    // In every case, the reinstall included, the game archive keeps its own skin.dff.
    EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"skin.dff", padded("game skin")}}));
  }
}

// WriteMetka adds qtz.dff as one 2048-byte entry of zeros and returns true only when it added it.
// QTZ.DFF, which differs only in case, does not count as the marker. A second call returns false
// and changes nothing.
TEST_F(GtaInstall, marker_entry_is_added_once_and_only_once) {
  put_archive(kArchive, {{"a.dff", "a"}, {"QTZ.DFF", "not the marker"}});
  testing::GtaInstaller installer(files_);
  EXPECT_TRUE(installer.install_sa.WriteMetka(game_file(kArchive)));
  const auto marked = snapshot();
  EXPECT_FALSE(installer.install_sa.WriteMetka(game_file(kArchive)));
  EXPECT_EQ(describe_changes(marked, snapshot()), "");
  EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"a.dff", padded("a")},
                                                                 {"QTZ.DFF", padded("not the marker")},
                                                                 {"qtz.dff", std::string(2048, '\0')}}));
  // A missing archive and a file of sixteen 0xff bytes both give false.
  EXPECT_FALSE(installer.install_sa.WriteMetka(game_file("models\\missing.img")));
  put("models\\broken.img", std::string(16, '\xff'));
  EXPECT_FALSE(installer.install_sa.WriteMetka(game_file("models\\broken.img")));
}

TEST_F(GtaInstall, an_archive_that_cannot_be_used_rolls_the_install_back) {
  struct Case {
    std::string name;
    std::string archive_bytes;  // empty: no archive
    std::string box;
  };
  // The broken archive is VER2 followed by ff ff ff 00. Read little-endian, that is a count of
  // 16777215, which the message reports as running past the 8-byte file.
  const Case cases[] = {
      {"missing", "", "Error!|Unable to complete import in IMG archive!\nError code - - 2\nThe previous actions will be rolled back"},
      {"broken", std::string("VER2\xff\xff\xff\x00", 8),
       "Error!|Unable to complete import in IMG archive!\nError code - - 13\nThe previous actions will be rolled back\n"
       "\"models\\gta3.img\": broken archive: a directory of 16777215 entries runs past the end of the file (8 bytes)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    (void)files_.delete_file(game_file(kArchive));
    if (!c.archive_bytes.empty()) put(kArchive, c.archive_bytes);
    // Keeps the models folder present, so the missing case lacks only the archive file.
    put("models\\readme.txt", "the archive's folder is there");
    put("data\\carcols.dat", "original");
    const auto before = snapshot();
    auto run = run_install({testing::copy_record({{"data\\carcols.dat", "new"}}),
                            install_sa_record({{"models\\gta3.img", "a.dff", "a"}, {"models\\gta3.img", "b.dff", "b"}})});
    EXPECT_TRUE(run->manager().rollback_started);
    EXPECT_EQ(run->base.boxes, std::vector<std::string>{c.box});
    // The copy of carcols.dat, done before the archive step, is rolled back as well.
    EXPECT_EQ(describe_changes(before, snapshot()), "");
  }
}

// After the install the archive is overwritten with plain text, so a.dff cannot be restored. The
// uninstall fails and keeps the uninstaller (self_delete false), and it counts one error, one box
// and one undo failure.
TEST_F(GtaInstall, uninstall_that_cannot_restore_an_entry_is_a_failed_run_and_keeps_the_uninstaller) {
  put_archive(kArchive, {{"a.dff", "old"}});
  run_install({install_sa_record({{"models\\gta3.img", "a.dff", "new"}})});
  put(kArchive, "no longer an archive");
  auto run = run_uninstall();
  EXPECT_TRUE(run->manager().rollback_started);
  EXPECT_FALSE(run->manager().self_delete);
  EXPECT_EQ(run->base.errors, 1);
  // The undo step that failed is shown and counted.
  EXPECT_EQ(run->base.boxes.size(), 1u);
  EXPECT_EQ(run->manager().undo_failures, 1u);
}

// With automatic off, each entry is unpacked into Mod\\Import into IMG, with entries of both
// archives in one folder. The readme gets one CRLF-ended line per archive, listing its entry names
// in record order.
TEST_F(GtaInstall, manual_install_unpacks_the_entries_and_writes_the_import_instructions) {
  testing::RunOptions run;
  run.automatic = false;
  GtaRunOptions options;
  options.run = run;
  run_install({install_sa_record({{"models\\gta3.img", "a.dff", "model"}, {"models\\gta3.img", "a.txd", "texture"},
                                  {"cleo\\skin.img", "s.dff", "skin"}})},
              options);
  EXPECT_EQ(get("Mod\\Import into IMG\\a.dff"), "model");
  EXPECT_EQ(get("Mod\\Import into IMG\\a.txd"), "texture");
  EXPECT_EQ(get("Mod\\Import into IMG\\s.dff"), "skin");
  const std::string readme = get("Mod\\readme.txt");
  for (const std::string line : {
           "1) Importing files into the game archive:\r\n",
           "Import files from the folder  \"Import into IMG\" with the program IMGTool 2.0 or Crazy IMG Editor\r\n",
           "file(s) a.dff, a.txd into the archive - [Game folder]\\models\\gta3.img\r\n",
           "file(s) s.dff into the archive - [Game folder]\\cleo\\skin.img\r\n\r\nYou can download IMGTool 2.0 here: ",
       }) {
    // Each expected piece must appear in the readme. The last one also checks the blank line and
    // the text that follow the last archive line.
    EXPECT_NE(readme.find(line), std::string::npos) << line << "\nin:\n" << readme;
  }
}

// One valid record plus one naming ..\\outside.img. Loading fails with a message naming that path.
// Start afterwards changes no file and writes no uninstaller, so the valid record is not applied
// either.
TEST_F(GtaInstall, package_with_an_archive_outside_the_game_folder_is_refused_before_anything_changes) {
  put_archive(kArchive, {{"a.dff", "old"}});
  const auto before = snapshot();
  const std::string file = temp_.join("Bad.exe");
  std::string bytes;
  // build_package gives bytes, which are copied into a string for write_file.
  for (uint8_t b : records::testing::build_package(
           {{"V1", records::testing::mod_description(records::testing::installer_header())}},
           {install_sa_record({{"models\\gta3.img", "a.dff", "new"}}),
            install_sa_record({{"..\\outside.img", "a.dff", "new"}})})) {
    bytes.push_back(static_cast<char>(b));
  }
  ASSERT_TRUE(platform::testing::write_file(files_, file, bytes));
  testing::GtaInstaller installer(files_);
  engine::TRVActionManager& m = installer.manager();
  m.wFileName(file);
  m.LoadData();
  ASSERT_FALSE(m.LoadError());
  EXPECT_NE(m.LoadError().error().message.find("..\\outside.img"), std::string::npos) << m.LoadError().error().message;
  m.wGamePath(game_);
  m.uninstall_file_name = uninstaller_;
  m.create_uninstaller = true;
  m.Start();
  EXPECT_EQ(describe_changes(before, snapshot()), "");
  EXPECT_FALSE(platform::native_file_system().file_exists(uninstaller_));
}

}  // namespace
}  // namespace varnel::actions
