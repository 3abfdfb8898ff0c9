// Undo records of every size and kind of payload, what one costs in calls on the package,
// and a record whose cut-off itself failed.
#include <gtest/gtest.h>

#include <functional>

#include "engine/action_manager.h"
#include "engine/package_format.h"
#include "platform/testing/faulty_file_system.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using platform::testing::Fault;
using platform::testing::Operation;
using testing::blob;
using testing::build_package;
using testing::fake_program;

// Size of the fake program part at the front of the mod package; the expected uninstaller reuses
// the same program, so any size works if both agree.
constexpr size_t kProgramSize = 300;
// The link number of every undo record here. Kind 'N' with link 6 gives the identifier "N6" that
// the expected records carry.
constexpr uint32_t kUndoLink = 6;

// Runs the test's steps as its install step, while the uninstall package is being written.
class ScriptedAction : public TRVAction {
 public:
  ScriptedAction() : TRVAction("N1", &testing::blob_kind("N1")) {}
  // Consumes the rest of its own "run" record before the steps run, then runs the steps against
  // the manager only if a test has set them. The result of skip is discarded.
  void InstallMod() override {
    (void)rActionManager()->RecordPayload().skip(rActionManager()->RecordPayload().left());
    if (steps) steps(*rActionManager());
  }
  std::function<void(TRVActionManager&)> steps;
};

class UndoRecords : public ::testing::Test {
 protected:
  // Both actions are attached before LoadData so that the V1 and N1 records of the package have an
  // action to read them. LoadError converts to true on success, and its message is printed
  // otherwise.
  UndoRecords() : manager_(files_) {
    v1_.wActionManager(&manager_);
    step_.wActionManager(&manager_);
    manager_.self_delete = false;
    manager_.create_uninstaller = true;
    manager_.wGamePath(folder_.path("game"));
    manager_.uninstall_file_name = folder_.path("Uninstall Mod.exe");
    folder_.write("Mod.exe", build_package(program_, {{"V1", blob("mod")}}, {{"N1", blob("run")}}));
    manager_.wFileName(folder_.path("Mod.exe"));
    manager_.LoadData();
    EXPECT_TRUE(manager_.LoadError()) << manager_.LoadError().error().message;
  }
  // The expected uninstall package has the same program and the carried-over V1 record, with the
  // given undo records as its install part.
  std::vector<uint8_t> uninstaller(const std::vector<testing::TestRecord>& records) const {
    return build_package(program_, {{"V1", blob("mod")}}, records);
  }

  testing::TempFolder folder_;
  // The manager does all its file work through this wrapper, so faults and call counts apply to
  // it. It is declared before manager_ so that it is built before manager_ takes it in its
  // constructor.
  platform::testing::FaultyFileSystem files_{platform::native_file_system()};
  const std::vector<uint8_t> program_ = fake_program(kProgramSize);
  testing::BlobAction v1_{"V1"};
  ScriptedAction step_;
  TRVActionManager manager_;
};

// Predictable bytes for large payloads. For example, i = 37 gives 259, stored as 3. The i / 251
// term shifts the sequence every 251 bytes, so it does not simply repeat with the 256-byte period
// of i * 7.
std::vector<uint8_t> pattern(size_t size) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST_F(UndoRecords, payloads_of_every_size_and_kind_land_whole_and_in_order) {
  const std::vector<uint8_t> original = pattern(150 * 1024);
  folder_.write("original.bin", original);
  struct Case {
    const char* name;
    std::vector<uint8_t> payload;
    bool through_file;  // the payload takes the package itself and copies a file into it
  };
  // The cases run in this order within one install. "small after a copy" checks an ordinary write
  // that follows a file copied into the package.
  const Case cases[] = {
      {"small", blob("abc"), false},
      {"empty", {}, false},
      {"larger than the write buffer", pattern(200 * 1024), false},
      {"file data copied in", original, true},
      {"small after a copy", blob("z"), false},
  };
  step_.steps = [&](TRVActionManager& m) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      base::Status written;
      if (c.through_file) {
        auto file = m.files().open(folder_.path("original.bin"), platform::Access::kRead, platform::share::kRead,
                                   platform::Disposition::kOpenExisting);
        ASSERT_TRUE(file);
        // This overload hands the writer the package file itself. copy_to moves c.payload.size()
        // bytes, which is the whole 150 KiB original.
        written = m.WriteUndoRecord('N', kUndoLink, [&](platform::File& out) { return (*file)->copy_to(out, c.payload.size()); });
      } else {
        written = m.WriteUndoRecord('N', kUndoLink, [&](base::ByteSink& out) { return out.write_all(c.payload); });
      }
      EXPECT_TRUE(written) << written.error().message;
    }
  };
  manager_.Start();
  std::vector<testing::TestRecord> records;
  for (const Case& c : cases) records.push_back({"N6", c.payload});
  // The counter rises once per written record, five here.
  EXPECT_EQ(manager_.undo_counter, records.size());
  EXPECT_EQ(folder_.read("Uninstall Mod.exe"), uninstaller(records));
}

TEST_F(UndoRecords, a_small_record_costs_the_trailer_ahead_the_record_and_the_count) {
  step_.steps = [&](TRVActionManager& m) {
    for (const char* text : {"first", "second"}) {
      // Counts are reset before each record so they cover that one WriteUndoRecord call only.
      files_.reset_counts();
      ASSERT_TRUE(m.WriteUndoRecord('N', kUndoLink, [&](base::ByteSink& out) { return out.write_all(blob(text)); }));
      EXPECT_EQ(files_.calls(Operation::kWrite), 3u) << text;
      EXPECT_EQ(files_.calls(Operation::kSeek), 0u) << text;
      EXPECT_EQ(files_.calls(Operation::kTruncate), 0u) << text;
      EXPECT_EQ(files_.calls(Operation::kFlush), 0u) << text;
    }
  };
  manager_.Start();
  EXPECT_EQ(folder_.read("Uninstall Mod.exe"), uninstaller({{"N6", blob("first")}, {"N6", blob("second")}}));
}

TEST_F(UndoRecords, a_record_whose_cut_off_failed_is_cut_by_the_next_record) {
  step_.steps = [&](TRVActionManager& m) {
    ASSERT_TRUE(m.WriteUndoRecord('N', kUndoLink, [](base::ByteSink& out) { return out.write_all(blob("kept")); }));
    // The failed record leaves its bytes behind the trailer: the truncation fails as well.
    files_.add_fault(Fault::nth_call(Operation::kTruncate, 1).on_paths_containing("Uninstall Mod.exe"));
    // This writer puts 1000 bytes into the package and then fails, so the record is left half
    // written.
    base::Status failed = m.WriteUndoRecord('N', kUndoLink, [](platform::File& out) -> base::Status {
      if (auto s = out.write_all(pattern(1000)); !s) return s;
      return base::make_error(base::error::kDiskFull, "disk full");
    });
    EXPECT_EQ(failed.code(), base::error::kDiskFull);
    // The failed record is not counted.
    EXPECT_EQ(m.undo_counter, 1u);
    ASSERT_TRUE(m.WriteUndoRecord('N', kUndoLink, [](base::ByteSink& out) { return out.write_all(blob("next")); }));
  };
  manager_.Start();
  EXPECT_EQ(files_.injected(), 1u);
  // Only the one fault fired, and the file holds "kept" then "next", so the 1000 leftover bytes
  // were cut away by the next record.
  EXPECT_EQ(folder_.read("Uninstall Mod.exe"), uninstaller({{"N6", blob("kept")}, {"N6", blob("next")}}));
}

}  // namespace
}  // namespace varnel::engine
