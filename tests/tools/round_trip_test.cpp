// Every record kind the project reads, written by varnel-pack and read back by its reader;
// and the sample mod built and inspected as a user would.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <vector>

#include "actions/copy_payload.h"
#include "actions/delete_payload.h"
#include "app/installer.h"
#include "end_to_end_fixture.h"
#include "engine/package_source.h"
#include "platform/paths.h"
#include "platform/testing/test_files.h"
#include "records/mod_description_data.h"
#include "tools/pack/package_report.h"

namespace varnel::pack {
namespace {

using end_to_end::build_from_manifest;
using end_to_end::program_path;
using end_to_end::write_files;
using platform::testing::read_file;
using platform::testing::TempFolder;

// Every field of the description header, plus one record that copies files and one that deletes.
// The empty.txt entry checks that a zero-byte file still gets an entry.
constexpr std::string_view kEveryKind = R"(
[[presentation]]
id = "V1"
mod_name = "New Carcols"
description = "Fresh colours."
type_mod = 53
id_mod = 15067
id_game = 2
default_path = "\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas"
publish = 1

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" }, { path = "empty.txt", source = "empty.txt" } ]

[[install]]
id = "N2"
entries = [ { path = "data\\old.dat" }, { path = "old folder" } ]
)";

class RoundTrip : public ::testing::Test {
 protected:
  platform::FileSystem& files_ = platform::native_file_system();
  TempFolder folder_;
};

TEST_F(RoundTrip, every_record_kind_reads_back_what_the_manifest_wrote) {
  ASSERT_TRUE(write_files(files_, folder_,
                          {{"stub", "stub bytes"}, {"carcols.dat", "0,0,0 black"}, {"empty.txt", ""},
                           {"manifest.toml", kEveryKind}}));
  ASSERT_TRUE(build_from_manifest(files_, folder_.join("manifest.toml"), folder_.join("stub"), folder_.join("Mod.exe")));

  app::Installer installer(files_);
  // Set before load; Mod.exe is opened again below to read payloads.
  installer.manager().self_delete = false;
  ASSERT_TRUE(installer.load(folder_.join("Mod.exe")));
  // A reference dynamic_cast throws if the first presentation record is of another type, and at(0)
  // throws on an empty list. Either way the test fails rather than reading a wrong record.
  auto& v1 = dynamic_cast<records::TRVModDescriptionData&>(*installer.manager().rPresentationList().at(0));
  const records::ModDescriptionHeader header = v1.header();
  EXPECT_EQ(header.mod_name, "New Carcols");
  EXPECT_EQ(header.type_mod, 53u);
  EXPECT_EQ(header.id_mod, 15067u);
  EXPECT_EQ(header.id_game, 2u);
  EXPECT_EQ(header.default_path, "\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas");
  EXPECT_EQ(header.publish, 1);
  EXPECT_EQ(v1.description(), "Fresh colours.");

  const engine::PackageIndex& index = installer.manager().Index();
  ASSERT_EQ(index.install.size(), 2u);
  auto file = files_.open(folder_.join("Mod.exe"), platform::Access::kRead, platform::share::kRead | platform::share::kWrite,
                          platform::Disposition::kOpenExisting);
  ASSERT_TRUE(file);

  // A source bounded to N1's payload. After the count and both entries (header, then data) are
  // read, left() of 0 shows the payload held nothing more.
  engine::PackageSource copy(**file, index.install[0].payload_offset, index.install[0].payload_size);
  EXPECT_EQ(*actions::read_copy_count(copy), 2u);
  auto first = actions::read_copy_entry_header(copy);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->path, "data\\carcols.dat");
  // Sized from the header's data_size, so read_exact takes exactly this entry's bytes and leaves
  // the source at the next header.
  std::string data(first->data_size, '\0');
  ASSERT_TRUE(base::read_exact(copy, {reinterpret_cast<uint8_t*>(data.data()), data.size()}));
  EXPECT_EQ(data, "0,0,0 black");
  auto second = actions::read_copy_entry_header(copy);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->path, "empty.txt");
  EXPECT_EQ(second->data_size, 0u);
  EXPECT_EQ(copy.left(), 0u);

  // The delete payload is a count followed by path fields only, with no data.
  engine::PackageSource removal(**file, index.install[1].payload_offset, index.install[1].payload_size);
  EXPECT_EQ(*actions::read_delete_count(removal), 2u);
  EXPECT_EQ(*actions::read_path_field(removal), "data\\old.dat");
  EXPECT_EQ(*actions::read_path_field(removal), "old folder");
  EXPECT_EQ(removal.left(), 0u);
}

TEST_F(RoundTrip, the_sample_mod_builds_inspects_as_its_manifest_says_and_loads) {
  const std::filesystem::path sample = std::filesystem::path(VARNEL_SOURCE_DIR) / "examples" / "sample-mod";
  const std::string out = folder_.native() + "/SampleMod.exe";
  const std::string json = folder_.native() + "/inspect.json";
  // Runs the real varnel-pack through the shell; a zero status is a successful build. The output
  // path is single-quoted so a temporary folder with spaces still works.
  ASSERT_EQ(std::system((program_path("varnel-pack") + " build " + (sample / "manifest.toml").string() + " -o '" + out + "'").c_str()), 0);
  ASSERT_EQ(std::system((program_path("varnel-pack") + " inspect --json '" + out + "' >'" + json + "'").c_str()), 0);
  const std::string report = *read_file(files_, platform::windows_path_from_native(json));

  // The records in manifest order, each starting where the one before it ended.
  struct Listed {
    std::string id;
    uint64_t offset;
    uint64_t size;
  };
  std::vector<Listed> listed;
  // Captures id, offset and payload size of each record, in the order the report lists them.
  const std::regex record(R"re(\{"id": "([VN][0-9]+)", "offset": ([0-9]+), "payload_size": ([0-9]+))re");
  for (std::sregex_iterator it(report.begin(), report.end(), record), end; it != end; ++it) {
    listed.push_back({(*it)[1].str(), std::stoull((*it)[2].str()), std::stoull((*it)[3].str())});
  }
  // Presentation records come first, then install records as the manifest lists them, N6 before
  // N3.
  const std::vector<std::string> manifest_order = {"V1", "V2", "V3", "V6", "N1", "N2", "N6", "N3"};
  ASSERT_EQ(listed.size(), manifest_order.size()) << report;
  // The program part is the size of the varnel binary, which the packaged build places before its
  // records.
  const uint64_t program = std::filesystem::file_size(program_path("varnel"));
  uint64_t at = program + 4;  // behind the presentation count
  for (size_t i = 0; i < listed.size(); ++i) {
    EXPECT_EQ(listed[i].id, manifest_order[i]) << report;
    // Passing the four presentation records brings the reader to the 4-byte install count.
    if (i == 4) at += 4;  // the install count
    EXPECT_EQ(listed[i].offset, at) << listed[i].id << " in " << report;
    // Each record takes its 5-byte head plus its payload, so the next record starts right behind
    // it.
    at += 5 + listed[i].size;
  }
  // The file ends 4 bytes past the last record, which leaves room for the trailer.
  EXPECT_NE(report.find("{\"file_size\": " + std::to_string(at + 4) + ", \"program_size\": " + std::to_string(program)),
            std::string::npos)
      << report;

  // Payload sizes that follow from the manifest's own texts and files.
  const uint64_t carcols = std::filesystem::file_size(sample / "files" / "data" / "carcols.dat");
  const uint64_t readme = std::filesystem::file_size(sample / "files" / "data" / "readme.txt");
  const std::string description =
      "Fresh colours for the cars of San Andreas: every car in the colour table gets a new set of factory paints, "
      "from deep metallic reds and midnight blues to the pale pastels of the beach boulevards.\n"
      "The Banshee gets a two-tone paint of its own, and the Infernus in the game archive is replaced by a cleaner "
      "model with sharper wheels.\n"
      "Replaces data\\carcols.dat, replaces infernus.dff and adds newcarcols.txd in models\\gta3.img; the "
      "uninstaller puts the old colour table and the old model back.\n"
      "Works with the original game and with version 1.01.";
  // Only the description's length varies in V1; the rest is a fixed size.
  EXPECT_EQ(listed[0].size, 2066 + description.size());
  // N1 grows only with the sizes of the two files it carries.
  EXPECT_EQ(listed[4].size, 4 + (1028 + carcols) + (1028 + readme));
  EXPECT_EQ(listed[5].size, 4u + 1024u);
  // The stub takes the package: without a display it only asks for --unattended (exit 2),
  // where a package it refuses would be named as such.
  const std::string err = folder_.native() + "/stderr.txt";
  const int status = std::system(("env -u DISPLAY -u WAYLAND_DISPLAY -u VARNEL_BACKEND '" + out + "' 2>'" + err + "'").c_str());
  // The shell's wait status carries the exit code in its second byte; 2 is the exit taken without
  // a display.
  EXPECT_EQ((status >> 8) & 0xFF, 2);
  EXPECT_NE(read_file(files_, platform::windows_path_from_native(err))->find("no display"), std::string::npos);
}

}  // namespace
}  // namespace varnel::pack
