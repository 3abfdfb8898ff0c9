// The worked example of the package format: a San Andreas colour-table mod of 118,281
// bytes, built by varnel-pack with the real record kinds, loaded by the real components,
// and written back as the uninstaller's presentation part.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "actions/copy_action.h"
#include "actions/gta_install_sa.h"
#include "actions/replace_string_action.h"
#include "end_to_end_fixture.h"
#include "engine/action_manager.h"
#include "platform/testing/test_files.h"
#include "records/mod_description_data.h"
#include "records/replase_model.h"
#include "records/scrins_reader.h"
#include "records/xteg_data.h"

namespace varnel::pack {
namespace {

using platform::testing::read_file;
using platform::testing::TempFolder;
using platform::testing::write_file;

// The package size, counted from the presentation count to the end of the trailer.
constexpr uint64_t kPackageSize = 118281;  // from the presentation count to the end of the trailer
// The stub program's bytes, which come before the package in the built file.
constexpr size_t kProgramSize = 4096;

// The description is spliced raw into a TOML string, so it must contain no quote or backslash; the
// test passes 236 'd' characters.
std::string manifest_text(const std::string& description) {
  return R"(
[[presentation]]
id = "V1"
mod_name = "New Carcols"
description = ")" + description + R"("
type_mod = 53
id_mod = 15067
id_game = 2
default_path = "\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas"
publish = 1

[[presentation]]
id = "V2"
screenshots = [ { source = "shot.jpg", format = "jpeg" } ]

[[presentation]]
id = "V3"
entries = [ { tag = 4, value = 854, text = "Driver99" } ]

[[install]]
id = "N3"
entries = []

[[install]]
id = "N1"
files = [ { path = "data\\carcols.dat", source = "carcols.dat" } ]

[[install]]
id = "N5"
entries = []
)";
}

// Component IDs in the order of the list given.
std::vector<std::string> identifiers(const std::vector<engine::TRVAction*>& list) {
  std::vector<std::string> ids;
  for (const engine::TRVAction* action : list) ids.push_back(action->rComponentID());
  return ids;
}

TEST(WorkedExample, package_size_presentation_order_and_uninstaller_records) {
  platform::FileSystem& files = platform::native_file_system();
  TempFolder folder;
  // A screenshot of 100155 bytes whose first two bytes are set explicitly.
  std::string jpeg(100155, 'j');
  jpeg[0] = '\xFF';
  jpeg[1] = '\xD8';
  ASSERT_TRUE(write_file(files, folder.join("shot.jpg"), jpeg));
  ASSERT_TRUE(write_file(files, folder.join("carcols.dat"), std::string(14709, 'c')));
  ASSERT_TRUE(write_file(files, folder.join("stub"), std::string(kProgramSize, 'p')));
  ASSERT_TRUE(write_file(files, folder.join("manifest.toml"), manifest_text(std::string(236, 'd'))));
  ASSERT_TRUE(end_to_end::build_from_manifest(files, folder.join("manifest.toml"), folder.join("stub"), folder.join("Mod.exe")));
  // The built file is the stub followed by the package: 4096 + 118281 = 122377 bytes.
  EXPECT_EQ(*files.file_size(folder.join("Mod.exe")), kProgramSize + kPackageSize);

  engine::TRVActionManager manager(files);
  manager.self_delete = false;
  records::TRVScrinsReader v2(files);
  records::TRVModDescriptionData v1(files);
  records::TRVReplaseModel v6(files);
  records::TRVXTEGData v3(files);
  actions::TRVActionGTAInstallSA n3(files);
  actions::TRVCopyAction n1(files);
  actions::TRVActionReplaseString n5(files);
  // Every component is attached to the manager before LoadData, which reads the file set by
  // wFileName.
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&v2, &v1, &v6, &v3, &n3, &n1, &n5}) {
    action->wActionManager(&manager);
  }
  manager.wFileName(folder.join("Mod.exe"));
  manager.LoadData();
  // LoadError holds the load result and is truthy on success.
  ASSERT_TRUE(manager.LoadError()) << manager.LoadError().error().message;
  // V6 shows up in the presentation list as well, though the manifest has no V6 entry.
  EXPECT_EQ(identifiers(manager.rPresentationList()), (std::vector<std::string>{"V1", "V2", "V3", "V6"}));

  auto out = files.open(folder.join("Uninstall.exe"), platform::Access::kReadWrite, platform::share::kNone,
                        platform::Disposition::kCreateAlways);
  ASSERT_TRUE(out);
  // The uninstaller is written in this order: base program, presentation header, a zero count of
  // undo records, then the offset to the data.
  ASSERT_TRUE(manager.WriteBaseProgramm(**out));
  ASSERT_TRUE(manager.WriteDataHeaderProgramm(**out));
  ASSERT_TRUE(base::write_u32le(**out, 0));  // no undo records
  ASSERT_TRUE(manager.WriteOffsetToData(**out));
  // Releases the output file before the second manager reads it back.
  out->reset();

  engine::TRVActionManager reader(files);
  reader.self_delete = false;
  records::TRVModDescriptionData r1(files);
  records::TRVScrinsReader r2(files);
  records::TRVXTEGData r3(files);
  records::TRVReplaseModel r6(files);
  // The second manager gets only the presentation components, since no install records are
  // expected.
  for (engine::TRVAction* action : std::initializer_list<engine::TRVAction*>{&r1, &r2, &r3, &r6}) {
    action->wActionManager(&reader);
  }
  reader.wFileName(folder.join("Uninstall.exe"));
  reader.LoadData();
  ASSERT_TRUE(reader.LoadError()) << reader.LoadError().error().message;
  std::vector<std::string> written;
  for (const engine::RecordEntry& entry : reader.Index().presentation) written.push_back(entry.identifier);
  // Only V1 to V3 were written back, with no V6.
  EXPECT_EQ(written, (std::vector<std::string>{"V1", "V2", "V3"}));
  // The install list stays empty because only the zero undo count was written after the
  // presentation.
  EXPECT_TRUE(reader.Index().install.empty());
}

}  // namespace
}  // namespace varnel::pack
