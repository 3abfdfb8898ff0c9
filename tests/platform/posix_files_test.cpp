// What only the posix file system has to take care of.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

// The child opens the file read-write with no sharing and holds it. The opened pipe carries 'y' or
// 'n' to the parent, and the release pipe tells the child when to exit, so the parent tries its
// open only while the child holds the file.
TEST(PosixFiles, exclusive_opener_in_another_process_refuses_the_open) {
  testing::TempFolder temp;
  std::string path = temp.join("shared.bin");
  ASSERT_TRUE(testing::write_file(native_file_system(), path, "x"));
  int opened[2];
  int release[2];
  ASSERT_EQ(::pipe(opened), 0);
  ASSERT_EQ(::pipe(release), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    auto file = native_file_system().open(path, Access::kReadWrite, share::kNone, Disposition::kOpenExisting);
    char state = file ? 'y' : 'n';
    char done;
    // A failure at either pipe step exits with 2, which the parent sees as a nonzero status.
    if (::write(opened[1], &state, 1) != 1 || ::read(release[0], &done, 1) != 1) ::_exit(2);
    ::_exit(0);
  }
  char state = 0;
  ASSERT_EQ(::read(opened[0], &state, 1), 1);
  ASSERT_EQ(state, 'y');
  // Asking for read and write sharing does not help, because the holder allowed none.
  EXPECT_EQ(native_file_system().open(path, Access::kRead, share::kRead | share::kWrite, Disposition::kOpenExisting).code(),
            base::error::kSharingViolation);
  char done = 'd';
  ASSERT_EQ(::write(release[1], &done, 1), 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // After the child exits, the file opens again, so the hold ended with the process.
  EXPECT_TRUE(native_file_system().open(path, Access::kRead, share::kRead, Disposition::kOpenExisting));
  for (int fd : {opened[0], opened[1], release[0], release[1]}) ::close(fd);
}

// Opening a named pipe for reading normally blocks until a writer appears; the test expects an
// immediate kAccessDenied instead.
TEST(PosixFiles, pipe_is_refused_without_waiting_for_a_writer) {
  testing::TempFolder temp;
  ASSERT_EQ(::mkfifo((temp.native() + "/pipe").c_str(), 0600), 0);
  EXPECT_EQ(native_file_system().open(temp.join("pipe"), Access::kRead, share::kRead, Disposition::kOpenExisting).code(),
            base::error::kAccessDenied);
}

}  // namespace
}  // namespace varnel::platform
