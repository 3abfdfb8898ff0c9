// The bounded view of a package file that walkers and actions read payloads through.
#include "engine/package_source.h"

#include <gtest/gtest.h>

#include "platform/testing/faulty_file_system.h"
#include "test_package.h"

namespace varnel::engine {
namespace {

using testing::TempFolder;

// Each test starts from a ten-byte file holding "0123456789", opened for reading through
// FaultyFileSystem so that faults can be injected.
class Source : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.write("p.bin", {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
    auto opened = files_.open(folder_.path("p.bin"), platform::Access::kRead, platform::share::kRead,
                              platform::Disposition::kOpenExisting);
    ASSERT_TRUE(opened);
    file_ = std::move(*opened);
  }
  // Returns "error" when read_some fails, otherwise only the bytes actually read, which may be
  // fewer than asked.
  std::string read(PackageSource& source, size_t count) {
    std::string out(count, '\0');
    auto got = source.read_some({reinterpret_cast<uint8_t*>(out.data()), out.size()});
    if (!got) return "error";
    out.resize(*got);
    return out;
  }

  TempFolder folder_;
  platform::testing::FaultyFileSystem files_{platform::native_file_system()};
  std::unique_ptr<platform::File> file_;
};

TEST_F(Source, reads_only_inside_its_limit) {
  // An offset of 2 and a length of 5 cover "23456". After the third read hits the limit, position
  // is the file offset 2 + 5 = 7 and a failure is recorded.
  PackageSource source(*file_, 2, 5);
  EXPECT_EQ(read(source, 3), "234");
  EXPECT_EQ(read(source, 10), "56");
  EXPECT_EQ(read(source, 10), "");
  EXPECT_EQ(source.position(), 7u);
  EXPECT_TRUE(source.failure());
}

TEST_F(Source, skips_by_seeking_and_refuses_to_skip_past_the_limit) {
  PackageSource source(*file_, 0, 6);
  uint64_t consumed = 0;
  source.on_consumed = [&](uint64_t bytes) { consumed += bytes; };
  ASSERT_TRUE(source.skip(4));
  // With 2 bytes left, a skip of 3 is refused and consumes nothing, so on_consumed totals 4 + 2 =
  // 6.
  EXPECT_FALSE(source.skip(3));
  EXPECT_EQ(source.left(), 2u);
  EXPECT_EQ(read(source, 2), "45");
  EXPECT_EQ(consumed, 6u);
  EXPECT_EQ(source.failure().code(), base::error::kHandleEof);
}

// Two sources sharing one file each read from their own place, whatever the other did last.
TEST_F(Source, sources_taking_turns_on_one_file_each_keep_their_place) {
  PackageSource first(*file_, 0, 10);
  PackageSource second(*file_, 5, 5);
  EXPECT_EQ(read(first, 2), "01");
  EXPECT_EQ(read(second, 2), "56");
  EXPECT_EQ(read(first, 2), "23");
}

TEST_F(Source, bounds_counts_by_the_bytes_left) {
  PackageSource source(*file_, 0, 10);
  // Against 10 bytes left, the two arguments multiplied must fit: 2 * 5 = 10 does and 3 * 4 = 12
  // does not. A huge first argument times 1028 must not wrap to a small value, and anything times
  // 0 fits.
  EXPECT_TRUE(source.can_hold(2, 5));
  EXPECT_FALSE(source.can_hold(3, 4));
  EXPECT_FALSE(source.can_hold(0xFFFFFFFFu, 1028));
  EXPECT_TRUE(source.can_hold(0xFFFFFFFFu, 0));
}

TEST_F(Source, a_file_that_ends_early_or_fails_is_noted) {
  // A limit running past the file's real end gives the two bytes that exist, then an end-of-file
  // error.
  PackageSource beyond(*file_, 8, 10);  // the limit runs past the real end
  EXPECT_EQ(read(beyond, 5), "89");
  EXPECT_EQ(read(beyond, 5), "error");
  EXPECT_EQ(beyond.failure().code(), base::error::kHandleEof);

  // A read fault added to the file system makes the first read fail with kAccessDenied, which the
  // source records.
  files_.add_fault({platform::testing::Operation::kRead, 1, "", base::error::kAccessDenied});
  PackageSource failing(*file_, 0, 10);
  EXPECT_EQ(read(failing, 1), "error");
  EXPECT_EQ(failing.failure().code(), base::error::kAccessDenied);
}

}  // namespace
}  // namespace varnel::engine
