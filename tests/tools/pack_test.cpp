// Building installers from manifests and inspecting them, with the test record kinds.
#include <gtest/gtest.h>

#include "base/bytes.h"
#include "engine/package_format.h"
#include "platform/paths.h"
#include "platform/testing/test_files.h"
#include "test_kinds.h"
#include "tools/pack/package_report.h"
#include "tools/pack/manifest.h"
#include "tools/pack/package_writer.h"

namespace varnel::pack {
namespace {

using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;

constexpr std::string_view kStub = "#!stub program part#";

// Fixture that lays out a stub and two mod sources in a temporary folder. Each test then writes
// its own manifest into the mod folder and builds out.exe from it. Sources named without a folder,
// such as "a.txt", are found next to the manifest.
class PackBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(write_file(files_, folder_.join("stub"), kStub));
    ASSERT_TRUE(write_file(files_, folder_.join("mod\\a.txt"), "alpha"));
    ASSERT_TRUE(write_file(files_, folder_.join("mod\\empty.bin"), ""));
  }
  // Stops at the first failure and returns it: the manifest write, the manifest load, or the build
  // itself. Only a fully built out.exe gives a true status.
  base::Status build(std::string_view manifest_text) {
    if (auto s = write_file(files_, folder_.join("mod\\manifest.toml"), manifest_text); !s) return s;
    auto manifest = load_manifest(folder_.join("mod\\manifest.toml"), files_);
    if (!manifest) return manifest.error();
    return build_installer(*manifest, testing::test_kinds(), folder_.join("stub"), folder_.join("out.exe"), files_);
  }

  // The native file system, so every test reads and writes real files under the TempFolder.
  platform::FileSystem& files_ = platform::native_file_system();
  TempFolder folder_;
};

// The four little-endian bytes of a value, spelled as a string so the expected file can be put
// together by concatenation; u32(9) gives 09 00 00 00.
std::string u32(uint32_t value) {
  base::MemorySink sink;
  (void)base::write_u32le(sink, value);
  return std::string(sink.bytes().begin(), sink.bytes().end());
}

// One V1 record and two N1 records; the second N1 lists no files, so its payload is only a zero
// count. Repeating an install id is accepted here, while a second V1 is refused in the
// two_descriptions case.
constexpr std::string_view kManifest = R"(
[[presentation]]
id = "V1"
text = "installer"

[[install]]
id = "N1"
files = [ { name = "data\\a.txt", source = "a.txt" }, { name = "e", source = "empty.bin" } ]

[[install]]
id = "N1"
)";

TEST_F(PackBuild, writes_stub_records_and_trailer_byte_for_byte) {
  ASSERT_TRUE(build(kManifest));
  // Traced: the stub; a presentation count of 1; "V" with number 1 as the record head; then the
  // 13-byte payload u32(9) and "installer". Next come an install count of 2 and "N" with 1, then a
  // 36-byte payload: 4 for the count, plus 4+10, 4+5, 4+1 and 4+0 for the names and data. After
  // that the head and 4-byte zero count of the second N1, and last the stub size as the trailer.
  // No payload carries its own length.
  const std::string expected = std::string(kStub) + u32(1) + "V" + u32(1) + u32(9) + "installer" + u32(2) + "N" + u32(1) +
                               u32(2) + u32(10) + "data\\a.txt" + u32(5) + "alpha" + u32(1) + "e" + u32(0) + "N" +
                               u32(1) + u32(0) + u32(static_cast<uint32_t>(kStub.size()));
  EXPECT_EQ(*read_file(files_, folder_.join("out.exe")), expected);
}

TEST_F(PackBuild, inspect_json_lists_what_the_manifest_says) {
  ASSERT_TRUE(build(kManifest));
  auto json = inspect_package(folder_.join("out.exe"), testing::test_kinds(), InspectFormat::kJson, files_);
  ASSERT_TRUE(json) << json.error().message;
  const size_t p = kStub.size();
  // Offsets point at each record's 5-byte head. V1 sits at p+4, behind the presentation count. N1
  // sits at p+4+5+13+4 = p+26, behind the install count, and the second N1 at p+26+5+36 = p+67.
  // The file size adds the 4-byte trailer to reach p+80, and slack 0 means nothing lies between
  // the last record and the trailer.
  const std::string expected =
      "{\"file_size\": " + std::to_string(p + 4 + 5 + 13 + 4 + 5 + 36 + 5 + 4 + 4) + ", \"program_size\": " + std::to_string(p) +
      ", \"mode\": \"installer\", \"presentation\": [{\"id\": \"V1\", \"offset\": " + std::to_string(p + 4) +
      ", \"payload_size\": 13, \"kind\": \"test note\", \"facts\": {\"mode\": \"installer\"}}], \"install\": [{\"id\": \"N1\", "
      "\"offset\": " + std::to_string(p + 26) + ", \"payload_size\": 36, \"kind\": \"test files\", \"facts\": {\"files\": \"2\"}}, "
      "{\"id\": \"N1\", \"offset\": " + std::to_string(p + 67) + ", \"payload_size\": 4, \"kind\": \"test files\", \"facts\": "
      "{\"files\": \"0\"}}], \"slack\": 0}\n";
  EXPECT_EQ(*json, expected);
}

TEST_F(PackBuild, inspect_text_names_every_record) {
  ASSERT_TRUE(build(kManifest));
  auto text = inspect_package(folder_.join("out.exe"), testing::test_kinds(), InspectFormat::kText, files_);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("program size: " + std::to_string(kStub.size()) + " bytes"), std::string::npos);
  EXPECT_NE(text->find("mode: installer"), std::string::npos);
  // The text form uses the same offsets as the JSON, so N1 is again at the stub size plus 26.
  EXPECT_NE(text->find("N1  offset " + std::to_string(kStub.size() + 26) + "  payload 36 bytes  test files"), std::string::npos);
}

// One refused manifest: name becomes the test's name, and message_part must appear somewhere in
// the error message.
struct BadManifest {
  const char* name;
  const char* text;
  const char* message_part;
};

// Built on PackBuild, so each case has the same stub and sources, and only its manifest differs.
class BadManifests : public PackBuild, public ::testing::WithParamInterface<BadManifest> {};

// A refusal must give a one-line message and leave neither out.exe nor out.exe.partial behind.
TEST_P(BadManifests, are_refused_and_nothing_is_written) {
  auto status = build(GetParam().text);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find(GetParam().message_part), std::string::npos) << status.error().message;
  EXPECT_EQ(status.error().message.find('\n'), std::string::npos);
  EXPECT_FALSE(files_.file_exists(folder_.join("out.exe")));
  EXPECT_FALSE(files_.file_exists(folder_.join("out.exe.partial")));
}

// "N01" is refused although it would read as N1, and an installer with records but no V1 is
// refused too.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadManifests,
    ::testing::Values(
        BadManifest{"syntax", "[[install]\nid = 1", "manifest line 1"},
        BadManifest{"unknown_top_level_key", "title = \"x\"", "unknown top-level key \"title\""},
        BadManifest{"missing_id", "[[install]]\nfiles = []", "install[0]: \"id\" is missing"},
        BadManifest{"id_of_the_other_group", "[[presentation]]\nid = \"N1\"", "is not a presentation record"},
        BadManifest{"kind_nobody_writes", "[[presentation]]\nid = \"V1\"\ntext = \"a\"\n[[install]]\nid = \"N9\"",
                    "no record kind \"N9\" can be written"},
        BadManifest{"malformed_id", "[[presentation]]\nid = \"V1\"\ntext = \"a\"\n[[install]]\nid = \"N01\"",
                    "not a record identifier"},
        BadManifest{"unknown_key_in_record", "[[presentation]]\nid = \"V1\"\ntext = \"a\"\ncolour = 3",
                    "presentation[0] (V1): unknown key \"colour\""},
        BadManifest{"unknown_key_in_nested_table",
                    "[[presentation]]\nid = \"V1\"\ntext = \"a\"\n[[install]]\nid = \"N1\"\nfiles = [ { name = \"a\", "
                    "source = \"a.txt\", mode = 1 } ]",
                    "install[0] (N1).files[0]: unknown key \"mode\""},
        BadManifest{"wrong_type", "[[presentation]]\nid = \"V1\"\ntext = 3", "\"text\" must be a text"},
        BadManifest{"missing_source_file",
                    "[[presentation]]\nid = \"V1\"\ntext = \"a\"\n[[install]]\nid = \"N1\"\nfiles = [ { name = \"a\", "
                    "source = \"nope.bin\" } ]",
                    "cannot open \"nope.bin\""},
        BadManifest{"no_description", "[[install]]\nid = \"N1\"", "no \"V1\" record"},
        BadManifest{"two_descriptions", "[[presentation]]\nid = \"V1\"\ntext = \"a\"\n[[presentation]]\nid = \"V1\"\ntext = \"b\"",
                    "presentation[1] (V1): a second \"V1\" record"}),
    [](const auto& info) { return std::string(info.param.name); });

// An absolute source path is used as it stands rather than joined to the manifest's folder.
TEST_F(PackBuild, an_absolute_source_is_taken_as_it_is) {
  const std::string elsewhere = folder_.join("elsewhere\\b.txt");
  ASSERT_TRUE(write_file(files_, elsewhere, "beta"));
  std::string source = platform::native_path_from_windows(elsewhere);
  // TOML's basic strings take "\\" for a backslash.
  for (size_t at = source.find('\\'); at != std::string::npos; at = source.find('\\', at + 2)) source.insert(at, 1, '\\');
  ASSERT_TRUE(build("[[presentation]]\nid = \"V1\"\ntext = \"a\"\n[[install]]\nid = \"N1\"\nfiles = [ { name = \"b\", source = \"" +
                    source + "\" } ]"));
  const std::string out = *read_file(files_, folder_.join("out.exe"));
  // Only checks that the outside file's bytes made it into the package.
  EXPECT_NE(out.find("beta"), std::string::npos);
}

// Loads the manifest directly, because build() always passes the stub that SetUp wrote.
TEST_F(PackBuild, a_missing_stub_writes_nothing) {
  ASSERT_TRUE(write_file(files_, folder_.join("m.toml"), "[[presentation]]\nid = \"V1\"\ntext = \"a\""));
  auto manifest = load_manifest(folder_.join("m.toml"), files_);
  ASSERT_TRUE(manifest);
  auto status = build_installer(*manifest, testing::test_kinds(), folder_.join("no-stub"), folder_.join("out.exe"), files_);
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().message.find("cannot open the stub"), std::string::npos);
  EXPECT_FALSE(files_.file_exists(folder_.join("out.exe")));
}

// The stub alone has no records and no trailer, so inspection refuses it.
TEST_F(PackBuild, inspect_refuses_a_file_that_is_not_a_package) {
  auto report = inspect_package(folder_.join("stub"), testing::test_kinds(), InspectFormat::kJson, files_);
  ASSERT_FALSE(report);
  EXPECT_NE(report.error().message.find("carries no mod package"), std::string::npos);
}

}  // namespace
}  // namespace varnel::pack
