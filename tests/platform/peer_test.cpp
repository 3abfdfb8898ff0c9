// Peers over Unix-domain sockets: delivery and answers, addressing by class and title,
// the private runtime folder, and senders that must be ignored.
#include "platform/peer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/posix/peer_posix.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {
namespace {

using namespace std::chrono_literals;

// Message number sent in every request here; the addressing test checks that it reaches the
// handler unchanged.
constexpr uint32_t kMessage = 1043;
// Long enough never to run out on a loaded machine; the tests end as soon as the message
// is there.
constexpr auto kPatience = 10s;

// Points XDG_RUNTIME_DIR at a temporary folder for each test, so the windows' sockets and the
// private runtime folder are made inside it, and puts the earlier value back at the end.
class Peers : public ::testing::Test {
 protected:
  // The old value is saved before it is overwritten so TearDown can restore it; without this,
  // later tests would keep using this test's folder.
  void SetUp() override {
    if (const char* old = std::getenv("XDG_RUNTIME_DIR")) saved_ = old;
    ::setenv("XDG_RUNTIME_DIR", runtime_.native().c_str(), 1);
  }
  // If the variable was unset before the test it is unset again, not set to an empty string, so
  // the environment matches what it was.
  void TearDown() override {
    if (saved_) {
      ::setenv("XDG_RUNTIME_DIR", saved_->c_str(), 1);
    } else {
      ::unsetenv("XDG_RUNTIME_DIR");
    }
  }
  // The streamed error() is read only when the expectation fails, so it is never taken from a
  // successful result; on failure this returns null, which callers check with ASSERT_TRUE.
  std::unique_ptr<PeerWindow> open(const std::string& window_class, const std::string& title) {
    auto window = PeerWindow::open(window_class, title);
    EXPECT_TRUE(window) << window.error().message;
    return window ? std::move(*window) : nullptr;
  }
  // The tests expect a window's socket to be the varnel folder under the runtime folder plus the
  // name peer_socket_name gives for the class and title.
  std::string socket_path(const std::string& window_class, const std::string& title) const {
    return runtime_.native() + "/varnel/" + posix::peer_socket_name(window_class, title);
  }

  // The folder that XDG_RUNTIME_DIR names while the test runs.
  testing::TempFolder runtime_;
  // Empty when XDG_RUNTIME_DIR was not set before the test.
  std::optional<std::string> saved_;
};

// Handles one message with a sender on another thread; returns what the handler saw.
struct Exchange {
  // Every message the handler was called with, in order; the tests expect exactly one.
  std::vector<PeerMessage> handled;
  // Kept in step with handled: entry i is the sender of message i.
  std::vector<PeerSender> senders;
  // Holds an error until the sender thread stores the real reply.
  base::Result<PeerReply> reply = base::make_error(0, "not sent");
};

// The sender needs its own thread because send_peer_message waits for the answer, while dispatch
// on this thread has to receive and answer the message; both wait at most kPatience.
Exchange exchange(PeerWindow& window, const PeerAddress& to, const PeerMessage& message, uint32_t answer) {
  Exchange result;
  std::thread sender([&] { result.reply = send_peer_message(to, message, kPatience); });
  auto handled = window.dispatch(kPatience, [&](const PeerMessage& got, const PeerSender& from) {
    result.handled.push_back(got);
    result.senders.push_back(from);
    return answer;
  });
  // Joined before returning, so the thread has stopped writing into result by the time result is
  // copied out.
  sender.join();
  // The test needs dispatch to succeed and *handled to be true; the test below shows that *handled
  // is false when nothing arrived.
  EXPECT_TRUE(handled && *handled);
  return result;
}

// name becomes the test's suffix; title is the title to address, or nullopt to address by class
// alone.
struct AddressCase {
  const char* name;
  std::optional<std::string> title;
};

class PeerAddressing : public Peers, public ::testing::WithParamInterface<AddressCase> {};

// The sender and the window are both this process, so both the sender's process id and the one in
// the reply equal getpid().
TEST_P(PeerAddressing, the_message_and_the_answer_pass_with_both_processes_named) {
  auto window = open("TPUtilWindow", "Mgr");
  ASSERT_TRUE(window);
  // 20002 and 7 are sent as wparam and lparam, and 40513 is the handler's answer, so each can be
  // checked on the far side.
  const Exchange result = exchange(*window, {"TPUtilWindow", GetParam().title}, {kMessage, 20002, 7}, 40513);
  ASSERT_EQ(result.handled.size(), 1u);
  EXPECT_EQ(result.handled[0].message, kMessage);
  EXPECT_EQ(result.handled[0].wparam, 20002u);
  EXPECT_EQ(result.handled[0].lparam, 7u);
  EXPECT_EQ(result.senders[0].process_id, static_cast<uint32_t>(::getpid()));
  ASSERT_TRUE(result.reply) << result.reply.error().message;
  EXPECT_EQ(result.reply->answer, 40513u);
  EXPECT_EQ(result.reply->process_id, static_cast<uint32_t>(::getpid()));
}

INSTANTIATE_TEST_SUITE_P(Peers, PeerAddressing,
                         ::testing::Values(AddressCase{"class_and_title", "Mgr"},
                                           AddressCase{"class_alone", std::nullopt}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each address differs from the open window in one respect: title case, another title, another
// class alone, another class with the same title. The first case shows that titles are matched
// with case.
TEST_F(Peers, an_unknown_channel_is_not_delivered_and_reaches_no_window) {
  auto window = open("TPUtilWindow", "Mgr");
  ASSERT_TRUE(window);
  for (const PeerAddress& other : {PeerAddress{"TPUtilWindow", "mgr"}, PeerAddress{"TPUtilWindow", "Other"},
                                   PeerAddress{"TfrmMain_HD104832", std::nullopt}, PeerAddress{"TfrmMain", "Mgr"}}) {
    auto reply = send_peer_message(other, {kMessage, 20003, 0}, kPatience);
    // An absent title is printed as "*" so the failing case can be told apart.
    EXPECT_EQ(reply.code(), error::kInvalidWindowHandle) << other.window_class << " " << other.title.value_or("*");
  }
  // A zero wait makes dispatch return at once; the handler fails the test if any message was
  // queued for this window.
  auto handled = window->dispatch(0ms, [](const PeerMessage&, const PeerSender&) -> uint32_t {
    ADD_FAILURE() << "a message for another window arrived";
    return 0;
  });
  ASSERT_TRUE(handled);
  EXPECT_FALSE(*handled);
}

// Nothing dispatches, so the sender waits its 50ms and must report kTimeout; the short wait keeps
// the test quick.
TEST_F(Peers, a_window_that_does_not_answer_times_the_sender_out) {
  auto window = open("TPUtilWindow", "Mgr");
  ASSERT_TRUE(window);
  auto reply = send_peer_message({"TPUtilWindow", "Mgr"}, {kMessage, 20002, 0}, 50ms);
  EXPECT_EQ(reply.code(), error::kTimeout);
}

TEST_F(Peers, one_live_window_per_class_and_title_and_the_name_is_free_again_when_it_goes) {
  auto first = open("TfrmMain", "Mgr_MOD");
  ASSERT_TRUE(first);
  // The second open of the same class and title must fail, while another title under the same
  // class must succeed.
  EXPECT_EQ(PeerWindow::open("TfrmMain", "Mgr_MOD").code(), base::error::kAlreadyExists);
  EXPECT_TRUE(PeerWindow::open("TfrmMain", "Other_MOD"));
  first.reset();
  // Closing the window must remove its socket file, which frees the name for the next open.
  EXPECT_FALSE(std::filesystem::exists(socket_path("TfrmMain", "Mgr_MOD")));
  EXPECT_TRUE(open("TfrmMain", "Mgr_MOD"));
}

// A socket file that was bound and closed has no listener behind it; opening a window of that name
// must take the file over and then receive messages.
TEST_F(Peers, a_socket_left_by_a_program_that_ended_is_taken_over) {
  const std::string path = socket_path("TfrmMain", "Mgr_MOD");
  // Creates the varnel folder, so the stale socket can be bound inside it.
  ASSERT_TRUE(posix::peer_runtime_folder());
  const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Copying at most size-1 bytes leaves the last byte zero from the zeroed struct, so a long path
  // is cut short instead of left unterminated.
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Binding creates the socket file, and closing without unlink leaves the file in place.
  ASSERT_EQ(::bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(stale);
  ASSERT_TRUE(std::filesystem::exists(path));
  auto window = open("TfrmMain", "Mgr_MOD");
  ASSERT_TRUE(window);
  const Exchange result = exchange(*window, {"TfrmMain", "Mgr_MOD"}, {kMessage, 20003, 0}, 1);
  EXPECT_EQ(result.handled.size(), 1u);
}

TEST_F(Peers, a_broken_message_is_dropped_and_the_next_one_is_handled) {
  auto window = open("TPUtilWindow", "Mgr");
  ASSERT_TRUE(window);
  const int broken = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Connects straight to the window's socket, writes two bytes and closes, leaving an incomplete
  // message ahead of the real one.
  std::strncpy(address.sun_path, socket_path("TPUtilWindow", "Mgr").c_str(), sizeof(address.sun_path) - 1);
  ASSERT_EQ(::connect(broken, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::write(broken, "\x13\x04", 2), 2);
  ::close(broken);
  // The real message comes next; the window must drop the partial one and handle this one.
  const Exchange result = exchange(*window, {"TPUtilWindow", "Mgr"}, {kMessage, 40000, 0}, 0);
  ASSERT_EQ(result.handled.size(), 1u);
  EXPECT_EQ(result.handled[0].wparam, 40000u);
}

struct FolderCase {
  const char* name;
  // Creates the varnel folder in an unacceptable form before any code of the peer has made it.
  void (*spoil)(const std::string& folder);
};

class PeerRuntimeFolder : public Peers, public ::testing::WithParamInterface<FolderCase> {};

// Each way into the folder must refuse with kAccessDenied: looking up the folder, opening a window
// and sending.
TEST_P(PeerRuntimeFolder, a_folder_others_may_enter_or_do_not_own_is_refused) {
  const std::string folder = runtime_.native() + "/varnel";
  GetParam().spoil(folder);
  EXPECT_EQ(posix::peer_runtime_folder().code(), base::error::kAccessDenied);
  EXPECT_EQ(PeerWindow::open("TPUtilWindow", "Mgr").code(), base::error::kAccessDenied);
  EXPECT_EQ(send_peer_message({"TPUtilWindow", "Mgr"}, {kMessage, 20003, 0}, kPatience).code(),
            base::error::kAccessDenied);
}

INSTANTIATE_TEST_SUITE_P(
    Peers, PeerRuntimeFolder,
    ::testing::Values(
        FolderCase{"readable_by_others", [](const std::string& folder) { ::mkdir(folder.c_str(), 0755); }},
        FolderCase{"writable_by_the_group", [](const std::string& folder) { ::mkdir(folder.c_str(), 0770); }},
        FolderCase{"a_link_to_a_private_folder",
                   [](const std::string& folder) {
                     ::mkdir((folder + "-real").c_str(), 0700);
                     // The link points at a 0700 folder, yet the link itself must be refused.
                     std::filesystem::create_directory_symlink(folder + "-real", folder);
                   }},
        FolderCase{"a_file", [](const std::string& folder) { ::close(::creat(folder.c_str(), 0600)); }}),
    [](const auto& info) { return std::string(info.param.name); });

// First the folder is made under the runtime folder with mode 0700; then, with the runtime folder
// opened to 0755, the lookup must fall back to a folder under /tmp.
TEST_F(Peers, the_runtime_folder_is_made_private_and_a_shared_one_falls_back_to_a_private_temporary_folder) {
  auto made = posix::peer_runtime_folder();
  ASSERT_TRUE(made) << made.error().message;
  EXPECT_EQ(*made, runtime_.native() + "/varnel");
  struct stat info {};
  ASSERT_EQ(::stat(made->c_str(), &info), 0);
  // Only the permission bits are compared; the file-type bits are masked off.
  EXPECT_EQ(info.st_mode & 0777, 0700u);

  ::chmod(runtime_.native().c_str(), 0755);
  // The runtime folder is set back to 0700 right after the call, before any assertion can end the
  // test.
  auto fallback = posix::peer_runtime_folder();
  ::chmod(runtime_.native().c_str(), 0700);
  ASSERT_TRUE(fallback) << fallback.error().message;
  // With effective user id 1000, for example, the expected folder is /tmp/varnel-1000.
  EXPECT_EQ(*fallback, "/tmp/varnel-" + std::to_string(::geteuid()));
}

// A process of another user that reaches the socket (here through permissions opened by
// the test) is dropped unanswered; the window goes on with the next message of its own
// user.
TEST_F(Peers, a_message_from_another_user_is_ignored) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing the user of a process needs root";
  constexpr uid_t kNobody = 65534;
  auto window = open("TPUtilWindow", "Mgr");
  ASSERT_TRUE(window);
  // The runtime and varnel folders become 0711 so another user can pass through them, and the
  // socket becomes 0666 so that user can connect; that leaves the window's own check of the
  // sender's user to refuse the message.
  const std::string path = socket_path("TPUtilWindow", "Mgr");
  ::chmod(runtime_.native().c_str(), 0711);
  ::chmod((runtime_.native() + "/varnel").c_str(), 0711);
  ::chmod(path.c_str(), 0666);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  // Built before fork so the child only has to send it.
  const uint8_t request[12] = {0x13, 0x04, 0, 0, 0x23, 0x4E, 0, 0, 0, 0, 0, 0};  // 1043, 20003, 0

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Only calls that are safe after fork; the exit code says what the other user got.
    if (::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(3);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    // Exit code 2 means the child could not connect, so the window's refusal is never tested.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) ::_exit(2);
    // The window may drop the connection before the request is sent: that is a refusal too,
    // and must not end the child with SIGPIPE.
    if (::send(fd, request, sizeof(request), MSG_NOSIGNAL) != static_cast<ssize_t>(sizeof(request))) ::_exit(1);
    // The child exits 0 only if a full four-byte answer comes back; a closed connection gives a
    // short read and exit 1, which is the outcome the test expects.
    uint8_t answer[4];
    ::_exit(::read(fd, answer, sizeof(answer)) == static_cast<ssize_t>(sizeof(answer)) ? 0 : 1);
  }
  // Written by the thread below and read only after join.
  int status = 0;
  // dispatch blocks this thread, so this thread waits for the child, makes the folders private
  // again, and then sends a message from this user with wparam 666 for dispatch to handle.
  std::thread own_user([&] {
    ::waitpid(child, &status, 0);
    ::chmod(runtime_.native().c_str(), 0700);
    ::chmod((runtime_.native() + "/varnel").c_str(), 0700);
    (void)send_peer_message({"TPUtilWindow", "Mgr"}, {kMessage, 666, 0}, kPatience);
  });
  std::vector<uint32_t> handled;
  // dispatch returns after the first message it accepts, so the child's message must be dropped
  // without reaching the handler.
  auto result = window->dispatch(kPatience, [&](const PeerMessage& message, const PeerSender&) {
    handled.push_back(message.wparam);
    return 1u;
  });
  own_user.join();
  ASSERT_TRUE(result && *result);
  ASSERT_TRUE(WIFEXITED(status));
  // Exit 1 is the expected refusal; the message explains the other codes.
  EXPECT_EQ(WEXITSTATUS(status), 1) << "0: answered, 2: could not reach the socket, 3: could not change user";
  EXPECT_EQ(handled, std::vector<uint32_t>{666});
}

}  // namespace
}  // namespace varnel::platform
