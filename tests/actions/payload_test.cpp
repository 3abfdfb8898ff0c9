// The copy and delete payloads: what the walkers accept and refuse, and the Counter-Strike
// path rewrite.
#include <gtest/gtest.h>

#include <limits>

#include "action_fixture.h"
#include "actions/copy_payload.h"
#include "actions/counter_strike.h"
#include "actions/delete_payload.h"
#include "engine/package_source.h"
#include "records/fake_manifest.h"

namespace varnel::actions {
namespace {

using testing::copy_payload;
using testing::delete_payload;

// Forwards to records::testing::walk_payload; pass null for consumed or facts when the test does
// not need that output.
base::Status walk(const engine::RecordKind& kind, const std::vector<uint8_t>& payload, uint64_t* consumed = nullptr,
                  std::vector<engine::RecordFact>* facts = nullptr) {
  return records::testing::walk_payload(kind, payload, consumed, facts);
}

// Appends count bytes of 0xAB after the payload. A walker that reads to the end of its buffer,
// rather than to the end of the payload, then reports a larger consumed count. For example, a
// 40-byte payload plus 17 bytes gives a 57-byte buffer, and consumed must still be 40.
std::vector<uint8_t> with_trailing_bytes(std::vector<uint8_t> payload, size_t count) {
  payload.resize(payload.size() + count, 0xAB);
  return payload;
}

// The three files cover a nested path, an empty file and a 5000-byte file. The walker must stop at
// the payload's own end, ignoring the 17 trailing bytes.
TEST(CopyPayload, walker_consumes_exactly_the_payload) {
  const auto payload = copy_payload({{"data\\a.dat", "abc"}, {"b.txt", ""}, {"c\\d\\e.bin", std::string(5000, 'x')}});
  uint64_t consumed = 0;
  ASSERT_TRUE(walk(copy_record_kind(), with_trailing_bytes(payload, 17), &consumed));
  EXPECT_EQ(consumed, payload.size());
}

// The expected facts give the file count first, then a path and a size for each file, indexed from
// 0 in payload order.
TEST(CopyPayload, describe_names_each_file_and_consumes_the_same_bytes) {
  const auto payload = copy_payload({{"data\\a.dat", "abc"}, {"b.txt", ""}});
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(walk(copy_record_kind(), with_trailing_bytes(payload, 5), &consumed, &facts));
  EXPECT_EQ(consumed, payload.size());
  std::vector<std::string> lines;
  for (const auto& fact : facts) lines.push_back(fact.name + "=" + fact.value);
  EXPECT_EQ(lines, (std::vector<std::string>{"files=2", "path[0]=data\\a.dat", "size[0]=3", "path[1]=b.txt", "size[1]=0"}));
}

// Each case breaks one rule. Every case must be refused with kInvalidData, and the message must
// contain the given text.
TEST(CopyPayload, walker_refuses_broken_and_unsafe_payloads) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // The count field at the start now claims 1000 files while only one entry follows.
  auto count_too_big = copy_payload({{"a.txt", "a"}});
  base::store_u32le(count_too_big.data(), 1000);
  // The size field comes after the count and the path field. Setting it to 4 when only "abc"
  // follows makes the data run past the end.
  auto size_past_end = copy_payload({{"a.txt", "abc"}});
  base::store_u32le(&size_past_end[kCopyCountSize + kPathFieldSize], 4);
  // Filling the whole path field with 'a' leaves no zero byte to end the name.
  auto unterminated = copy_payload({{"a.txt", ""}});
  std::fill_n(unterminated.begin() + kCopyCountSize, kPathFieldSize, uint8_t{'a'});
  // Removing a header's worth of bytes leaves the second entry incomplete, so the message must
  // name file 2.
  auto truncated = copy_payload({{"a.txt", std::string(2000, 'a')}, {"b.txt", "b"}});
  truncated.resize(truncated.size() - kCopyEntryHeaderSize);
  // The path cases are parent steps, absolute, drive and device paths, an empty path and a stream
  // suffix. Each message must quote the offending path.
  const Case cases[] = {
      {"count", count_too_big, "file count 1000"},
      {"size", size_past_end, "runs past the end"},
      {"unterminated", unterminated, "terminating zero"},
      {"truncated", truncated, "file 2"},
      {"empty", {}, "file count missing"},
      {"parent", copy_payload({{"..\\outside.txt", "x"}}), "..\\outside.txt"},
      {"inner parent", copy_payload({{"data\\..\\..\\x", "x"}}), "data\\..\\..\\x"},
      {"absolute", copy_payload({{"\\Windows\\x.dll", "x"}}), "\\Windows\\x.dll"},
      {"drive", copy_payload({{"C:\\x.dll", "x"}}), "C:\\x.dll"},
      {"device", copy_payload({{"data\\con.txt", "x"}}), "data\\con.txt"},
      {"empty path", copy_payload({{"", "x"}}), "empty"},
      {"stream", copy_payload({{"a.txt:hidden", "x"}}), "a.txt:hidden"},
  };
  // ASSERT_FALSE stops the loop at the first payload that is wrongly accepted, and c.name
  // identifies it.
  for (const Case& c : cases) {
    base::Status status = walk(copy_record_kind(), c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.code(), base::error::kInvalidData) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

// A path of kMaxPathLength characters still fits the fixed-size header and reads back unchanged.
// One more character is refused, and nothing may be written to the sink.
TEST(CopyPayload, entry_header_round_trips_and_refuses_paths_that_do_not_fit) {
  base::MemorySink out;
  const std::string longest(kMaxPathLength, 'p');
  ASSERT_TRUE(write_copy_entry_header(out, {longest, 77}));
  EXPECT_EQ(out.bytes().size(), kCopyEntryHeaderSize);
  base::MemorySource in(out.bytes());
  auto entry = read_copy_entry_header(in);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, longest);
  EXPECT_EQ(entry->data_size, 77u);
  base::MemorySink refused;
  EXPECT_FALSE(write_copy_entry_header(refused, {longest + "p", 1}));
  EXPECT_TRUE(refused.bytes().empty());
}

// The accepted entries include a folder given with a trailing backslash. Consumed must again
// exclude the 3 trailing bytes.
TEST(DeletePayload, walker_accepts_files_and_folders_and_refuses_what_is_unsafe) {
  uint64_t consumed = 0;
  const auto good = delete_payload({"data\\old.dat", "old folder", "Torlane\\"});
  ASSERT_TRUE(walk(delete_record_kind(), with_trailing_bytes(good, 3), &consumed));
  EXPECT_EQ(consumed, good.size());

  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // The count field claims 2 entries, but only one follows.
  auto count_too_big = delete_payload({"a"});
  base::store_u32le(count_too_big.data(), 2);
  const Case cases[] = {
      {"count", count_too_big, "entry count 2"},
      {"dot", delete_payload({"."}), "\".\""},
      {"parent", delete_payload({".."}), "\"..\""},
      {"escape", delete_payload({"a\\..\\.."}), "a\\..\\.."},
      {"absolute", delete_payload({"/etc"}), "/etc"},
      {"empty", delete_payload({""}), "empty"},
  };
  // Unlike the copy cases, only the message text is checked here, not the error code.
  for (const Case& c : cases) {
    base::Status status = walk(delete_record_kind(), c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

// The expected facts give the entry count first, then one path per entry.
TEST(DeletePayload, describe_names_each_entry) {
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(walk(delete_record_kind(), delete_payload({"a.txt", "old"}), nullptr, &facts));
  std::vector<std::string> lines;
  for (const auto& fact : facts) lines.push_back(fact.name + "=" + fact.value);
  EXPECT_EQ(lines, (std::vector<std::string>{"entries=2", "path[0]=a.txt", "path[1]=old"}));
}

TEST(CounterStrike, paths_move_by_game_and_folder) {
  struct Case {
    std::string name;
    uint32_t game;
    bool automatic;
    std::string game_path;
    std::string path;
    std::string expected;  // empty: not rewritten
    std::string mod_folder;
  };
  const std::string steam = "D:\\Steam\\steamapps\\common\\Counter-Strike Source\\";
  const Case cases[] = {
      {"custom", 9, true, steam, "cstrike\\materials\\x.vmt", "cstrike\\custom\\MyMod\\materials\\x.vmt",
       "cstrike\\custom\\MyMod"},
      {"addon twice", 4, true, steam, "cstrike\\models\\cstrike_guy.mdl", "cstrike_addon\\models\\cstrike_addon_guy.mdl", ""},
      {"any case", 4, true, "D:\\STEAM\\SteamApps\\cs\\", "CStrike\\a.txt", "cstrike_addon\\a.txt", ""},
      {"no steamapps", 9, true, "D:\\Games\\CS\\", "cstrike\\materials\\x.vmt", "", ""},
      {"manual without steamapps", 9, false, "D:\\Out\\", "cstrike\\x.vmt", "cstrike\\custom\\MyMod\\x.vmt",
       "cstrike\\custom\\MyMod"},
      {"no cstrike", 9, true, steam, "maps\\de_dust.bsp", "", ""},
      {"other game", 2, true, steam, "cstrike\\x.vmt", "", ""},
      {"empty path", 9, true, steam, "", "", ""},
  };
  for (const Case& c : cases) {
    // Every case passes the same installer path, so the stem in the expected paths is always
    // MyMod.
    auto rewritten = counter_strike_path(c.path, {c.game, c.automatic, c.game_path, "C:\\Downloads\\MyMod.exe"});
    if (c.expected.empty()) {
      EXPECT_FALSE(rewritten) << c.name;
      continue;
    }
    ASSERT_TRUE(rewritten) << c.name;
    EXPECT_EQ(rewritten->path, c.expected) << c.name;
    EXPECT_EQ(rewritten->mod_folder, c.mod_folder) << c.name;
  }
}

// The stem of s.exe is s, and the path already holds a folder named s. The result keeps both,
// custom\s\s, and the mod folder must stop at the inserted one.
TEST(CounterStrike, mod_folder_is_the_first_rewritten_folder_even_when_the_name_repeats) {
  auto rewritten = counter_strike_path("cstrike\\s\\x.vmt", {9, true, "C:\\steamapps\\", "s.exe"});
  ASSERT_TRUE(rewritten);
  EXPECT_EQ(rewritten->path, "cstrike\\custom\\s\\s\\x.vmt");
  EXPECT_EQ(rewritten->mod_folder, "cstrike\\custom\\s");
}

// Only the text after the last dot is dropped, so My.Mod.exe gives My.Mod. A name with no dot is
// kept whole.
TEST(CounterStrike, installer_stem_drops_the_last_extension_only) {
  EXPECT_EQ(installer_stem("C:\\a\\MyMod.exe"), "MyMod");
  EXPECT_EQ(installer_stem("C:\\a\\My.Mod.exe"), "My.Mod");
  EXPECT_EQ(installer_stem("C:\\a\\NoDot"), "NoDot");
}

// The two rows are added as files[1] and files[2], each with a target path and a source file on
// disk. pack_copy must produce exactly the bytes copy_payload builds from the same paths and
// contents, including an empty file.
TEST(CopyPayload, packer_writes_the_manifest_files_as_the_action_reads_them) {
  platform::testing::TempFolder folder;
  platform::FileSystem& files = platform::native_file_system();
  ASSERT_TRUE(platform::testing::write_file(files, folder.join("src\\colours.dat"), "colours"));
  ASSERT_TRUE(platform::testing::write_file(files, folder.join("src\\empty.bin"), ""));
  records::testing::FakeTable table;
  table.files(&files);
  table.table("files", std::move(records::testing::FakeTable("files[1]").text("path", "data\\carcols.dat")
                                     .text("source", folder.join("src\\colours.dat"))));
  table.table("files", std::move(records::testing::FakeTable("files[2]").text("path", "empty.bin")
                                     .text("source", folder.join("src\\empty.bin"))));
  base::MemorySink out;
  ASSERT_TRUE(pack_copy(table, out));
  EXPECT_EQ(out.bytes(), copy_payload({{"data\\carcols.dat", "colours"}, {"empty.bin", ""}}));

  // A row with a parent step in its path must make pack_copy fail, and the message must name the
  // row, files[1].
  records::testing::FakeTable unsafe;
  unsafe.files(&files);
  unsafe.table("files", std::move(records::testing::FakeTable("files[1]").text("path", "..\\x")
                                      .text("source", folder.join("src\\empty.bin"))));
  base::MemorySink refused;
  base::Status status = pack_copy(unsafe, refused);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("files[1]"), std::string::npos) << status.error().message;
}

// pack_delete must emit the rows in order, matching delete_payload for the same paths.
TEST(DeletePayload, packer_writes_the_manifest_entries) {
  records::testing::FakeTable table;
  table.table("entries", std::move(records::testing::FakeTable().text("path", "data\\old.dat")));
  table.table("entries", std::move(records::testing::FakeTable().text("path", "old folder")));
  base::MemorySink out;
  ASSERT_TRUE(pack_delete(table, out));
  EXPECT_EQ(out.bytes(), delete_payload({"data\\old.dat", "old folder"}));

  // A path with a drive letter must make pack_delete fail.
  records::testing::FakeTable unsafe;
  unsafe.table("entries", std::move(records::testing::FakeTable().text("path", "C:\\Windows")));
  base::MemorySink refused;
  EXPECT_FALSE(pack_delete(unsafe, refused));
}

}  // namespace
}  // namespace varnel::actions
