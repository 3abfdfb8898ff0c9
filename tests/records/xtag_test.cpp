// The X-tag record and its display components: what they publish and show, what the
// uninstall package receives, and which payloads the walker refuses.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "records/fake_manifest.h"
#include "records/payload_fields.h"
#include "records/presentation_payloads.h"
#include "records/xtag_display.h"

namespace varnel::records {
namespace {

using testing::load_presentation;
using testing::written_back;

// One call to show on a label component.
struct Shown {
  std::string caption;
  std::string text;
};

// Label component that records each show call instead of displaying it.
class RecordingLabels : public CaptionedText {
 public:
  void show(const std::string& caption, const std::string& text) override { shown.push_back({caption, text}); }
  std::vector<Shown> shown;
};

// A tag record with two display components linked to it: the header shows author, mail and web,
// the uploader component the uploader name, each through its own recording label.
class XTags : public ::testing::Test {
 protected:
  XTags() {
    data_.wActionManager(&manager_);
    header_.wXTAGData(&data_);
    uploader_.wXTAGData(&data_);
    header_.wAutorName(&author_labels_);
    header_.wEMail(&mail_labels_);
    header_.wWeb(&web_labels_);
    uploader_.wUploader(&uploader_labels_);
  }
  // Loads a presentation with one V3 record; a false status fails the test with its message.
  void load(const std::vector<uint8_t>& payload) {
    load_presentation(manager_, folder_, {{"V3", payload}});
    ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  }
  std::string stored(std::string_view section, std::string_view key) {
    return manager_.ModData().ReadString(section, key, "<none>");
  }

  platform::testing::TempFolder folder_;
  engine::TRVActionManager manager_;
  TRVXTEGData data_;
  TRVCustomHeaderData header_;
  TRVUpploaderDescriptionData uploader_;
  RecordingLabels author_labels_;
  RecordingLabels mail_labels_;
  RecordingLabels web_labels_;
  RecordingLabels uploader_labels_;
};

TEST_F(XTags, sample_uploader_is_published_and_only_its_labels_are_shown) {
  const std::vector<uint8_t> payload = testing::xtags({{kTagUploaderName, 854, "Driver99"}});
  // Layout as the walker test patches it: count at 0, then per entry tag at 4, value at 8, text
  // length at 12 and the text: 4 + 12 + 8 = 24.
  ASSERT_EQ(payload.size(), 24u);
  manager_.wCurrentLanguage("EN");
  load(payload);
  // Each entry is stored under XTags by its tag number: the text under "4", the value under
  // "4_ID".
  EXPECT_EQ(stored("XTags", "4"), "Driver99");
  EXPECT_EQ(stored("XTags", "4_ID"), "854");
  EXPECT_EQ(stored("UPLOADER_DESCRIPTION", "UPLOADER_NAME"), "Driver99");
  // The author keys are written empty, not left absent, when no author tags are present.
  for (std::string_view key : {"AUTOR_NAME", "AUTOR_WEB", "AUTOR_MAIL"}) EXPECT_EQ(stored("AUTOR_DESCRIPTION", key), "") << key;
  // Only a component whose tag is present is shown, captioned in the language set before load.
  ASSERT_EQ(uploader_labels_.shown.size(), 1u);
  EXPECT_EQ(uploader_labels_.shown[0].caption, "Uploader:");
  EXPECT_EQ(uploader_labels_.shown[0].text, "Driver99");
  EXPECT_TRUE(author_labels_.shown.empty());
  EXPECT_TRUE(mail_labels_.shown.empty());
  EXPECT_TRUE(web_labels_.shown.empty());
  EXPECT_EQ(written_back(data_), payload);
}

TEST_F(XTags, author_block_is_published_and_captioned_in_the_current_language) {
  manager_.wCurrentLanguage("RU");
  // Entries come in any order; each reaches its own key by tag.
  load(testing::xtags({{kTagAuthorWeb, 0, "site.example"}, {kTagAuthorMail, 0, "a@site.example"}, {kTagAuthorName, 0, "R&D Team"}}));
  EXPECT_EQ(stored("AUTOR_DESCRIPTION", "AUTOR_NAME"), "R&D Team");
  EXPECT_EQ(stored("AUTOR_DESCRIPTION", "AUTOR_MAIL"), "a@site.example");
  EXPECT_EQ(stored("AUTOR_DESCRIPTION", "AUTOR_WEB"), "site.example");
  ASSERT_EQ(author_labels_.shown.size(), 1u);
  EXPECT_EQ(author_labels_.shown[0].caption, "Автор:");
  EXPECT_EQ(author_labels_.shown[0].text, "R&D Team");
  ASSERT_EQ(web_labels_.shown.size(), 1u);
  EXPECT_EQ(web_labels_.shown[0].caption, "Сайт автора:");
  EXPECT_TRUE(uploader_labels_.shown.empty());

  struct Case {
    std::string language;
    std::string author;
    std::string web;
  };
  // Changing the language and calling RefreshDataControls shows the labels again with that
  // language's captions; lower-case "de" is matched, and the unknown "XX" gets empty captions.
  for (const Case& c : {Case{"EN", "Autor:", "Web Site to Autor:"}, Case{"de", "Der Autor:", "Seite:"},
                        Case{"FR", "Auteur:", "Site:"}, Case{"XX", "", ""}}) {
    manager_.wCurrentLanguage(c.language);
    header_.RefreshDataControls();
    EXPECT_EQ(author_labels_.shown.back().caption, c.author) << c.language;
    EXPECT_EQ(web_labels_.shown.back().caption, c.web) << c.language;
  }
}

TEST_F(XTags, value_keys_are_written_back_as_whole_numbers) {
  struct Case {
    std::string text;
    uint32_t written;
  };
  // The value key is read as a whole unsigned 32-bit number: "12.9" keeps 12 and 4294967295 is the
  // top; text that is not a number, empty, negative or one past the top leaves the loaded 854.
  for (const Case& c : {Case{"12.9", 12}, Case{"7", 7}, Case{"0", 0}, Case{"4294967295", 4294967295u},
                        Case{"abc", 854}, Case{"", 854}, Case{"-3", 854}, Case{"4294967296", 854}}) {
    // Reloaded on every case so the store starts from 854 again.
    load(testing::xtags({{kTagUploaderName, 854, "Driver99"}}));
    manager_.ModData().WriteString("XTags", "4_ID", c.text);
    EXPECT_EQ(written_back(data_), testing::xtags({{kTagUploaderName, c.written, "Driver99"}})) << c.text;
  }
}

TEST_F(XTags, texts_are_written_back_as_the_store_holds_them_then) {
  load(testing::xtags({{kTagAuthorName, 1, "Old"}, {kTagReplacedModel, 411, ""}}));
  // Write-back reads the store as it is at write time; the author name sits under key "3" and the
  // replaced model's value under "10_ID".
  manager_.ModData().WriteString("XTags", "3", "A much longer name");
  manager_.ModData().WriteString("XTags", "10_ID", "560");
  const std::vector<uint8_t> expected = testing::xtags({{kTagAuthorName, 1, "A much longer name"}, {kTagReplacedModel, 560, ""}});
  // GetDataSize follows the stored text too, so it grows with the longer name.
  EXPECT_EQ(data_.GetDataSize(), expected.size());
  EXPECT_EQ(written_back(data_), expected);
}

TEST_F(XTags, text_ends_at_its_first_zero_byte) {
  // The text is cut at its first zero byte both in the store and in write-back, which sends length
  // 4.
  load(testing::xtags({{kTagUploaderName, 1, std::string("Name\0rest", 9)}}));
  EXPECT_EQ(stored("XTags", "4"), "Name");
  EXPECT_EQ(written_back(data_), testing::xtags({{kTagUploaderName, 1, "Name"}}));
}

TEST_F(XTags, no_entries_publish_nothing_and_stay_four_bytes) {
  load(testing::xtags({}));
  // No entries leave no XTags keys, yet UPLOADER_NAME is still written empty; write-back is the
  // 4-byte zero count.
  EXPECT_EQ(stored("XTags", "4"), "<none>");
  EXPECT_EQ(stored("UPLOADER_DESCRIPTION", "UPLOADER_NAME"), "");
  EXPECT_TRUE(uploader_labels_.shown.empty());
  EXPECT_EQ(written_back(data_), std::vector<uint8_t>(4, 0));
}

TEST_F(XTags, nothing_is_written_back_without_a_record) {
  load_presentation(manager_, folder_, {});
  // Without a V3 record the size is 0, not 4.
  EXPECT_EQ(data_.GetDataSize(), 0u);
}

// A component linked and destroyed before the header links; the header links twice to the same
// record; destroying the record then clears the header's link, and LoadXtags on the unlinked
// header leaves the author empty.
TEST(XTagLinks, a_display_component_can_go_before_its_record_and_after_it) {
  engine::TRVActionManager manager;
  auto data = std::make_unique<TRVXTEGData>();
  data->wActionManager(&manager);
  {
    TRVUpploaderDescriptionData gone;
    gone.wXTAGData(data.get());
  }
  TRVCustomHeaderData header;
  header.wXTAGData(data.get());
  header.wXTAGData(data.get());
  EXPECT_EQ(header.rXTAGData(), data.get());
  data.reset();
  EXPECT_EQ(header.rXTAGData(), nullptr);
  header.LoadXtags();
  EXPECT_EQ(header.author(), "");
}

// Both offsets start at 4 and each set value is clamped into 4..30: 50 reads 30, 0 reads 4, 12
// stays.
TEST(XTagLayout, label_offsets_are_kept_between_4_and_30) {
  TRVCustomHeaderData header;
  EXPECT_EQ(header.rTopFirstLabel(), 4);
  for (auto [set, read] : {std::pair{50, 30}, std::pair{0, 4}, std::pair{12, 12}}) {
    header.wTopFirstLabel(set);
    header.wLeftFirstLabel(set);
    EXPECT_EQ(header.rTopFirstLabel(), read);
    EXPECT_EQ(header.rLeftFirstLabel(), read);
  }
}

TEST(XTagPayload, walker_refuses_counts_and_lengths_past_the_end) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // long_text claims 4 bytes where "abc" follows; huge_text claims one byte over kMaxTextSize.
  std::vector<uint8_t> long_text = testing::xtags({{4, 1, "abc"}});
  base::store_u32le(&long_text[12], 4);
  std::vector<uint8_t> huge_text = testing::xtags({{4, 1, "abc"}});
  base::store_u32le(&huge_text[12], kMaxTextSize + 1);
  // A 16-byte text leaves enough for a count of 2 to pass the count check, so the failure is the
  // missing second head, named entry 1; too_many's 3-byte text is too short and fails at the
  // count.
  std::vector<uint8_t> many = testing::xtags({{4, 1, "0123456789abcdef"}});
  base::store_u32le(&many[0], 2);
  std::vector<uint8_t> too_many = testing::xtags({{4, 1, "abc"}});
  base::store_u32le(&too_many[0], 2);
  for (const Case& c : {Case{"empty", {}, "entry count cut short"}, Case{"count", too_many, "entry count 2 does not fit"},
                        Case{"head", many, "entry 1 head cut short"}, Case{"text", long_text, "text length 4 does not fit"},
                        Case{"limit", huge_text, "exceeds the limit"}}) {
    // Each payload is walked with and without collecting facts, and the error must match either
    // way.
    for (bool describe : {false, true}) {
      std::vector<engine::RecordFact> facts;
      const base::Status status =
          testing::walk_payload(xtag_record_kind(), c.payload, nullptr, describe ? &facts : nullptr);
      ASSERT_FALSE(status) << c.name;
      EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
    }
  }
}

TEST(XTagPack, manifest_entries_round_trip_through_walker_reader_and_write_back) {
  testing::FakeTable table;
  testing::FakeTable author;
  // No value given: the author entry packs value 0.
  author.number("tag", kTagAuthorName).text("text", "Ivan");
  testing::FakeTable uploader;
  uploader.number("tag", kTagUploaderName).number("value", 854).text("text", "Driver99");
  table.table("entries", author).table("entries", uploader);
  base::MemorySink out;
  ASSERT_TRUE(pack_xtags(table, out));
  EXPECT_EQ(out.bytes(), testing::xtags({{kTagAuthorName, 0, "Ivan"}, {kTagUploaderName, 854, "Driver99"}}));

  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  ASSERT_TRUE(testing::walk_payload(xtag_record_kind(), out.bytes(), &consumed, &facts));
  EXPECT_EQ(consumed, out.bytes().size());
  ASSERT_EQ(facts.size(), 3u);
  // Facts are the count and one per entry, shown as "tag (value): text".
  EXPECT_EQ(facts[2].value, "4 (854): Driver99");

  platform::testing::TempFolder folder;
  engine::TRVActionManager manager;
  TRVXTEGData data;
  data.wActionManager(&manager);
  load_presentation(manager, folder, {{"V3", out.bytes()}});
  EXPECT_EQ(written_back(data), out.bytes());

  testing::FakeTable no_tag;
  no_tag.text("text", "x");
  testing::FakeTable refused;
  refused.table("entries", no_tag);
  // An entry with no tag makes pack_xtags fail.
  EXPECT_FALSE(pack_xtags(refused, out));
}

}  // namespace
}  // namespace varnel::records
