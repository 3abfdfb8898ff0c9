// The "N5" and "N6" payloads: what their walkers accept and refuse, their ANSI text fields,
// and what varnel-pack writes from a manifest.
#include <gtest/gtest.h>

#include "actions/replace_string_payload.h"
#include "actions/settings_payload.h"
#include "base/text.h"
#include "records/fake_manifest.h"
#include "records/mod_package.h"
#include "replace_string_fixture.h"

namespace varnel::actions {
namespace {

using records::testing::FakeTable;
using testing::replace_entry;
using testing::replace_payload;
using testing::settings_payload;

// Both outputs are optional: pass consumed to learn where the walker stopped, and facts to get the
// name=value pairs it reports.
base::Status walk(const engine::RecordKind& kind, const std::vector<uint8_t>& payload, uint64_t* consumed = nullptr,
                  std::vector<engine::RecordFact>* facts = nullptr) {
  return records::testing::walk_payload(kind, payload, consumed, facts);
}

std::vector<std::string> fact_lines(const std::vector<engine::RecordFact>& facts) {
  std::vector<std::string> lines;
  for (const auto& fact : facts) lines.push_back(fact.name + "=" + fact.value);
  return lines;
}

// The nine 0xAB bytes after the payload show that the walker stops at the end of its last entry.
// The facts give path, search and both types, never the replacement. Search type 70000 is accepted
// with rtRestore, while the "search type" case below refuses kSearchTypeCount with rtReplace.
TEST(ReplaceStringPayload, walker_consumes_exactly_the_payload_and_names_the_entries) {
  const auto payload = replace_payload({replace_entry("data\\handling.cfg", stBegins, rtReplace, "BANSHEE", "B 1"),
                                        ReplaceEntry{70000, rtRestore, "a.txt", "new", "old", true}});
  EXPECT_EQ(payload.size(), kReplaceCountSize + 2 * kReplaceEntrySize);
  auto padded = payload;
  padded.resize(payload.size() + 9, 0xAB);
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(walk(replace_string_record_kind(), padded, &consumed, &facts));
  EXPECT_EQ(consumed, payload.size());
  EXPECT_EQ(fact_lines(facts), (std::vector<std::string>{"entries=2", "path[0]=data\\handling.cfg", "search[0]=BANSHEE",
                                                         "search_type[0]=0", "replace_type[0]=0", "path[1]=a.txt",
                                                         "search[1]=new", "search_type[1]=70000", "replace_type[1]=4"}));
}

TEST(ReplaceStringPayload, walker_refuses_broken_and_unsafe_payloads) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  const ReplaceEntry good = replace_entry("a.txt", stEquals, rtReplace, "a", "b");
  // count_too_big claims two entries over one entry's bytes. unterminated fills the whole search
  // field with 's', found after the count, both type fields and the path field, so no zero
  // remains. truncated removes the last byte of a second entry. The bad types use the count of
  // each kind, one past its last value.
  auto count_too_big = replace_payload({good});
  base::store_u32le(count_too_big.data(), 2);
  auto unterminated = replace_payload({good});
  const size_t search_field = kReplaceCountSize + 2 * kReplaceTypeFieldSize + kPathFieldSize;
  std::fill_n(unterminated.begin() + static_cast<std::ptrdiff_t>(search_field), kTextFieldSize, uint8_t{'s'});
  auto truncated = replace_payload({good, good});
  truncated.resize(truncated.size() - 1);
  ReplaceEntry bad_search = good;
  bad_search.search_type = kSearchTypeCount;
  ReplaceEntry bad_replace = good;
  bad_replace.replace_type = kReplaceTypeCount;
  const Case cases[] = {
      {"empty", {}, "entry count missing"},
      {"count", count_too_big, "entry count 2"},
      {"unterminated", unterminated, "terminating zero"},
      {"truncated", truncated, "entry count 2"},
      {"search type", replace_payload({bad_search}), "search type 3"},
      {"replace type", replace_payload({bad_replace}), "replace type " + std::to_string(kReplaceTypeCount)},
      {"parent", replace_payload({replace_entry("..\\x.txt", stEquals, rtReplace, "a", "b")}), "..\\x.txt"},
      {"absolute", replace_payload({replace_entry("\\x.txt", stEquals, rtReplace, "a", "b")}), "\\x.txt"},
      {"drive", replace_payload({replace_entry("C:\\x.txt", stEquals, rtReplace, "a", "b")}), "C:\\x.txt"},
      {"empty path", replace_payload({replace_entry("", stEquals, rtReplace, "a", "b")}), "empty"},
  };
  for (const Case& c : cases) {
    base::Status status = walk(replace_string_record_kind(), c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.code(), base::error::kInvalidData) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

// "Машина" takes six ANSI bytes plus a zero within the fixed kTextFieldSize field, and reading it
// back yields UTF-8 again. Characters outside the code page are refused, and so is a text of
// kTextFieldSize characters, which leaves no room for the zero. The empty sink shows that a
// refused entry writes no bytes at all, not even its valid path.
TEST(ReplaceStringPayload, texts_are_ansi_in_the_payload_and_must_fit_the_code_page) {
  base::MemorySink out;
  ASSERT_TRUE(write_ansi_field(out, "Машина"));
  ASSERT_EQ(out.bytes().size(), kTextFieldSize);
  EXPECT_EQ(std::string(out.bytes().begin(), out.bytes().begin() + 7), base::utf8_to_ansi("Машина") + '\0');
  base::MemorySource in(out.bytes());
  auto back = read_ansi_field(in);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, "Машина");

  base::MemorySink refused;
  EXPECT_FALSE(write_ansi_field(refused, "汽车"));
  EXPECT_FALSE(write_ansi_field(refused, std::string(kTextFieldSize, 'x')));
  EXPECT_FALSE(write_replace_entry(refused, replace_entry("a.txt", stEquals, rtRestore, "ok", "汽车")));
  EXPECT_TRUE(refused.bytes().empty());
}

// The manifest names "begins" and "insert_after" map to stBegins and rtInsertAfter, and inserting
// 1 reads back as true. Nothing may remain after the one entry.
TEST(ReplaceStringPayload, pack_writes_entries_from_the_manifest) {
  FakeTable table;
  table.table("entries", FakeTable("entries[0]")
                             .text("path", "data\\handling.cfg")
                             .text("search", "BANSHEE")
                             .text("replacement", "BANSHEE 1")
                             .text("search_type", "begins")
                             .text("replace_type", "insert_after")
                             .number("inserting", 1));
  base::MemorySink out;
  ASSERT_TRUE(pack_replace_string(table, out));
  base::MemorySource in(out.bytes());
  ASSERT_EQ(*read_replace_count(in), 1u);
  auto entry = read_replace_entry(in);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->search_type, stBegins);
  EXPECT_EQ(entry->replace_type, rtInsertAfter);
  EXPECT_EQ(entry->path, "data\\handling.cfg");
  EXPECT_EQ(entry->replacement, "BANSHEE 1");
  EXPECT_TRUE(entry->inserting);
  EXPECT_EQ(in.remaining(), 0u);
}

TEST(ReplaceStringPayload, pack_refuses_what_an_installer_cannot_carry) {
  auto entry = [](std::string path, std::string search_type, std::string replace_type) {
    return FakeTable("entries[0]")
        .text("path", std::move(path))
        .text("search", "a")
        .text("replacement", "b")
        .text("search_type", std::move(search_type))
        .text("replace_type", std::move(replace_type));
  };
  struct Case {
    std::string name;
    FakeTable entry;
    std::string message;
  };
  // The manifest refuses an unknown search type name, the undo-only replace type "restore", an
  // inserting value other than 0 or 1, and a replacement outside the ANSI code page.
  const Case cases[] = {
      {"path", entry("..\\x", "begins", "replace"), "..\\x"},
      {"search type", entry("a.txt", "starts", "replace"), "search_type \"starts\""},
      {"undo-only type", entry("a.txt", "begins", "restore"), "replace_type \"restore\""},
      {"inserting", entry("a.txt", "begins", "replace").number("inserting", 2), "inserting"},
      {"code page", entry("a.txt", "begins", "replace").text("replacement", "汽车"), "ANSI code page"},
  };
  for (const Case& c : cases) {
    FakeTable table;
    table.table("entries", c.entry);
    base::MemorySink out;
    base::Status status = pack_replace_string(table, out);
    ASSERT_FALSE(status) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

TEST(SettingsPayload, walker_consumes_exactly_the_payload_and_refuses_what_is_broken) {
  // key_number 3 and the value do not appear in the facts; only the count, path and key do. A
  // single padding byte checks that the walker stops at the entry's end.
  const auto payload = settings_payload({{"data\\carcols.dat", 3, "admiral,", "1,1"}});
  EXPECT_EQ(payload.size(), kSettingsCountSize + kSettingsEntrySize);
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  auto padded = payload;
  padded.push_back(0xCD);
  ASSERT_TRUE(walk(settings_record_kind(), padded, &consumed, &facts));
  EXPECT_EQ(consumed, payload.size());
  EXPECT_EQ(fact_lines(facts), (std::vector<std::string>{"entries=1", "path[0]=data\\carcols.dat", "key[0]=admiral,"}));

  auto count_too_big = payload;
  base::store_u32le(count_too_big.data(), 5);
  // The value field is the last kTextFieldSize bytes of the entry, so filling it with 'v' removes
  // its terminating zero.
  auto unterminated = payload;
  std::fill_n(unterminated.end() - static_cast<std::ptrdiff_t>(kTextFieldSize), kTextFieldSize, uint8_t{'v'});
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  const Case cases[] = {
      {"empty", {}, "entry count missing"},
      {"count", count_too_big, "entry count 5"},
      {"unterminated value", unterminated, "terminating zero"},
      {"parent", settings_payload({{"data\\..\\..\\x", 0, "a", "b"}}), "data\\..\\..\\x"},
      {"device", settings_payload({{"con", 0, "a", "b"}}), "con"},
  };
  for (const Case& c : cases) {
    base::Status status = walk(settings_record_kind(), c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.code(), base::error::kInvalidData) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

TEST(SettingsPayload, pack_writes_entries_and_refuses_a_key_that_would_match_every_line) {
  FakeTable table;
  table.table("entries", FakeTable("entries[0]")
                             .text("path", "data\\carcols.dat")
                             .text("key", "admiral,")
                             .text("value", "1,1")
                             .number("key_number", 4));
  base::MemorySink out;
  ASSERT_TRUE(pack_settings(table, out));
  base::MemorySource in(out.bytes());
  ASSERT_EQ(*read_settings_count(in), 1u);
  auto entry = read_settings_entry(in);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->key_number, 4);
  EXPECT_EQ(entry->key, "admiral,");
  EXPECT_EQ(entry->value, "1,1");
  EXPECT_EQ(in.remaining(), 0u);

  // A key of only a space and a tab is refused, as the test's name says, because it would match
  // every line. key_number 256 is refused while 4 is accepted.
  for (auto [name, item] : {std::pair{"blank key", FakeTable("e").text("path", "a.txt").text("key", " \t").text("value", "1")},
                            std::pair{"key number", FakeTable("e").text("path", "a.txt").text("key", "k").text("value", "1")
                                                        .number("key_number", 256)}}) {
    FakeTable bad;
    bad.table("entries", item);
    base::MemorySink ignored;
    EXPECT_FALSE(pack_settings(bad, ignored)) << name;
  }
}

}  // namespace
}  // namespace varnel::actions
