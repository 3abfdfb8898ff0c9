#pragma once
// The window messages the installer exchanges with the controlling program and the mod
// manager: one message number, the meaning in wParam, lParam always 0; the windows are
// addressed by their class (and, for the controller, its title).
#include <chrono>
#include <cstdint>
#include <string_view>

namespace varnel::app::peer {

inline constexpr uint32_t kUserMessageBase = 1024;
inline constexpr uint32_t kMessage = kUserMessageBase + 19;

inline constexpr uint32_t kLoaded = 20002;     // installer to controller: the package is loaded
inline constexpr uint32_t kStart = 20003;      // controller to installer: start the run
inline constexpr uint32_t kSucceeded = 40513;  // installer to controller: done, records written
inline constexpr uint32_t kFailed = 40000;     // installer to controller: the run failed
inline constexpr uint32_t kModsChanged = 666;  // installer to the mod manager

// The installer's answer to a start message: whether it acted on it.
inline constexpr uint32_t kIgnored = 0;
inline constexpr uint32_t kAccepted = 1;

inline constexpr std::string_view kControllerClass = "TPUtilWindow";
inline constexpr std::string_view kModManagerClass = "TfrmMain_HD104832";
// The installer's own window; in controlled mode its title is the controller's + "_MOD".
inline constexpr std::string_view kInstallerClass = "TfrmMain";
inline constexpr std::string_view kInstallerTitleSuffix = "_MOD";

// How long a synchronous send waits for the peer's answer.
inline constexpr std::chrono::milliseconds kSendTimeout{5000};

}  // namespace varnel::app::peer
