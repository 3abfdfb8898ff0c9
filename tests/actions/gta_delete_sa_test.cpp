// The San Andreas archive delete ("N4"): exact names, duplicate entries, saving what it
// removes, and how it meets the archive install within one run.
#include <gtest/gtest.h>

#include "gta_archive_fixture.h"

namespace varnel::actions {
namespace {

using platform::testing::describe_changes;
using testing::ArchiveFile;
using testing::delete_sa_record;
using testing::GtaArchiveRun;
using testing::install_sa_record;
using testing::padded;
using testing::Record;

using GtaDelete = GtaArchiveRun;

// A game-relative path with a backslash, the form the records carry. The records below repeat it
// as a literal.
constexpr std::string_view kArchive = "models\\gta3.img";

// Deletion matches names exactly, so "bmyri.dff" does not remove "BMYRI.DFF", and an absent name
// does not fail the run.
TEST_F(GtaDelete, removes_entries_by_exact_name_and_uninstall_puts_them_back) {
  put_archive(kArchive, {{"a.dff", "a"}, {"b.dff", "b"}, {"BMYRI.DFF", "car"}});
  const auto before = contents();
  // Three names: one present in this spelling, one present only in another case, one absent.
  auto run = run_install({delete_sa_record({{"models\\gta3.img", "b.dff", ""}, {"models\\gta3.img", "bmyri.dff", ""},
                                           {"models\\gta3.img", "missing.dff", ""}})});
  // The absent name must not start a rollback. It is only noted for the uninstall.
  EXPECT_FALSE(run->manager().rollback_started);
  // The remaining entries keep their order in the directory.
  EXPECT_EQ(archive_names(kArchive), (std::vector<std::string>{"a.dff", "BMYRI.DFF"}));
  // Both are saved with their data (BMYRI.DFF stays, but an uninstall takes out what the
  // install added in any spelling, so it must not look missing); missing.dff is noted.
  EXPECT_EQ(undo_ids(), (std::vector<std::string>{"N3", "N3", "N4"}));
  // contents() taken before the install is the reference. An empty description means nothing
  // differs.
  run_uninstall();
  EXPECT_EQ(describe_changes(before, contents()), "");
}

// Both entries are named x.dff. Only the later one ("second") goes, and the byte comparison after
// the uninstall shows it returns to its own place.
TEST_F(GtaDelete, of_two_entries_with_one_name_the_last_is_removed_and_uninstall_brings_it_back) {
  put_archive(kArchive, {{"x.dff", "first"}, {"y.dff", "y"}, {"x.dff", "second"}});
  const std::string before = get(kArchive);
  run_install({delete_sa_record({{"models\\gta3.img", "x.dff", ""}})});
  // Entries are read back with their padding, so the expected data goes through padded().
  EXPECT_EQ(archive_entries(kArchive), (std::vector<ArchiveFile>{{"x.dff", padded("first")}, {"y.dff", padded("y")}}));
  run_uninstall();
  // A whole-file comparison, stricter than a folder hash: the order, the offsets and the file
  // length must all match.
  EXPECT_EQ(get(kArchive), before);
}

// Removing the last entry empties the directory but neither moves nor cuts the entry's data.
TEST_F(GtaDelete, removing_the_only_entry_leaves_an_empty_directory_and_the_data_in_place) {
  put_archive(kArchive, {{"only.dff", "data"}});
  const uint64_t length = *files_.file_size(game_file(kArchive));
  // Passes explicitly empty options, so the run uses the default automatic mode.
  run_install({delete_sa_record({{"models\\gta3.img", "only.dff", ""}})}, {});
  EXPECT_TRUE(archive_names(kArchive).empty());
  // The file length is unchanged, so the data bytes were not truncated away.
  EXPECT_EQ(*files_.file_size(game_file(kArchive)), length);
}

// With automatic off and a separate empty "out" game path, the delete leaves the game folder
// untouched.
TEST_F(GtaDelete, does_nothing_in_a_manual_install) {
  put_archive(kArchive, {{"a.dff", "a"}});
  const auto before = snapshot();
  testing::GtaRunOptions options;
  options.run.automatic = false;
  options.run.game_path = temp_.join("out");
  ASSERT_TRUE(files_.create_folders(options.run.game_path));
  run_install({delete_sa_record({{"models\\gta3.img", "a.dff", ""}})}, options);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
}

// No archive is created, so opening it fails. The copy record before it has already changed
// carcols.dat, and the rollback must restore that file.
TEST_F(GtaDelete, an_archive_that_cannot_be_opened_rolls_the_install_back) {
  put("data\\carcols.dat", "original");
  const auto before = snapshot();
  auto run = run_install({testing::copy_record({{"data\\carcols.dat", "new"}}),
                          delete_sa_record({{"models\\gta3.img", "a.dff", ""}})});
  EXPECT_TRUE(run->manager().rollback_started);
  ASSERT_EQ(run->base.boxes.size(), 1u);
  // rfind(prefix, 0) == 0 is a starts-with test: the box begins with "|error: " and the quoted
  // archive path.
  EXPECT_EQ(run->base.boxes[0].rfind("|error: \"models\\gta3.img\": ", 0), 0u) << run->base.boxes[0];
  EXPECT_EQ(describe_changes(before, snapshot()), "");
}

// The models folder is moved outside the game folder and replaced by a link to it, so the archive
// is reached only through that link.
TEST_F(GtaDelete, an_archive_reached_through_a_link_is_refused_with_a_message_naming_it) {
  platform::testing::TempFolder outside;
  put_archive(kArchive, {{"a.dff", "a"}});
  ASSERT_TRUE(files_.rename(game_file("models"), outside.join("models")));
  ASSERT_TRUE(platform::testing::create_link(game_file("models"), outside.join("models")));
  const std::string archive = outside.join("models/gta3.img");
  const uint64_t length = *files_.file_size(archive);
  const auto before = snapshot();
  auto run = run_install({delete_sa_record({{"models\\gta3.img", "a.dff", ""}})});
  EXPECT_TRUE(run->manager().rollback_started);
  ASSERT_EQ(run->base.boxes.size(), 1u);
  const std::string& box = run->base.boxes[0];
  EXPECT_EQ(box.rfind("|error: \"models\\gta3.img\": ", 0), 0u) << box;
  // Text must follow the prefix, so the message gives a reason and not just the path.
  EXPECT_GT(box.size(), std::string("|error: \"models\\gta3.img\": ").size()) << box;
  // The real archive behind the link keeps its length. Only the snapshot of the game folder is
  // compared.
  EXPECT_EQ(*files_.file_size(archive), length);
  EXPECT_EQ(describe_changes(before, snapshot()), "");
}

// In each case one entry is touched twice. The expected undo list holds one record: N3 when an
// original entry must be put back with its data, N4 when there was none. The second touch, in any
// spelling, adds no record.
TEST_F(GtaDelete, entries_touched_several_times_come_back_as_they_were) {
  struct Case {
    std::string name;
    std::vector<Record> records;
    std::vector<std::string> undo;
  };
  const std::string archive(kArchive);
  const Case cases[] = {
      {"remove then add again",
       {delete_sa_record({{archive, "a.dff", ""}}), install_sa_record({{archive, "a.dff", "new a"}})},
       {"N3"}},
      {"add then remove", {install_sa_record({{archive, "n.dff", "n"}}), delete_sa_record({{archive, "n.dff", ""}})}, {"N4"}},
      {"replace twice", {install_sa_record({{archive, "a.dff", "1"}}), install_sa_record({{archive, "A.DFF", "2"}})}, {"N3"}},
      {"remove a missing one then add it",
       {delete_sa_record({{archive, "z.dff", ""}}), install_sa_record({{archive, "z.dff", "z"}})},
       {"N4"}},
      {"replace then remove", {install_sa_record({{archive, "a.dff", "1"}}), delete_sa_record({{archive, "A.DFF", ""}})},
       {"N3"}},
      {"remove another spelling then add", {delete_sa_record({{archive, "A.DFF", ""}}), install_sa_record({{archive, "A.DFF", "n"}})},
       {"N3"}},
      {"add then add another spelling", {install_sa_record({{archive, "n.dff", "1"}}), install_sa_record({{archive, "N.DFF", "2"}})},
       {"N4"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The archive is rebuilt for every case, so a case does not depend on the previous uninstall.
    put_archive(kArchive, {{"a.dff", "original a"}, {"b.dff", "b"}});
    const auto before = contents();
    auto run = run_install(c.records);
    EXPECT_FALSE(run->manager().rollback_started);
    EXPECT_EQ(undo_ids(), c.undo);
    run_uninstall();
    EXPECT_EQ(describe_changes(before, contents()), "");
  }
}

// The copy action saves the original archive whole as N1. After that, the entry install and the
// entry delete on the copied archive save nothing of their own.
TEST_F(GtaDelete, an_archive_the_copy_action_saved_whole_needs_no_entry_records) {
  put_archive(kArchive, {{"a.dff", "original a"}});
  const std::string original = get(kArchive);
  put_archive(kArchive, {{"a.dff", "shipped a"}, {"extra.dff", "x"}});
  const std::string shipped = get(kArchive);
  // Puts the original bytes back. The shipped bytes live only inside the copy record.
  put(kArchive, original);
  const auto before = snapshot();
  run_install({testing::copy_record({{"models\\gta3.img", shipped}}),
               install_sa_record({{"models\\gta3.img", "new.dff", "n"}}),
               delete_sa_record({{"models\\gta3.img", "extra.dff", ""}})});
  // The shipped archive, minus extra.dff, plus new.dff.
  EXPECT_EQ(archive_names(kArchive), (std::vector<std::string>{"a.dff", "new.dff"}));
  EXPECT_EQ(undo_ids(), std::vector<std::string>{"N1"});
  run_uninstall();
  EXPECT_EQ(describe_changes(before, snapshot()), "");
}

}  // namespace
}  // namespace varnel::actions
