// The "N3" and "N4" payloads of the San Andreas archive actions, and the entry names the
// replacement-model choice and the Skin Selector give.
#include <gtest/gtest.h>

#include "actions/archive_payload.h"
#include "actions/gta_entry_names.h"
#include "gta_archive_fixture.h"
#include "platform/testing/test_files.h"
#include "records/fake_manifest.h"

namespace varnel::actions {
namespace {

using records::testing::FakeTable;
using testing::delete_sa_record;
using testing::install_sa_record;

// Forwards to the shared payload walker. consumed and facts are filled only when given.
base::Status walk(const engine::RecordKind& kind, const std::vector<uint8_t>& payload, uint64_t* consumed = nullptr,
                  std::vector<engine::RecordFact>* facts = nullptr) {
  return records::testing::walk_payload(kind, payload, consumed, facts);
}

// Turns facts into name=value lines, so a whole list compares in one EXPECT_EQ.
std::vector<std::string> fact_lines(const std::vector<engine::RecordFact>& facts) {
  std::vector<std::string> lines;
  for (const auto& fact : facts) lines.push_back(fact.name + "=" + fact.value);
  return lines;
}

TEST(ArchivePayload, walkers_consume_exactly_the_payload_and_name_the_entries) {
  const auto install = install_sa_record({{"models\\gta3.img", "a.dff", "abc"}, {"cleo\\skin.img", "b.txd", ""}});
  const auto remove = delete_sa_record({{"models\\gta3.img", "a.dff", ""}});
  std::vector<uint8_t> install_bytes = install.payload;
  // Nine trailing 0xAB bytes: the walker must stop at the record's own end, so consumed equals the
  // unpadded size.
  install_bytes.resize(install_bytes.size() + 9, 0xAB);
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(walk(gta_install_sa_record_kind(), install_bytes, &consumed, &facts));
  EXPECT_EQ(consumed, install.payload.size());
  // The facts give the count, then archive, name and size for each entry. A zero-size entry is
  // accepted.
  EXPECT_EQ(fact_lines(facts), (std::vector<std::string>{"entries=2", "archive[0]=models\\gta3.img", "name[0]=a.dff",
                                                         "size[0]=3", "archive[1]=cleo\\skin.img", "name[1]=b.txd",
                                                         "size[1]=0"}));
  facts.clear();
  ASSERT_TRUE(walk(gta_delete_sa_record_kind(), remove.payload, &consumed, &facts));
  // A removal holds no data, only the count field and one entry block.
  EXPECT_EQ(consumed, kArchiveCountSize + kArchiveEntryBlockSize);
  EXPECT_EQ(fact_lines(facts),
            (std::vector<std::string>{"entries=1", "archive[0]=models\\gta3.img", "name[0]=a.dff"}));
}

TEST(ArchivePayload, walkers_refuse_broken_and_unsafe_payloads) {
  // Offsets into a one-entry install payload: the count field, then the archive path field, then
  // the name field with the data size after it.
  constexpr size_t kNameAt = kArchiveCountSize + kPathFieldSize;
  constexpr size_t kSizeAt = kNameAt + kEntryNameFieldSize;
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // Each broken payload starts as a valid one with one field changed. These are a count of 1000
  // for one entry, a size of 4 for 3 data bytes, a name or path field with no terminating zero, or
  // the last data byte cut off.
  auto count_too_big = install_sa_record({{"models\\gta3.img", "a.dff", "a"}}).payload;
  base::store_u32le(count_too_big.data(), 1000);
  auto size_past_end = install_sa_record({{"models\\gta3.img", "a.dff", "abc"}}).payload;
  base::store_u32le(&size_past_end[kSizeAt], 4);
  auto unterminated_name = install_sa_record({{"models\\gta3.img", "a.dff", ""}}).payload;
  std::fill_n(unterminated_name.begin() + kNameAt, kEntryNameFieldSize, uint8_t{'a'});
  auto unterminated_path = install_sa_record({{"models\\gta3.img", "a.dff", ""}}).payload;
  std::fill_n(unterminated_path.begin() + kArchiveCountSize, kPathFieldSize, uint8_t{'a'});
  auto truncated = install_sa_record({{"models\\gta3.img", "a.dff", std::string(100, 'a')}}).payload;
  truncated.resize(truncated.size() - 1);
  // Path and name checks refuse parent folders, drive letters, separators in names and empty
  // names. Each gives kInvalidData and a message naming the problem.
  const Case cases[] = {
      {"empty", {}, "entry count"},
      {"count too big", count_too_big, "entry count 1000"},
      {"data past the end", size_past_end, "runs past the end"},
      {"data cut short", truncated, "runs past the end"},
      {"name without terminator", unterminated_name, "entry name field"},
      {"path without terminator", unterminated_path, "terminating zero"},
      {"archive outside the game", install_sa_record({{"..\\gta3.img", "a.dff", ""}}).payload, ".."},
      {"absolute archive", install_sa_record({{"C:\\gta3.img", "a.dff", ""}}).payload, "C:"},
      {"name with a folder", install_sa_record({{"models\\gta3.img", "..\\a.dff", ""}}).payload, "separator"},
      {"empty name", install_sa_record({{"models\\gta3.img", "", ""}}).payload, "entry name"},
      {"name with a drive", install_sa_record({{"models\\gta3.img", "c:a.dff", ""}}).payload, "entry name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::Status status = walk(gta_install_sa_record_kind(), c.payload);
    ASSERT_FALSE(status);
    EXPECT_EQ(status.code(), base::error::kInvalidData);
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << status.error().message;
  }
  // A removal claiming two entries while holding one is refused, and so is a name with a forward
  // slash.
  auto remove_too_many = delete_sa_record({{"models\\gta3.img", "a.dff", ""}}).payload;
  base::store_u32le(remove_too_many.data(), 2);
  EXPECT_FALSE(walk(gta_delete_sa_record_kind(), remove_too_many));
  EXPECT_FALSE(walk(gta_delete_sa_record_kind(), delete_sa_record({{"models\\gta3.img", "a/b.dff", ""}}).payload));
}

TEST(ArchivePayload, undo_records_carry_the_former_place_and_records_without_one_read_as_before) {
  // A former place with a distinct value in each field, so a swapped field would show, and three
  // saved bytes.
  const FormerPlace place{true, 7, 1234, 0xAABBCCDD, 0x2478, 0x1234567890ull, 0x20000ull, {1, 2, 3}};
  base::MemorySink restore;
  ASSERT_TRUE(write_archive_one(restore, {"models\\gta3.img", "a.dff", 3}, place));
  ASSERT_TRUE(restore.write_all(std::vector<uint8_t>{'a', 'b', 'c'}));
  base::MemorySink removal;
  ASSERT_TRUE(write_archive_removal_one(removal, "models\\gta3.img", "n.dff", place));
  // An install record written without a place; it must read as records of the earlier layout did.
  const auto old_layout = install_sa_record({{"models\\gta3.img", "a.dff", "abc"}}).payload;
  struct Case {
    std::string name;
    const engine::RecordKind& kind;
    std::vector<uint8_t> payload;
    bool with_place;
  };
  const Case cases[] = {{"restore", gta_install_sa_record_kind(), restore.bytes(), true},
                        {"removal", gta_delete_sa_record_kind(), removal.bytes(), true},
                        {"earlier layout", gta_install_sa_record_kind(), old_layout, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint64_t consumed = 0;
    std::vector<uint8_t> longer = c.payload;
    // One extra byte after each record must not be consumed.
    longer.push_back(0xAB);
    ASSERT_TRUE(walk(c.kind, longer, &consumed));
    EXPECT_EQ(consumed, c.payload.size());
    base::MemorySource in(c.payload);
    auto count = read_archive_count(in);
    ASSERT_TRUE(count);
    EXPECT_EQ(count->entries, 1u);
    auto entry = read_archive_entry(in, *count);
    ASSERT_TRUE(entry);
    // Only the records written with a place give one back; the earlier layout reads with none.
    ASSERT_EQ(entry->place.has_value(), c.with_place);
    if (!c.with_place) continue;
    EXPECT_EQ(entry->place->taken_out, place.taken_out);
    EXPECT_EQ(entry->place->index, place.index);
    EXPECT_EQ(entry->place->offset, place.offset);
    EXPECT_EQ(entry->place->first_field, place.first_field);
    EXPECT_EQ(entry->place->last_field, place.last_field);
    EXPECT_EQ(entry->place->length, place.length);
    EXPECT_EQ(entry->place->saved_at, place.saved_at);
    EXPECT_EQ(entry->place->saved, place.saved);
  }
  std::vector<uint8_t> unknown_kind = removal.bytes();
  // The word right after the entry block is set to 2, which the walker must refuse.
  base::store_u32le(&unknown_kind[kArchiveCountSize + kArchiveEntryBlockSize], 2);
  EXPECT_FALSE(walk(gta_delete_sa_record_kind(), unknown_kind));
  std::vector<uint8_t> saved_past_end = removal.bytes();
  // The last four bytes of the fixed place part are set to 4, and the walker must refuse the
  // record.
  base::store_u32le(&saved_past_end[kArchiveCountSize + kArchiveEntryBlockSize + kFormerPlaceSize - 4], 4);
  EXPECT_FALSE(walk(gta_delete_sa_record_kind(), saved_past_end));
}

// The adds of one record come back out of one removal record in the order written, each
// with its own place; a record of no entries is refused, as no reader would take it.
TEST(ArchivePayload, one_removal_record_carries_the_entries_a_record_added) {
  std::vector<ArchiveRemoval> removals;
  for (uint32_t i = 0; i < 3; ++i) {
    // Entry i gets index 10 + i, saved_at 0x100 + 32i, and i saved bytes of value i, so the first
    // entry carries none.
    removals.push_back({"n" + std::to_string(i) + ".dff",
                        FormerPlace{false, 10 + i, 0, 0, 0, 4096, 0x100u + 32 * i, std::vector<uint8_t>(i, uint8_t(i))}});
  }
  base::MemorySink sink;
  ASSERT_TRUE(write_archive_removals(sink, "models\\gta3.img", removals));
  uint64_t consumed = 0;
  ASSERT_TRUE(walk(gta_delete_sa_record_kind(), sink.bytes(), &consumed));
  EXPECT_EQ(consumed, sink.bytes().size());
  base::MemorySource in(sink.bytes());
  auto count = read_archive_count(in);
  ASSERT_TRUE(count);
  ASSERT_EQ(count->entries, removals.size());
  for (const ArchiveRemoval& removal : removals) {
    auto entry = read_archive_entry(in, *count);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->block.archive_path, "models\\gta3.img");
    EXPECT_EQ(entry->block.entry_name, removal.entry_name);
    EXPECT_EQ(entry->block.data_size, 0u);
    ASSERT_TRUE(entry->place);
    EXPECT_EQ(entry->place->index, removal.place.index);
    EXPECT_EQ(entry->place->saved_at, removal.place.saved_at);
    EXPECT_EQ(entry->place->saved, removal.place.saved);
  }
  base::MemorySink empty;
  EXPECT_FALSE(write_archive_removals(empty, "models\\gta3.img", {}));
}

TEST(ArchivePayload, blocks_round_trip_and_names_that_do_not_fit_their_field_are_refused) {
  base::MemorySink out;
  // A 99-character name fits its field. 100 does not, and the refused write leaves its sink empty.
  ASSERT_TRUE(write_archive_entry_block(out, {"models\\gta3.img", std::string(99, 'n'), 77}));
  // The block has a fixed size, however long its name and path.
  EXPECT_EQ(out.bytes().size(), kArchiveEntryBlockSize);
  base::MemorySource in(out.bytes());
  auto block = read_archive_entry_block(in);
  ASSERT_TRUE(block);
  EXPECT_EQ(block->archive_path, "models\\gta3.img");
  EXPECT_EQ(block->entry_name, std::string(99, 'n'));
  EXPECT_EQ(block->data_size, 77u);
  base::MemorySink refused;
  EXPECT_FALSE(write_archive_entry_block(refused, {"models\\gta3.img", std::string(100, 'n'), 0}));
  EXPECT_TRUE(refused.bytes().empty());
}

TEST(ArchivePayload, packers_write_the_manifest_entries_as_the_actions_read_them) {
  platform::testing::TempFolder folder;
  platform::FileSystem& files = platform::native_file_system();
  ASSERT_TRUE(platform::testing::write_file(files, folder.join("src\\car.dff"), "model bytes"));
  FakeTable table;
  table.files(&files);
  // One manifest entry names the archive, the entry and a source file. The packer puts the
  // source's bytes into the payload, which must equal the fixture's record for the same entry.
  table.table("entries", std::move(FakeTable("entries[1]").text("archive", "models\\gta3.img").text("name", "car.dff")
                                       .text("source", folder.join("src\\car.dff"))));
  base::MemorySink out;
  ASSERT_TRUE(pack_gta_install_sa(table, out));
  EXPECT_EQ(out.bytes(), install_sa_record({{"models\\gta3.img", "car.dff", "model bytes"}}).payload);

  FakeTable removal;
  // A removal entry carries no source.
  removal.table("entries", std::move(FakeTable().text("archive", "models\\gta3.img").text("name", "old.dff")));
  base::MemorySink removed;
  ASSERT_TRUE(pack_gta_delete_sa(removal, removed));
  EXPECT_EQ(removed.bytes(), delete_sa_record({{"models\\gta3.img", "old.dff", ""}}).payload);

  // An archive in a parent folder, or a name with a folder, is refused. The message names the
  // manifest entry, entries[1].
  for (auto [archive, name] : {std::pair{"..\\gta3.img", "a.dff"}, std::pair{"models\\gta3.img", "x\\a.dff"}}) {
    FakeTable unsafe;
    unsafe.table("entries", std::move(FakeTable("entries[1]").text("archive", archive).text("name", name)));
    base::MemorySink refused;
    base::Status status = pack_gta_delete_sa(unsafe, refused);
    ASSERT_FALSE(status) << archive << " " << name;
    EXPECT_NE(status.error().message.find("entries[1]"), std::string::npos) << status.error().message;
  }
}

TEST(EntryNames, skin_selector_names_carry_the_mod_number_and_keep_their_extension) {
  struct Case {
    uint32_t mod;
    std::string name;
    std::string expected;
  };
  // A name is the mod number, an underscore and the entry name, at most 24 characters. With
  // "12345_" taking 6, the stem is cut so a 4-character extension stays: 6 + 14 + 4 for
  // a_very_long_sk.dff. With no extension, or one too long to keep, the whole string is cut at 24.
  const Case cases[] = {
      {12345, "skin.dff", "12345_skin.dff"},
      {12345, "abcdefghijklmn.dff", "12345_abcdefghijklmn.dff"},   // 24: kept whole
      {12345, "abcdefghijk.txd", "12345_abcdefghijk.txd"},         // 21: kept whole
      {12345, "abcdefghijklmno.dff", "12345_abcdefghijklmn.dff"},  // 25: cut to 24
      {12345, "a_very_long_skin_name_here.dff", "12345_a_very_long_sk.dff"},
      {7, "noextension_but_quite_long_name", "7_noextension_but_quite_"},
      {7, "x.an_extension_longer_than_the_field", "7_x.an_extension_longer_"},
  };
  for (const Case& c : cases) {
    const std::string name = skin_selector_entry_name(c.mod, c.name);
    EXPECT_EQ(name, c.expected) << c.name;
    EXPECT_LE(name.size(), 24u);
  }
}

TEST(EntryNames, chosen_model_renames_by_the_default_models_names) {
  struct Case {
    std::string name;
    std::string store;
    uint32_t mod_type;
    testing::PackedEntry entry;  // archive and name in, expected out
    std::string archive;
    std::string expected;
  };
  const std::string swap = "[DEFAULT_N3]\n0=admiral.dff\n1=admiral.txd\n[N3]\n0=bmyri.dff\n1=bmyri.txd\n";
  // Default names match without regard to case (ADMIRAL.DFF matches admiral.dff at key 0), and the
  // chosen name at the same key replaces the name. A chosen null keeps the name, and a default
  // null gives the chosen stem with the entry's own extension. With no choice, the name stays. Mod
  // type 60 sends the entry to models\\gta3.img whatever its archive.
  const Case cases[] = {
      {"default name at 0", swap, 53, {"models\\gta3.img", "ADMIRAL.DFF", ""}, "models\\gta3.img", "bmyri.dff"},
      {"default name at 1", swap, 53, {"models\\gta3.img", "admiral.txd", ""}, "models\\gta3.img", "bmyri.txd"},
      {"not a default name", swap, 53, {"models\\gta3.img", "wheels.txd", ""}, "models\\gta3.img", "wheels.txd"},
      {"chosen null keeps the name", "[DEFAULT_N3]\n0=admiral.dff\n[N3]\n0=null\n", 53,
       {"models\\gta3.img", "admiral.dff", ""}, "models\\gta3.img", "admiral.dff"},
      {"default null takes the chosen stem", "[DEFAULT_N3]\n0=null\n[N3]\n0=bmyri.dff\n", 53,
       {"models\\gta3.img", "a.txd", ""}, "models\\gta3.img", "bmyri.txd"},
      {"default null and a missing choice", "[DEFAULT_N3]\n0=null\n", 53, {"x.img", "a.txd", ""}, "x.img", "a.txd"},
      {"type 60 goes to the game archive", "[DEFAULT_N3]\n0=null\n[N3]\n0=null\n", 60, {"x.img", "a.dff", ""},
       "models\\gta3.img", "a.dff"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    inifiles::TSPMemIniFile store;
    store.SetDataString(c.store);
    ArchiveTarget target{c.entry.archive, c.entry.name};
    // Changes the target in place, reading the DEFAULT_N3 and N3 sections for the id "N3".
    rename_for_chosen_model(store, "N3", c.mod_type, target);
    EXPECT_EQ(target.archive_path, c.archive);
    EXPECT_EQ(target.entry_name, c.expected);
  }
}

}  // namespace
}  // namespace varnel::actions
