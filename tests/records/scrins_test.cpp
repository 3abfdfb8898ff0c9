// The screenshot record: what it hands to the window, what it keeps for the uninstaller,
// and which payloads its walker refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "engine/action_manager.h"
#include "records/fake_manifest.h"
#include "records/payload_fields.h"
#include "records/presentation_payloads.h"
#include "records/scrins_reader.h"

namespace varnel::records {
namespace {

using testing::bytes_of;
using testing::load_presentation;
using testing::Screenshot;
using testing::written_back;

// One OnScrinLoad call as the fixture keeps it: the format, its own copy of the picture bytes so
// the checks after load do not depend on the picture object, and the index the reader passed.
struct Raised {
  ScrinFormat format;
  std::string bytes;
  int index;
};

// Links a screenshot reader to its own action manager in the constructor, before any load, and
// appends one Raised entry for every OnScrinLoad call the reader makes.
class Scrins : public ::testing::Test {
 protected:
  Scrins() {
    record_.wActionManager(&manager_);
    record_.OnScrinLoad = [this](const ScrinPicture& picture, int& index) {
      raised_.push_back({picture.format, std::string(picture.bytes.begin(), picture.bytes.end()), index});
    };
  }
  // Loads a presentation holding a single V2 record with the given payload. LoadError yields a
  // status that is true on success; on failure its message is printed.
  void load(const std::vector<uint8_t>& payload) {
    load_presentation(manager_, folder_, {{"V2", payload}});
    ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  }

  platform::testing::TempFolder folder_;
  engine::TRVActionManager manager_;
  TRVScrinsReader record_;
  std::vector<Raised> raised_;
};

// Builds a picture whose first four bytes are the JPEG start-of-image and APP0 markers, padded
// with fill up to size; a size under 4 would cut the markers.
std::string jpeg(size_t size, char fill) {
  std::string bytes = "\xFF\xD8\xFF\xE0";
  bytes.resize(size, fill);
  return bytes;
}

TEST_F(Scrins, sample_screenshot_is_raised_once_and_kept_whole) {
  const std::string picture = jpeg(100155, 'j');
  const std::vector<uint8_t> payload = testing::scrins({{1, picture}});
  load(payload);
  ASSERT_EQ(raised_.size(), 1u);
  EXPECT_EQ(raised_[0].format, ScrinFormat::kJpeg);
  EXPECT_EQ(raised_[0].index, 0);
  EXPECT_EQ(raised_[0].bytes, picture);
  // One picture costs a 4-byte count, a 5-byte head (format byte at offset 4, 32-bit size at
  // offset 5, as the walker test patches them) and its bytes: 4 + 5 + 100155 = 100164.
  EXPECT_EQ(record_.GetDataSize(), 100164u);
  EXPECT_EQ(written_back(record_), payload);
}

TEST_F(Scrins, unknown_format_uses_up_its_index_and_stays_in_the_payload) {
  const std::vector<uint8_t> payload =
      testing::scrins({{1, jpeg(40, 'a')}, {7, "not shown"}, {1, jpeg(30, 'b')}, {4, "\x89PNG"}});
  load(payload);
  // Format 7 is not raised, yet it uses up index 1, so the second JPEG gets index 2 and the PNG
  // index 3; write-back still holds all four pictures.
  ASSERT_EQ(raised_.size(), 3u);
  EXPECT_EQ(raised_[0].index, 0);
  EXPECT_EQ(raised_[1].index, 2);
  EXPECT_EQ(raised_[1].bytes, jpeg(30, 'b'));
  EXPECT_EQ(raised_[2].index, 3);
  EXPECT_EQ(raised_[2].format, ScrinFormat::kPng);
  EXPECT_EQ(written_back(record_), payload);
}

TEST_F(Scrins, no_pictures_is_a_four_byte_record_both_ways) {
  load(testing::scrins({}));
  EXPECT_TRUE(raised_.empty());
  // Zero pictures still write back a 4-byte count of zero, not an empty payload.
  EXPECT_EQ(written_back(record_), std::vector<uint8_t>(4, 0));
}

TEST_F(Scrins, nothing_is_written_back_without_a_record) {
  load_presentation(manager_, folder_, {});
  // With no V2 record there is nothing kept, so the size is 0 rather than the 4 bytes of an empty
  // record.
  EXPECT_EQ(record_.GetDataSize(), 0u);
}

TEST_F(Scrins, reading_again_keeps_one_payload) {
  const std::vector<uint8_t> payload = testing::scrins({{3, "GIF89a"}});
  load(payload);
  // A second LoadData raises the picture again, two calls in all, but the kept payload is
  // replaced, not appended.
  manager_.LoadData();
  EXPECT_EQ(written_back(record_), payload);
  EXPECT_EQ(raised_.size(), 2u);
}

TEST(ScrinsPayload, walker_refuses_counts_and_sizes_past_the_end) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // Patched below: long_picture claims 4 bytes where only "abc" follows, and huge_picture claims
  // one byte over the limit.
  std::vector<uint8_t> long_picture = testing::scrins({{1, "abc"}});
  base::store_u32le(&long_picture[5], 4);
  std::vector<uint8_t> huge_picture = testing::scrins({{1, "abc"}});
  base::store_u32le(&huge_picture[5], kMaxPictureSize + 1);
  // Eight picture bytes leave enough after the count for a count of 2 to pass the count check, so
  // the failure lands on the missing second head, which is named picture 1.
  std::vector<uint8_t> many = testing::scrins({{1, "abcdefgh"}});
  base::store_u32le(&many[0], 2);
  // The "count" case is a count of 2 and one head (format 1, size 0): five bytes, too few for two
  // heads, so the walker rejects the count before reaching any picture.
  for (const Case& c : {Case{"empty", {}, "picture count"}, Case{"cut count", {1, 0}, "picture count"},
                        Case{"count", bytes_of(std::string("\x02\0\0\0\x01\0\0\0\0", 9)), "picture count 2 does not fit"},
                        Case{"head", many, "picture 1 head cut short"},
                        Case{"size", long_picture, "picture size 4 does not fit"},
                        Case{"limit", huge_picture, "exceeds the limit"}}) {
    // Runs the record kind's walker on its own, with no reader or manager.
    const base::Status status = testing::walk_payload(scrins_record_kind(), c.payload);
    ASSERT_FALSE(status) << c.name;
    EXPECT_NE(status.error().message.find(c.message), std::string::npos) << c.name << ": " << status.error().message;
  }
}

TEST(ScrinsPayload, walk_consumes_exactly_the_payload_and_describes_it) {
  const std::vector<uint8_t> payload = testing::scrins({{1, "jpeg"}, {9, "x"}});
  uint64_t consumed = 0;
  std::vector<engine::RecordFact> facts;
  // The walker must consume exactly the payload; its facts are the count, then one per picture, a
  // known format by name and an unknown one by its number.
  ASSERT_TRUE(testing::walk_payload(scrins_record_kind(), payload, &consumed, &facts));
  EXPECT_EQ(consumed, payload.size());
  ASSERT_EQ(facts.size(), 3u);
  EXPECT_EQ(facts[0].value, "2");
  EXPECT_EQ(facts[1].value, "jpeg, 4 bytes");
  EXPECT_EQ(facts[2].value, "format 9, 1 bytes");
}

class ScrinsPack : public ::testing::Test {
 protected:
  // Writes bytes to a file in the temp folder and returns that path, for use as a screenshot
  // source.
  std::string file(const std::string& name, const std::string& bytes) {
    EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), folder_.join(name), bytes));
    return folder_.join(name);
  }
  // Builds a manifest table with one "screenshots" subtable per shot and the native file system,
  // so pack_scrins reads real source files.
  testing::FakeTable table_with(std::vector<testing::FakeTable> shots) {
    testing::FakeTable table;
    table.files(&platform::native_file_system());
    for (auto& shot : shots) table.table("screenshots", std::move(shot));
    return table;
  }
  platform::testing::TempFolder folder_;
};

TEST_F(ScrinsPack, manifest_pictures_round_trip_through_walker_reader_and_write_back) {
  testing::FakeTable by_extension;
  // No format given: the extension decides, matched regardless of case, so .JPG packs as format 1.
  by_extension.text("source", file("one.JPG", jpeg(20, 'x')));
  testing::FakeTable by_name;
  // An explicit format overrides the .bin extension; "gif" packs as format 3.
  by_name.text("source", file("two.bin", "GIF89a...")).text("format", "gif");
  testing::FakeTable png;
  png.text("source", file("three.png", "\x89PNG\r\n"));
  base::MemorySink out;
  ASSERT_TRUE(pack_scrins(table_with({by_extension, by_name, png}), out));
  // Pictures are packed in manifest order.
  EXPECT_EQ(out.bytes(), testing::scrins({{1, jpeg(20, 'x')}, {3, "GIF89a..."}, {4, "\x89PNG\r\n"}}));

  uint64_t consumed = 0;
  // The packed bytes then pass the walker whole, load through a reader that raises all three, and
  // write back unchanged.
  ASSERT_TRUE(testing::walk_payload(scrins_record_kind(), out.bytes(), &consumed));
  EXPECT_EQ(consumed, out.bytes().size());
  engine::TRVActionManager manager;
  TRVScrinsReader record;
  record.wActionManager(&manager);
  int raised = 0;
  record.OnScrinLoad = [&](const ScrinPicture&, int&) { ++raised; };
  load_presentation(manager, folder_, {{"V2", out.bytes()}});
  EXPECT_EQ(raised, 3);
  EXPECT_EQ(written_back(record), out.bytes());
}

TEST_F(ScrinsPack, unknown_formats_and_missing_files_are_refused) {
  struct Case {
    std::string name;
    testing::FakeTable shot;
  };
  testing::FakeTable no_extension;
  no_extension.text("source", file("shot.tif", "II*"));
  testing::FakeTable bad_name;
  bad_name.text("source", file("shot.jpg", "x")).text("format", "tiff");
  testing::FakeTable missing;
  missing.text("source", folder_.join("absent.jpg"));
  for (const Case& c : {Case{"extension", no_extension}, Case{"format", bad_name}, Case{"missing", missing}}) {
    base::MemorySink out;
    // A .tif extension, a "tiff" format name and a source that does not exist each make
    // pack_scrins fail.
    EXPECT_FALSE(pack_scrins(table_with({c.shot}), out)) << c.name;
  }
}

}  // namespace
}  // namespace varnel::records
