#pragma once
// Peers: other programs of this user that exchange window messages with the installer (the
// mod manager, a controlling program). A peer is addressed like a top-level window: by its
// window class and title, or by its class alone (then the first window of that class
// answers). Every send is synchronous and bounded in time: the sender learns whether the
// message was delivered and what the receiver answered.
//
// On Windows these are real windows found with FindWindowW and reached with
// SendMessageTimeoutW (SMTO_ABORTIFHUNG), a receiver being a hidden top-level window whose
// procedure calls the handler. On Linux each window is a Unix-domain socket in a private
// runtime folder (posix/peer_posix.cpp); the receiver accepts only senders of its own user.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/result.h"

namespace varnel::platform {

namespace error {
inline constexpr uint32_t kInvalidWindowHandle = 1400;  // no window of that address
inline constexpr uint32_t kTimeout = 1460;              // no answer in time
}  // namespace error

// A window message as peers pass it; lParam is carried but the installer's peers always
// send 0.
struct PeerMessage {
  uint32_t message = 0;
  uint32_t wparam = 0;
  uint32_t lparam = 0;
};

struct PeerAddress {
  std::string window_class;
  std::optional<std::string> title;  // none: any window of the class
};

// What a delivered message came to.
struct PeerReply {
  uint32_t answer = 0;
  uint32_t process_id = 0;  // the receiving process; 0 where the system cannot tell
};

// Sends `message` and waits at most `timeout` for the receiver's answer. Errors:
// kInvalidWindowHandle when no such window exists, kTimeout when it did not answer in time.
base::Result<PeerReply> send_peer_message(const PeerAddress& to, const PeerMessage& message,
                                          std::chrono::milliseconds timeout);

// Who sent a message being handled.
struct PeerSender {
  uint32_t process_id = 0;  // 0 where the system cannot tell
};

// A window of this process that peers can send messages to, reachable while it lives.
class PeerWindow {
 public:
  // The handler's result is the answer the sender gets.
  using Handler = std::function<uint32_t(const PeerMessage& message, const PeerSender& sender)>;

  // Refused with kAlreadyExists while another live window has the same class and title.
  static base::Result<std::unique_ptr<PeerWindow>> open(const std::string& window_class, const std::string& title);

  virtual ~PeerWindow() = default;

  // Waits at most `timeout` for one message of a peer of this user and hands it to
  // `handler`. True when a message was handled, false when the time ran out. Connections
  // of other users and broken messages are dropped unanswered while waiting goes on.
  virtual base::Result<bool> dispatch(std::chrono::milliseconds timeout, const Handler& handler) = 0;
};

}  // namespace varnel::platform
