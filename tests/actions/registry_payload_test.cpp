// The "N7" payload: what its walker accepts and refuses, and its packer.
#include <gtest/gtest.h>

#include "actions/registry_payload.h"
#include "records/fake_manifest.h"
#include "records/mod_package.h"

namespace varnel::actions {
namespace {

// Writes the count and then each entry; a refused entry fails the test but still returns what was
// written.
std::vector<uint8_t> registry_payload(const std::vector<TData>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(write_registry_count(out, static_cast<uint32_t>(entries.size())));
  for (const TData& data : entries) EXPECT_TRUE(write_registry_entry(out, data));
  return out.take();
}

// consumed and facts are optional outputs, filled only when a pointer is given.
base::Status walk(const std::vector<uint8_t>& payload, uint64_t* consumed = nullptr,
                  std::vector<engine::RecordFact>* facts = nullptr) {
  return records::testing::walk_payload(registry_record_kind(), payload, consumed, facts);
}

// The nine 0xAB bytes after the payload must not be read: consumed has to equal the count field
// plus exactly two entry sizes. The facts give the count first, then model, id and name for each
// index, and the non-ASCII UTF-8 name comes back unchanged.
TEST(RegistryPayload, walker_consumes_exactly_the_entries_and_describe_names_them) {
  const auto payload = registry_payload({{411, 15067, "Infernus"}, {522, 15067, "NRG-500 «Север»"}});
  ASSERT_EQ(payload.size(), kRegistryCountSize + 2 * kRegistryEntrySize);
  auto padded = payload;
  padded.resize(payload.size() + 9, 0xAB);
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(walk(padded, &consumed, &facts));
  EXPECT_EQ(consumed, payload.size());
  std::vector<std::string> lines;
  for (const auto& fact : facts) lines.push_back(fact.name + "=" + fact.value);
  EXPECT_EQ(lines, (std::vector<std::string>{"entries=2", "model[0]=411", "id[0]=15067", "name[0]=Infernus",
                                             "model[1]=522", "id[1]=15067", "name[1]=NRG-500 «Север»"}));
}

TEST(RegistryPayload, walker_refuses_broken_payloads) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // The count field says 2 while only one entry follows.
  auto count_too_big = registry_payload({{1, 2, "a"}});
  base::store_u32le(count_too_big.data(), 2);
  // An empty payload whose count field claims the largest u32 value.
  auto huge_count = registry_payload({});
  base::store_u32le(huge_count.data(), 0xFFFFFFFF);
  auto unterminated = registry_payload({{1, 2, "a"}});
  // The whole name field of the first entry is filled with 'a', so it holds no terminating zero;
  // the field starts after the count, model number and identifier.
  std::fill_n(unterminated.begin() + kRegistryCountSize + kModelNumberSize + kModelIdentifierSize, kModelNameFieldSize,
              uint8_t{'a'});
  auto not_utf8 = registry_payload({{1, 2, "ab"}});
  // The first name byte becomes 0xC3, which starts a two-byte UTF-8 sequence, but the byte after
  // it is 'b', which is not a continuation byte.
  not_utf8[kRegistryCountSize + kModelNumberSize + kModelIdentifierSize] = 0xC3;
  auto truncated = registry_payload({{1, 2, "a"}, {3, 4, "b"}});
  // With one byte cut from the second entry, the failure is still reported against the count of 2.
  truncated.resize(truncated.size() - 1);
  // Every case must fail with kInvalidData, and its message must contain the listed text.
  const Case cases[] = {
      {"count", count_too_big, "entry count 2"},
      {"huge count", huge_count, "entry count 4294967295"},
      {"unterminated", unterminated, "terminating zero"},
      {"not utf-8", not_utf8, "not UTF-8"},
      {"truncated", truncated, "entry count 2"},
      {"empty", {}, "entry count missing"},
  };
  for (const Case& c : cases) {
    base::Status status = walk(c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_EQ(status.code(), base::error::kInvalidData) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

TEST(RegistryPayload, entry_round_trips_and_names_that_do_not_fit_are_refused_before_writing) {
  // The longest name that fits is one byte shorter than the field, leaving room for the
  // terminating zero.
  const TData longest{7, 8, std::string(kModelNameFieldSize - 1, 'n')};
  base::MemorySink out;
  // This writes a count of 1 and the entry, so reading them back must leave no byte in the source.
  ASSERT_TRUE(write_registry_payload_one(out, longest));
  base::MemorySource in(out.bytes());
  auto count = read_registry_count(in);
  ASSERT_TRUE(count);
  EXPECT_EQ(*count, 1u);
  auto entry = read_registry_entry(in);
  ASSERT_TRUE(entry);
  EXPECT_EQ(*entry, longest);
  EXPECT_EQ(in.remaining(), 0u);

  // A name one byte too long and a name that is not UTF-8 are both refused before any byte reaches
  // the sink.
  for (const std::string& name : {longest.name + "n", std::string("\xFF")}) {
    base::MemorySink refused;
    EXPECT_FALSE(write_registry_entry(refused, {1, 2, name}));
    EXPECT_TRUE(refused.bytes().empty());
  }
}

TEST(RegistryPayload, packer_writes_the_manifest_entries_and_names_the_bad_one) {
  using records::testing::FakeTable;
  FakeTable table;
  // Entries are added under one "entries" list; the second entry shows that zero numbers and an
  // empty name are accepted.
  table.table("entries", std::move(FakeTable("entries[1]").number("model", 411).number("id", 15067).text("name", "Infernus")));
  table.table("entries", std::move(FakeTable("entries[2]").number("model", 0).number("id", 0).text("name", "")));
  base::MemorySink out;
  ASSERT_TRUE(pack_registry(table, out));
  EXPECT_EQ(out.bytes(), registry_payload({{411, 15067, "Infernus"}, {0, 0, ""}}));

  FakeTable missing;
  // An entry without "id" is refused.
  missing.table("entries", std::move(FakeTable("entries[1]").number("model", 411).text("name", "Infernus")));
  base::MemorySink refused_missing;
  EXPECT_FALSE(pack_registry(missing, refused_missing));

  // A name that fills the whole field leaves no room for the zero, and the error message names the
  // entry, "entries[1]".
  FakeTable too_long;
  too_long.table("entries", std::move(FakeTable("entries[1]").number("model", 1).number("id", 2).text(
                                "name", std::string(kModelNameFieldSize, 'n'))));
  base::MemorySink refused_long;
  base::Status status = pack_registry(too_long, refused_long);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("entries[1]"), std::string::npos) << status.error().message;
}

}  // namespace
}  // namespace varnel::actions
