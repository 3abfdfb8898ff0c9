// The writers of the uninstall package: program part, presentation records, trailer.
#include <gtest/gtest.h>

#include "engine/action_manager.h"
#include "engine/package_format.h"
#include "platform/files.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using testing::blob;
using testing::BlobAction;
using testing::build_package;
using testing::fake_program;
using testing::TempFolder;

// Size of the fake program part, copied unchanged into the uninstaller.
constexpr size_t kProgramSize = 777;

// An action that reads its record but has nothing to give back.
class ForgetfulAction : public BlobAction {
 public:
  using BlobAction::BlobAction;
  // Returning 0 means the action gives nothing back, so the writers leave its record out.
  uint32_t GetDataSize() override { return 0; }
};

class UninstallWriters : public ::testing::Test {
 protected:
  // Writes what the manager would put in front of the undo records, then an install
  // count of 0 and the trailer.
  std::vector<uint8_t> write_uninstaller(TRVActionManager& manager) {
    // The writers run in package order: program part, then presentation count and records, then an
    // install count of 0, then the trailer.
    auto out = manager.files().open(folder_.path("uninstall.exe"), platform::Access::kReadWrite, platform::share::kNone,
                                    platform::Disposition::kCreateAlways);
    EXPECT_TRUE(out);
    EXPECT_TRUE(manager.WriteBaseProgramm(**out));
    EXPECT_TRUE(manager.WriteDataHeaderProgramm(**out));
    EXPECT_TRUE(write_count(**out, 0));
    EXPECT_TRUE(manager.WriteOffsetToData(**out));
    // Releases the file before reading it back.
    out->reset();
    return folder_.read("uninstall.exe");
  }
  void load(TRVActionManager& manager, const std::vector<uint8_t>& bytes) {
    folder_.write("mod.exe", bytes);
    manager.wFileName(folder_.path("mod.exe"));
    manager.LoadData();
    ASSERT_TRUE(manager.LoadError()) << manager.LoadError().error().message;
  }

  TempFolder folder_;
  const std::vector<uint8_t> program_ = fake_program(kProgramSize);
};

TEST_F(UninstallWriters, carry_the_program_and_the_records_in_package_order) {
  TRVActionManager manager;
  // The actions are attached out of order, but the output follows the package. V6 has no record
  // and so writes nothing, and the install record of N1 is not carried into the uninstaller.
  BlobAction v2("V2"), v1("V1"), v6("V6"), v3("V3"), n1("N1");
  for (BlobAction* action : {&v2, &v1, &v6, &v3, &n1}) action->wActionManager(&manager);
  load(manager, build_package(program_, {{"V1", blob("name")}, {"V2", blob("shots")}, {"V3", blob("tags")}},
                              {{"N1", blob("files")}}));
  const auto expected = build_package(program_, {{"V1", blob("name")}, {"V2", blob("shots")}, {"V3", blob("tags")}}, {});
  EXPECT_EQ(write_uninstaller(manager), expected);
}

TEST_F(UninstallWriters, presentation_count_zero_is_followed_by_the_install_count) {
  TRVActionManager manager;
  BlobAction v1("V1"), n1("N1");
  v1.wActionManager(&manager);
  n1.wActionManager(&manager);
  load(manager, build_package(program_, {}, {{"N1", blob("files")}}));
  // With no presentation records, the count 0 is followed directly by the install count.
  EXPECT_EQ(write_uninstaller(manager), build_package(program_, {}, {}));
}

TEST_F(UninstallWriters, count_says_how_many_records_were_written) {
  TRVActionManager manager;
  BlobAction v1("V1");
  ForgetfulAction v2("V2");
  v1.wActionManager(&manager);
  v2.wActionManager(&manager);
  load(manager, build_package(program_, {{"V1", blob("a")}, {"V2", blob("b")}}, {}));
  const auto written = write_uninstaller(manager);
  // V2 is left out and the count says 1.
  EXPECT_EQ(written, build_package(program_, {{"V1", blob("a")}}, {}));

  // and what was written loads again
  TRVActionManager again;
  BlobAction reread("V1");
  reread.wActionManager(&again);
  folder_.write("again.exe", written);
  again.wFileName(folder_.path("again.exe"));
  again.LoadData();
  ASSERT_TRUE(again.LoadError());
  EXPECT_EQ(reread.texts, std::vector<std::string>{"a"});
}

}  // namespace
}  // namespace varnel::engine
