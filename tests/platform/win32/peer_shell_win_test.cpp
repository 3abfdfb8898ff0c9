// Peers as hidden windows reached with bounded sends, and the shell's folders and links.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/peer.h"
#include "platform/shell.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

using namespace std::chrono_literals;

constexpr char kClass[] = "VarnelTestPeer";
constexpr uint32_t kAsk = 0x8000 + 2;  // a WM_APP message
// Bounds both the send and the dispatch, so a broken exchange ends the test instead of hanging it.
constexpr auto kPatience = 5000ms;

TEST(Win32Peers, a_send_reaches_the_window_of_that_class_and_title_and_brings_its_answer) {
  auto window = PeerWindow::open(kClass, "first");
  ASSERT_TRUE(window) << window.error().message;
  // A second window with the same class and title is refused.
  EXPECT_EQ(PeerWindow::open(kClass, "first").code(), base::error::kAlreadyExists);

  struct Case {
    PeerAddress address;
    uint32_t wparam;
  };
  // The first address names both class and title, the second only the class; both must reach the
  // one open window.
  const Case cases[] = {{{kClass, std::string("first")}, 7}, {{kClass, std::nullopt}, 9}};
  for (const Case& c : cases) {
    std::atomic<uint32_t> answer{0};
    std::atomic<bool> sent{false};
    // The send blocks until this thread dispatches, so it runs on a thread of its own.
    std::thread sender([&] {
      auto reply = send_peer_message(c.address, {kAsk, c.wparam, 0}, kPatience);
      sent = static_cast<bool>(reply);
      if (reply) answer = reply->answer;
    });
    PeerMessage seen;
    // The handler's return value is the answer the sender gets: wparam 7 gives 70, and 9 gives 90.
    auto handled = (*window)->dispatch(kPatience, [&](const PeerMessage& message, const PeerSender&) {
      seen = message;
      return message.wparam * 10;
    });
    // Joining first makes sure the sender has stored its result before it is checked.
    sender.join();
    ASSERT_TRUE(handled);
    EXPECT_TRUE(*handled);
    EXPECT_EQ(seen.message, kAsk);
    EXPECT_EQ(seen.wparam, c.wparam);
    ASSERT_TRUE(sent);
    EXPECT_EQ(answer, c.wparam * 10);
  }
}

TEST(Win32Peers, a_missing_window_and_one_that_never_answers_are_told_apart) {
  // With no window of that title the send fails with kInvalidWindowHandle, a code kept apart from
  // the timeout below.
  EXPECT_EQ(send_peer_message({kClass, std::string("nobody")}, {kAsk, 0, 0}, kPatience).code(),
            error::kInvalidWindowHandle);
  auto window = PeerWindow::open(kClass, "silent");
  ASSERT_TRUE(window);
  // This thread does not dispatch while the other sends: the send runs out of time.
  uint32_t code = 0;
  std::thread sender([&] { code = send_peer_message({kClass, std::string("silent")}, {kAsk, 0, 0}, 200ms).code(); });
  sender.join();
  EXPECT_EQ(code, error::kTimeout);
  // After the send has timed out, a short dispatch still succeeds, so the window stays usable.
  auto idle = (*window)->dispatch(10ms, [](const PeerMessage&, const PeerSender&) { return 0u; });
  ASSERT_TRUE(idle);
}

TEST(Win32Shell, special_folders_exist_and_end_without_a_backslash) {
  for (ShellFolder folder : {ShellFolder::kDesktop, ShellFolder::kDocuments, ShellFolder::kCommonPrograms}) {
    const std::string path = shell_folder(folder);
    SCOPED_TRACE(path);
    ASSERT_FALSE(path.empty());
    EXPECT_FALSE(path.ends_with('\\'));
    EXPECT_TRUE(native_file_system().folder_exists(path));
  }
}

TEST(Win32Shell, a_shortcut_is_a_shell_link_file_and_control_characters_are_refused_before_writing) {
  testing::TempFolder temp;
  FileSystem& files = native_file_system();
  EXPECT_EQ(shell_link_extension(), ".lnk");
  ShellLink link;
  link.path = temp.join("Game.lnk");
  link.target = temp.join("game.exe");
  // Arguments with quotes and spaces are accepted; only control characters are refused.
  link.arguments = "-windowed \"two words\"";
  link.working_folder = temp.path();
  ASSERT_TRUE(create_shell_link(files, link));
  auto bytes = testing::read_file(files, link.path);
  ASSERT_TRUE(bytes);
  // A shell link starts with its header size (76) and the shell link class id.
  ASSERT_GE(bytes->size(), 20u);
  EXPECT_EQ(bytes->substr(0, 8), std::string("\x4C\0\0\0\x01\x14\x02\0", 8));

  ShellLink broken = link;
  broken.path = temp.join("Broken.lnk");
  // The CR LF is refused before anything is written, so no Broken.lnk appears.
  broken.arguments = "line\r\nmore";
  EXPECT_EQ(create_shell_link(files, broken).code(), base::error::kInvalidParameter);
  EXPECT_FALSE(files.file_exists(broken.path));
}

}  // namespace
}  // namespace varnel::platform
