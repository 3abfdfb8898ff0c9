/*
 * Exercises the downloader directly against a loopback HTTPS server. The fixture wires OnProgress,
 * OnError and OnFinish to lambdas that append to a Reports record, and download() sets URL, calls
 * DownloadFile and pumps the headless app's events until OnFinish has fired once. Every scenario
 * here, failures and stops included, is expected to end with exactly one OnFinish, which is what
 * the wait relies on. Tests then compare the recorded percents, byte counts and error codes, the
 * bytes written to FileName and the Range headers the server recorded.
 */
#include "app/rv_downloader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "platform/testing/test_files.h"
#include "app/loopback_https_server.h"
#include "ui/ui_fixtures.h"

namespace varnel::app {
namespace {

using platform::native_file_system;
using platform::testing::read_file;
using platform::testing::write_file;
using varnel::testing::LoopbackHttpsServer;
using varnel::testing::ServedResource;

constexpr auto kPatience = std::chrono::seconds(20);

// Predictable body of count bytes cycling through a to z, so a dropped or misplaced chunk changes
// the content; for example bytes_of(28) ends in "ab", from i = 26 and 27.
std::string bytes_of(size_t count) {
  std::string bytes(count, '\0');
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<char>('a' + i % 26);
  return bytes;
}

// What a download reported, in order.
struct Reports {
  std::vector<int> percents;
  // The byte count reported alongside each percent, in the same order.
  std::vector<uint32_t> currents;
  std::vector<int> errors;
  // Counted so that wait_for_finishes can tell when the worker has ended.
  int finishes = 0;
  std::string finished_url, finished_file;
};

class DownloaderTest : public ::testing::Test {
 protected:
  // The downloader is made with the app after temp_, app_ and server_, following the members'
  // declaration order.
  DownloaderTest() : server_(temp_.native()), downloader_(*app_.app) {
    downloader_.TrustAnchors = server_.certificate_file();
    // join puts toolbar.exe inside the temporary folder; downloaded() reads it back from there.
    downloader_.FileName = temp_.join("toolbar.exe");
    // Only percent and current are recorded; the middle count is ignored.
    downloader_.OnProgress = [this](TRVDownloader::Sender, int& percent, uint32_t&, uint32_t& current) {
      reports_.percents.push_back(percent);
      reports_.currents.push_back(current);
    };
    downloader_.OnError = [this](TRVDownloader::Sender, int code, const std::string&, const std::string&) {
      reports_.errors.push_back(code);
    };
    downloader_.OnFinish = [this](TRVDownloader::Sender, std::string& url, std::string& file) {
      ++reports_.finishes;
      reports_.finished_url = url;
      reports_.finished_file = file;
    };
  }

  // Lets the window thread handle the worker's reports until the worker has ended.
  void download(const std::string& path) {
    // The server knows only the paths a test served, so path must match one of them.
    downloader_.URL = server_.url(path);
    downloader_.DownloadFile();
    wait_for_finishes(1);
  }
  // Pumps events until finishes reaches count or kPatience passes; the assertion turns a timeout
  // into a failure rather than a hang.
  void wait_for_finishes(int count) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (reports_.finishes < count && std::chrono::steady_clock::now() < deadline) {
      app_.app->process_pending_events();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(reports_.finishes, count) << "the download did not end";
  }
  std::string downloaded() { return read_file(native_file_system(), downloader_.FileName).value(); }

  platform::testing::TempFolder temp_;
  ui::testing::HeadlessApp app_;
  LoopbackHttpsServer server_;
  TRVDownloader downloader_;
  Reports reports_;
};

TEST_F(DownloaderTest, reports_every_hundred_bytes_and_the_last_empty_read) {
  server_.serve("/toolbar/EN", ServedResource{.body = bytes_of(250)});
  download("/toolbar/EN");
  // With 250 bytes read in hundreds: 100/250 is 40 %, 200/250 is 80 %, 250 is 100 %, and the last
  // empty read repeats 100 % at 250 bytes.
  EXPECT_EQ(reports_.percents, (std::vector<int>{40, 80, 100, 100}));
  EXPECT_EQ(reports_.currents, (std::vector<uint32_t>{100, 200, 250, 250}));
  EXPECT_TRUE(reports_.errors.empty());
  EXPECT_EQ(downloaded(), bytes_of(250));
  EXPECT_EQ(reports_.finished_url, server_.url("/toolbar/EN"));
  EXPECT_EQ(reports_.finished_file, downloader_.FileName);
  // Once OnFinish has come, the worker is neither running nor active.
  EXPECT_FALSE(downloader_.running());
  EXPECT_FALSE(downloader_.active());
}

// A file the size of a megabyte reports once per percent, not ten thousand times.
TEST_F(DownloaderTest, a_large_file_reports_at_most_once_per_percent_or_interval) {
  // 1 << 20 is 1 048 576 bytes, which in hundred-byte reads would be about 10 486 reports.
  server_.serve("/big", ServedResource{.body = bytes_of(1 << 20)});
  download("/big");
  EXPECT_EQ(downloaded(), bytes_of(1 << 20));
  // At least one report per whole percent, fewer than 400 in all, the last at 100 and never going
  // back.
  EXPECT_GE(reports_.percents.size(), 100u);
  EXPECT_LT(reports_.percents.size(), 400u);
  EXPECT_EQ(reports_.percents.back(), 100);
  EXPECT_TRUE(std::is_sorted(reports_.percents.begin(), reports_.percents.end()));
}

// honour_range tells the server whether to answer a Range request; local is how many bytes are
// already on disk; percents is what is expected to be reported.
struct ResumeCase {
  const char* name;
  bool honour_range;
  size_t local;
  std::vector<int> percents;
};

class ResumeTest : public DownloaderTest, public ::testing::WithParamInterface<ResumeCase> {};

// With Resumed the file goes on from its own length: the request asks for the rest, and a
// server that ignores that sends the whole, of which the part already held is dropped.
TEST_P(ResumeTest, continues_the_local_file) {
  const ResumeCase& c = GetParam();
  server_.serve("/toolbar/EN", ServedResource{.body = bytes_of(250), .honour_range = c.honour_range});
  // The local file is the first c.local bytes of the same body, so a correct resume completes it.
  ASSERT_TRUE(write_file(native_file_system(), downloader_.FileName, bytes_of(c.local)));
  downloader_.Resumed = true;
  download("/toolbar/EN");
  // For from_100: 200/250 gives 80 %, 250 gives 100 %, then the empty read 100 % again;
  // range_ignored expects the same, so the dropped head is never reported; already_whole reports
  // nothing.
  EXPECT_EQ(reports_.percents, c.percents);
  EXPECT_TRUE(reports_.errors.empty());
  EXPECT_EQ(downloaded(), bytes_of(250));
  // Exactly one range is recorded, asking for the rest from the local length, e.g. "bytes=100-".
  EXPECT_EQ(server_.ranges(), std::vector<std::string>{"bytes=" + std::to_string(c.local) + "-"});
}

INSTANTIATE_TEST_SUITE_P(Resumes, ResumeTest,
                         ::testing::Values(ResumeCase{"from_100", true, 100, {80, 100, 100}},
                                           ResumeCase{"range_ignored", false, 100, {80, 100, 100}},
                                           ResumeCase{"already_whole", true, 250, {}}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  ServedResource resource;
  // When false, the trust anchors are swapped for a certificate unrelated to the server's.
  bool trusted;
  int code;
};

class DownloadFailureTest : public DownloaderTest, public ::testing::WithParamInterface<FailureCase> {};

// Each failure is one error report, followed by the end; nothing is reported as progress.
TEST_P(DownloadFailureTest, reports_the_error_then_the_end) {
  const FailureCase& c = GetParam();
  server_.serve("/toolbar/EN", c.resource);
  if (!c.trusted) downloader_.TrustAnchors = varnel::testing::write_unrelated_certificate(temp_.native());
  download("/toolbar/EN");
  // Exactly one error, with the case's code; the 404 and untrusted cases both expect code 0, and
  // only the missing Content-Length has a code of its own.
  EXPECT_EQ(reports_.errors, std::vector<int>{c.code});
  EXPECT_TRUE(reports_.percents.empty());
  // Even after a failure the downloader is left inactive.
  EXPECT_FALSE(downloader_.active());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, DownloadFailureTest,
    ::testing::Values(
        FailureCase{"no_content_length", ServedResource{.body = bytes_of(250), .content_length = false}, true,
                    TRVDownloader::kNoContentLength},
        FailureCase{"server_error", ServedResource{.body = "gone", .status = 404}, true, 0},
        FailureCase{"untrusted_certificate", ServedResource{.body = bytes_of(250)}, false, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DownloaderTest, an_address_longer_than_the_buffer_is_refused_not_cut) {
  server_.serve("/toolbar/EN", ServedResource{.body = bytes_of(250)});
  // The query alone is kMaxUrlUnits long, so the whole address exceeds the limit.
  downloader_.URL = server_.url("/toolbar/EN?") + std::string(TRVDownloader::kMaxUrlUnits, 'x');
  downloader_.DownloadFile();
  wait_for_finishes(1);
  // The error is kInvalidParameter cast to int, and the end is still reported.
  EXPECT_EQ(reports_.errors, std::vector<int>{static_cast<int>(base::error::kInvalidParameter)});
  // The server recorded no range at all for the refused address.
  EXPECT_TRUE(server_.ranges().empty());
}

TEST_F(DownloaderTest, pause_and_stop_set_the_flags_and_the_end_still_comes) {
  server_.serve("/big", ServedResource{.body = bytes_of(1 << 20)});
  downloader_.URL = server_.url("/big");
  downloader_.DownloadFile();
  downloader_.PauseDownload();
  // This 0 % report is already recorded although no event has been pumped since DownloadFile.
  EXPECT_EQ(reports_.percents, std::vector<int>{0});  // without Resumed: 0 % first
  EXPECT_TRUE(downloader_.paused());
  EXPECT_FALSE(downloader_.active());
  downloader_.PauseDownload();  // already paused: active again, still suspended
  EXPECT_TRUE(downloader_.active());
  downloader_.Stop();
  EXPECT_TRUE(downloader_.stopped());
  EXPECT_FALSE(downloader_.active());
  // After Stop the downloader no longer holds a bound object.
  EXPECT_EQ(downloader_.BindObject(), nullptr);
  // Even a stopped download still ends with one OnFinish and no error.
  wait_for_finishes(1);
  EXPECT_FALSE(downloader_.running());
  EXPECT_TRUE(reports_.errors.empty());
}

}  // namespace
}  // namespace varnel::app
