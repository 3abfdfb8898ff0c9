/*
 * Drives the download window against a loopback HTTPS server, with each outside service it needs
 * replaced by a lambda that records what it was asked. The fixture builds the services in its
 * constructor, creates the window lazily through form(), and run() shows it and pumps the headless
 * app's events until close_main has been called or the patience runs out. Tests set the fixture's
 * fields first (language, signature result, message box answers, the folder service), then call
 * run() and inspect the recorded starts, the message boxes and the window's state.
 */
#include "app/progress_window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "app/loopback_https_server.h"
#include "platform/testing/test_files.h"
#include "ui/ui_fixtures.h"

namespace varnel::app {
namespace {

using platform::native_file_system;
using varnel::testing::LoopbackHttpsServer;
using varnel::testing::ServedResource;

// Upper bound on how long the event pump waits; a download that never ends fails an assertion
// after this long instead of hanging the test.
constexpr auto kPatience = std::chrono::seconds(20);

class ProgressWindowTest : public ::testing::Test {
 protected:
  // The server is built on the temporary folder, so temp_ must be declared before server_; members
  // are initialised in declaration order, and here temp_ comes first.
  ProgressWindowTest() : server_(temp_.native()) {
    // url("") gives the server's root address, which becomes the configured server address of the
    // window's settings.
    const std::string address = server_.url("");
    services_.settings.server = address;
    // The server's own certificate file is the only trust anchor, so the window's TLS check
    // accepts the loopback server.
    services_.trust_anchors = server_.certificate_file();
    // Counts its calls and hands back the temporary folder; the language test expects exactly one
    // call per run.
    services_.make_folder = [this]() -> base::Result<std::string> {
      ++folders_made_;
      return temp_.path();
    };
    // Stands in for launching the downloaded program: it records the path, the expected publisher
    // and the file's content at that moment, or "(no file)" if reading fails, then fails with
    // kInvalidData when signature_good_ is false.
    services_.start_program = [this](const std::string& path, const std::string& publisher) -> base::Status {
      const base::Result<std::string> bytes = platform::testing::read_file(native_file_system(), path);
      started_.push_back({path, publisher, bytes ? *bytes : "(no file)"});
      if (signature_good_) return {};
      return base::make_error(base::error::kInvalidData, path + " is not signed by " + publisher);
    };
    // Each phrase comes back as "phrase N" with the enum's number, so a test can tell which phrase
    // a message box used without the real texts.
    services_.phrase = [](MainPhrase number) { return "phrase " + std::to_string(static_cast<int>(number)); };
    services_.language = [this] { return language_; };
    // run() stops pumping once this counter is nonzero.
    services_.close_main = [this] { ++main_closed_; };
    // Only RU and EN are served; the DE case below still expects the English body.
    server_.serve("/toolbar/RU", ServedResource{.body = "russian toolbar"});
    server_.serve("/toolbar/EN", ServedResource{.body = "english toolbar"});
  }

  TfrmProgress& form() {
    // Made on first use, so a test can still change services_ (for example make_folder) before the
    // window is made from them.
    if (!form_) form_ = std::move(TfrmProgress::make(*app_.app, services_).value());
    return *form_;
  }
  // Shows the window as the finish page does and lets the window thread run until the main
  // window was told to close.
  void run() {
    form().window().show();
    form().FormShow();
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    // Sleeping 1 ms between pumps keeps the loop from spinning while the worker and the server do
    // their part.
    while (main_closed_ == 0 && std::chrono::steady_clock::now() < deadline) {
      app_.app->process_pending_events();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Exactly one close is required: zero means the wait timed out, two would mean the main window
    // was told to close twice.
    ASSERT_EQ(main_closed_, 1) << "the download window never closed the main window";
  }

  // One recorded call of start_program; bytes holds the downloaded file's content at the time of
  // that call.
  struct Started {
    std::string path, publisher, bytes;
  };

  platform::testing::TempFolder temp_;
  ui::testing::HeadlessApp app_;
  LoopbackHttpsServer server_;
  ProgressWindowServices services_;
  std::unique_ptr<TfrmProgress> form_;
  std::string language_ = "RU";
  // What the fake signature check answers; false makes start_program return an error.
  bool signature_good_ = true;
  int folders_made_ = 0;
  int main_closed_ = 0;
  std::vector<Started> started_;
};

// A language code and the toolbar body the download is expected to yield for it.
struct LanguageCase {
  const char* language;
  const char* body;
};

class ToolbarLanguageTest : public ProgressWindowTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(ToolbarLanguageTest, downloads_the_toolbar_of_the_language_and_starts_it_once) {
  language_ = GetParam().language;
  run();
  ASSERT_EQ(started_.size(), 1u);
  // The expected path is the make_folder folder joined by plain concatenation with the name
  // toolbar.exe.
  EXPECT_EQ(started_[0].path, temp_.path() + "toolbar.exe");
  EXPECT_EQ(started_[0].publisher, "Torlane");
  EXPECT_EQ(started_[0].bytes, GetParam().body);
  // The gauge at 100 shows the last progress report reached the window before it closed.
  EXPECT_EQ(form().Gauge1.Progress, 100);
  EXPECT_FALSE(form().window().shown());
  EXPECT_TRUE(app_.backend->message_boxes().empty());
  // A successful run shows no message box, hides the window and asks for a folder only once.
  EXPECT_EQ(folders_made_, 1);
}

// DE has no resource of its own on the server and is expected to get the English toolbar.
INSTANTIATE_TEST_SUITE_P(Languages, ToolbarLanguageTest,
                         ::testing::Values(LanguageCase{"RU", "russian toolbar"}, LanguageCase{"EN", "english toolbar"},
                                           LanguageCase{"DE", "english toolbar"}));

// A file whose signature is not the publisher's is deleted and never left to be started.
TEST_F(ProgressWindowTest, a_tampered_file_is_deleted_and_cancel_closes_without_starting) {
  // start_program fails, so the check refuses the file; the queued Cancel answers the single box
  // that follows.
  signature_good_ = false;
  app_.backend->answer_message_boxes({ui::MessageResult::kCancel});
  run();
  ASSERT_EQ(started_.size(), 1u);  // offered to the check, which refused it
  EXPECT_FALSE(native_file_system().file_exists(temp_.path() + "toolbar.exe"));
  ASSERT_EQ(app_.backend->message_boxes().size(), 1u);
  const ui::MessageBoxRequest& box = app_.backend->message_boxes()[0];
  // Both texts come from the fake phrase service, so they only name the phrase numbers the window
  // chose.
  EXPECT_EQ(box.text, "phrase 28");
  EXPECT_EQ(box.caption, "phrase 29");
  EXPECT_EQ(box.buttons, ui::MessageButtons::kRetryCancel);
  EXPECT_TRUE(box.task_modal);
  EXPECT_FALSE(form().window().shown());
}

// Retry downloads again; the end of the failed attempt is ignored, so the file starts once.
TEST_F(ProgressWindowTest, retry_after_an_error_starts_the_file_once) {
  // The first attempt gets a 503, so the downloader reports an error; the wrapper below serves the
  // good body before that error reaches the window.
  server_.serve("/toolbar/RU", ServedResource{.body = "gone", .status = 503});
  app_.backend->answer_message_boxes({ui::MessageResult::kRetry});
  // The box is answered while the failed attempt is reported: the server is mended first.
  form().RVDownloader1.OnError = [this, error = form().RVDownloader1.OnError](
                                     TRVDownloader::Sender sender, int code, const std::string& url,
                                     const std::string& file) {
    server_.serve("/toolbar/RU", ServedResource{.body = "russian toolbar"});
    // Forwards to the window's own handler, captured by value before it was replaced, so the
    // window still sees the error.
    error(sender, code, url, file);
  };
  run();
  ASSERT_EQ(started_.size(), 1u);
  EXPECT_EQ(started_[0].bytes, "russian toolbar");
  EXPECT_EQ(app_.backend->message_boxes().size(), 1u);
  // One box in all means the retried download succeeded without a second error; skip_finish stays
  // false afterwards.
  EXPECT_FALSE(form().skip_finish());
}

TEST_F(ProgressWindowTest, no_folder_for_the_download_asks_retry_or_cancel) {
  // Replaced before form() is first called, so the window is made with the failing service; with
  // no folder nothing is started, and the queued Cancel answers the one box.
  services_.make_folder = []() -> base::Result<std::string> {
    return base::make_error(base::error::kAccessDenied, "no temporary folder");
  };
  app_.backend->answer_message_boxes({ui::MessageResult::kCancel});
  run();
  EXPECT_TRUE(started_.empty());
  EXPECT_EQ(app_.backend->message_boxes().size(), 1u);
}

}  // namespace
}  // namespace varnel::app
