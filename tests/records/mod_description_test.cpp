// The mod description record: what it reads, publishes, shows and writes back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/bytes.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "platform/testing/test_files.h"
#include "records/fake_manifest.h"
#include "records/mod_description_data.h"
#include "records/mod_package.h"

namespace varnel::records {
namespace {

using testing::build_package;
using testing::installer_header;
using testing::mod_description;

// Keeps every value the record shows, in order, so a test sees both what was shown and how often.
class RecordingView : public ModDescriptionView {
 public:
  void set_name(const std::string& name) override { names.push_back(name); }
  void set_description(const std::string& description) override { descriptions.push_back(description); }
  std::vector<std::string> names;
  std::vector<std::string> descriptions;
};

class ModDescription : public ::testing::Test {
 protected:
  // The record gets the manager it reports to and the view it shows on before any load.
  ModDescription() {
    record_.wActionManager(&manager_);
    record_.wView(&view_);
  }
  // Wraps the payload as the only record, tagged "V1", of a package file in the temp folder, and
  // has the manager read it; the wired record fills from it during LoadData.
  void load(const std::vector<uint8_t>& payload) {
    const std::string file = folder_.join("Mod.exe");
    std::string bytes;
    // build_package yields uint8_t bytes and write_file takes a string, so each byte is copied
    // over as a char.
    for (uint8_t b : build_package({{"V1", payload}}, {})) bytes.push_back(static_cast<char>(b));
    ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
    manager_.wFileName(file);
    manager_.LoadData();
  }
  std::string stored(std::string_view key) { return manager_.ModData().ReadString(kModDescriptionSection, key, "<none>"); }
  // The payload the uninstall package receives.
  std::vector<uint8_t> written_back() {
    // The buffer is sized from GetDataSize first, because GetData fills the buffer it is given.
    std::vector<uint8_t> buffer(record_.GetDataSize());
    record_.GetData(buffer);
    return buffer;
  }

  platform::testing::TempFolder folder_;
  engine::TRVActionManager manager_;
  TRVModDescriptionData record_;
  RecordingView view_;
};

// A Russian description of 236 bytes, as in the sample package.
std::string russian_description() {
  std::string text = "Новые цвета машин для всех автомобилей San Andreas. Заменяет файл carcols.dat.";
  // resize pads with '!' or cuts, so the description is exactly 236 bytes whatever the encoded
  // length of the text.
  text.resize(236, '!');
  return text;
}

TEST_F(ModDescription, worked_example_publishes_numbers_and_marks_the_copy_as_uninstaller) {
  const std::string kRussianDescription = russian_description();
  load(mod_description(installer_header(), kRussianDescription));
  ASSERT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  // Each header field is stored as text in the description section, numbers in decimal.
  EXPECT_EQ(stored("MOD_NAME"), "New Carcols");
  EXPECT_EQ(stored("ID_GAME"), "2");
  EXPECT_EQ(stored("ID_MOD"), "15067");
  EXPECT_EQ(stored("TYPE_MOD"), "53");
  EXPECT_EQ(stored("PUBLISH"), "1");
  EXPECT_EQ(stored("DEFAULT_PATH"), "\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas");
  // The installer header makes the manager an installer, and its publish byte of 1 marks the mod
  // as published.
  EXPECT_TRUE(manager_.Installator);
  EXPECT_TRUE(manager_.published);
  EXPECT_EQ(manager_.game_number, 2u);
  EXPECT_EQ(manager_.mod_number, 15067u);
  EXPECT_EQ(manager_.mod_type, 53u);
  // 2302 is the header plus the 236 description bytes, which puts the header at 2066 bytes.
  ASSERT_EQ(record_.GetDataSize(), 2302u);
  EXPECT_EQ(written_back()[kModeOffset], kModeUninstaller);

  base::MemoryStream description;
  // The description is kept as a binary value, so it comes back with its length of 236 bytes.
  EXPECT_EQ(manager_.ModData().ReadBinaryStream(kModDescriptionSection, "DESCRIPTION", description), 236);
  EXPECT_EQ(std::string(description.bytes().begin(), description.bytes().end()), kRussianDescription);
  EXPECT_EQ(view_.names, std::vector<std::string>{"New Carcols"});
  EXPECT_EQ(view_.descriptions, std::vector<std::string>{kRussianDescription});
}

TEST_F(ModDescription, mode_byte_sets_or_keeps_the_managers_mode) {
  struct Case {
    uint8_t mode;
    bool before;
    bool after;
  };
  // Mode 1 makes the manager an installer and 2 an uninstaller, while 0 and the unknown 7 leave
  // the flag as it was; the two 0 cases show this both ways.
  for (const Case& c : {Case{1, false, true}, Case{2, true, false}, Case{0, true, true}, Case{0, false, false},
                        Case{7, false, false}}) {
    engine::TRVActionManager manager;
    TRVModDescriptionData record;
    record.wActionManager(&manager);
    manager.Installator = c.before;
    ModDescriptionHeader header = installer_header();
    header.mode = c.mode;
    std::string bytes;
    for (uint8_t b : build_package({{"V1", mod_description(header)}}, {})) bytes.push_back(static_cast<char>(b));
    const std::string file = folder_.join("Mode" + std::to_string(c.mode) + ".exe");
    ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
    manager.wFileName(file);
    manager.LoadData();
    EXPECT_EQ(manager.Installator, c.after) << "mode " << int(c.mode) << " from " << c.before;
    // Only an installer's record is turned into an uninstaller's.
    std::vector<uint8_t> buffer(record.GetDataSize());
    record.GetData(buffer);
    // So Case{0, true, true} writes the uninstaller's mode even though it read 0, while 7 is
    // written back as 7.
    EXPECT_EQ(buffer[kModeOffset], c.after ? kModeUninstaller : c.mode);
  }
}

TEST_F(ModDescription, publish_byte_is_stored_signed_and_still_counts_as_reviewed) {
  ModDescriptionHeader header = installer_header();
  header.publish = 200;
  load(mod_description(header));
  // 200 is read as a signed byte, 200 - 256 = -56, and since it is not zero the mod still counts
  // as published.
  EXPECT_EQ(stored("PUBLISH"), "-56");
  EXPECT_TRUE(manager_.published);
}

TEST_F(ModDescription, empty_description_writes_no_key_and_shows_nothing) {
  load(mod_description(installer_header()));
  // With no description bytes, no DESCRIPTION key is written, the view is never told, and the
  // payload is the header alone.
  EXPECT_EQ(stored("DESCRIPTION"), "<none>");
  EXPECT_TRUE(view_.descriptions.empty());
  EXPECT_EQ(record_.GetDataSize(), kHeaderSize);
}

TEST_F(ModDescription, description_ends_at_its_first_zero_byte_but_is_written_back_whole) {
  const std::string description("first part\0hidden", 17);
  load(mod_description(installer_header(), description));
  // description() stops at the zero after "first part", but the payload written back keeps all 17
  // bytes.
  EXPECT_EQ(record_.description(), "first part");
  const std::vector<uint8_t> back = written_back();
  EXPECT_EQ(std::string(back.begin() + kHeaderSize, back.end()), description);
}

TEST_F(ModDescription, uninstaller_carries_the_game_folder_actually_used) {
  load(mod_description(installer_header(), "text"));
  // Set after loading: the written header takes the game folder current when GetData runs, with a
  // backslash added at its end, not the path read from the package.
  manager_.wGamePath("D:\\Games\\GTA San Andreas");
  ModDescriptionHeaderBytes header{};
  const std::vector<uint8_t> back = written_back();
  std::copy_n(back.begin(), kHeaderSize, header.begin());
  const ModDescriptionHeader decoded = decode_mod_description(header);
  EXPECT_EQ(decoded.default_path, "D:\\Games\\GTA San Andreas\\");
  EXPECT_EQ(decoded.mode, kModeUninstaller);
  EXPECT_EQ(decoded.mod_name, "New Carcols");
  // The description follows the rewritten header exactly as it was read.
  EXPECT_EQ(std::string(back.begin() + kHeaderSize, back.end()), "text");
}

TEST_F(ModDescription, game_folder_too_long_for_its_field_leaves_the_folder_empty) {
  load(mod_description(installer_header()));
  // The field keeps a terminating zero, so 1023 characters fit and 1024 do not.
  EXPECT_TRUE(default_path_fits(std::string(1023, 'a')));
  EXPECT_FALSE(default_path_fits(std::string(1024, 'a')));
  // A path too long for the field is written as an empty folder rather than cut short.
  manager_.wGamePath("C:\\" + std::string(1100, 'a'));
  ModDescriptionHeaderBytes header{};
  const std::vector<uint8_t> back = written_back();
  std::copy_n(back.begin(), kHeaderSize, header.begin());
  EXPECT_EQ(decode_mod_description(header).default_path, "");
}

TEST_F(ModDescription, reading_again_replaces_the_kept_payload) {
  load(mod_description(installer_header(), "abc"));
  // A second LoadData replaces the kept payload, so the size is still the header plus 3 bytes, not
  // twice that.
  manager_.LoadData();
  EXPECT_EQ(record_.GetDataSize(), kHeaderSize + 3);
}

TEST_F(ModDescription, label_offsets_are_kept_between_4_and_30) {
  struct Case {
    int set;
    int read;
  };
  // Values are clamped to 4..30: 50 gives 30, 0 and -3 give 4, and 8 and 30 stay as they are.
  for (const Case& c : {Case{50, 30}, Case{0, 4}, Case{8, 8}, Case{-3, 4}, Case{30, 30}}) {
    record_.wTopFirstLabel(c.set);
    record_.wLeftFirstLabel(c.set);
    EXPECT_EQ(record_.rTopFirstLabel(), c.read) << c.set;
    EXPECT_EQ(record_.rLeftFirstLabel(), c.read) << c.set;
  }
}

TEST_F(ModDescription, broken_records_are_refused_before_anything_is_read) {
  struct Case {
    std::string name;
    std::vector<uint8_t> payload;
    std::string message;
  };
  // Each broken payload starts out valid and spoils one thing: a text field filled to its end with
  // no zero, or a description length above the 3 bytes present or above kMaxDescriptionLength.
  std::vector<uint8_t> unterminated_name = mod_description(installer_header());
  std::fill_n(unterminated_name.begin() + kModNameOffset, kTextFieldSize, uint8_t{'x'});
  std::vector<uint8_t> unterminated_path = mod_description(installer_header());
  std::fill_n(unterminated_path.begin() + kDefaultPathOffset, kTextFieldSize, uint8_t{'x'});
  std::vector<uint8_t> long_description = mod_description(installer_header(), "abc");
  // The length is stored as a little-endian 32-bit number at its offset.
  base::store_u32le(&long_description[kDescriptionLengthOffset], 4000);
  std::vector<uint8_t> huge_description = mod_description(installer_header(), "abc");
  base::store_u32le(&huge_description[kDescriptionLengthOffset], kMaxDescriptionLength + 1);
  for (const Case& c : {Case{"name", unterminated_name, "MOD_NAME"}, Case{"path", unterminated_path, "DEFAULT_PATH"},
                        Case{"length", long_description, "description length 4000"},
                        Case{"huge", huge_description, "exceeds the limit"}}) {
    engine::TRVActionManager manager;
    TRVModDescriptionData record;
    record.wActionManager(&manager);
    std::string bytes;
    for (uint8_t b : build_package({{"V1", c.payload}}, {})) bytes.push_back(static_cast<char>(b));
    const std::string file = folder_.join(c.name + ".exe");
    ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
    manager.wFileName(file);
    manager.LoadData();
    // The load must fail with a message naming the fault, keep no payload and store no key, so
    // every check runs before anything is published.
    ASSERT_FALSE(manager.LoadError()) << c.name;
    EXPECT_NE(manager.LoadError().error().message.find(c.message), std::string::npos)
        << c.name << ": " << manager.LoadError().error().message;
    EXPECT_EQ(record.GetDataSize(), 0u) << c.name;
    EXPECT_EQ(manager.ModData().ReadString(kModDescriptionSection, "MOD_NAME", "<none>"), "<none>") << c.name;
  }
}

TEST(ModDescriptionHeader, encoding_refuses_texts_that_leave_no_room_for_the_zero) {
  ModDescriptionHeader header = installer_header();
  ModDescriptionHeaderBytes bytes{};
  header.mod_name = std::string(kTextFieldSize, 'n');
  // A text filling the whole field leaves no room for the zero and is refused; one byte shorter is
  // accepted and decodes to the same text.
  EXPECT_FALSE(encode_mod_description(header, bytes));
  header.mod_name = std::string(kTextFieldSize - 1, 'n');
  ASSERT_TRUE(encode_mod_description(header, bytes));
  EXPECT_EQ(decode_mod_description(bytes).mod_name, header.mod_name);
  // The default path survives the round trip unchanged as well.
  EXPECT_EQ(decode_mod_description(bytes).default_path, header.default_path);
}

TEST(ModDescriptionPack, manifest_table_becomes_the_payload_the_record_reads) {
  testing::FakeTable table;
  // Manifest keys map to header fields; with no mode key, the packed mode equals the one in
  // installer_header.
  table.text("mod_name", "New Carcols").text("description", "desc").text("default_path", "\\Games\\SA");
  table.number("type_mod", 53).number("id_mod", 15067).number("id_game", 2).number("publish", 0);
  base::MemorySink out;
  ASSERT_TRUE(pack_mod_description(table, out));
  ModDescriptionHeader expected = installer_header();
  expected.default_path = "\\Games\\SA";
  expected.publish = 0;
  // The packed bytes must equal the helper's payload byte for byte, so both build the same layout.
  EXPECT_EQ(out.bytes(), mod_description(expected, "desc"));
}

TEST(ModDescriptionPack, missing_keys_and_oversized_values_are_refused) {
  testing::FakeTable no_name;
  no_name.number("type_mod", 1).number("id_mod", 1).number("id_game", 1);
  base::MemorySink out;
  // Packing fails without mod_name.
  EXPECT_FALSE(pack_mod_description(no_name, out));
  testing::FakeTable wide_mode;
  wide_mode.text("mod_name", "n").number("type_mod", 1).number("id_mod", 1).number("id_game", 1).number("mode", 300);
  // A mode of 300 cannot fit its byte.
  EXPECT_FALSE(pack_mod_description(wide_mode, out));
  testing::FakeTable long_name;
  long_name.text("mod_name", std::string(kTextFieldSize, 'n')).number("type_mod", 1).number("id_mod", 1).number("id_game", 1);
  // A name of kTextFieldSize characters leaves no room for the zero.
  EXPECT_FALSE(pack_mod_description(long_name, out));
}

TEST(ModDescriptionPayload, describe_tells_the_mode_of_the_package) {
  struct Case {
    uint8_t mode;
    std::string shown;
  };
  for (const Case& c : {Case{1, "installer"}, Case{2, "uninstaller"}, Case{7, "7"}}) {
    ModDescriptionHeader header = installer_header();
    header.mode = c.mode;
    std::vector<engine::RecordFact> facts;
    uint64_t consumed = 0;
    const auto payload = mod_description(header, "text");
    // walk_payload reads the payload as the record kind describes it and collects its facts, and
    // it must consume every byte.
    ASSERT_TRUE(testing::walk_payload(mod_description_record_kind(), payload, &consumed, &facts));
    EXPECT_EQ(consumed, payload.size());
    ASSERT_FALSE(facts.empty());
    EXPECT_EQ(facts[0].name, "mode");
    // The first fact is the mode, named for 1 and 2 and shown as its number otherwise.
    EXPECT_EQ(facts[0].value, c.shown);
  }
}

}  // namespace
}  // namespace varnel::records
