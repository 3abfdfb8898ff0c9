#pragma once
// The desktop shell: the user's special folders and shortcut files. On Windows these are
// the shell's own; on Linux the desktop and documents folders come from the XDG user
// folders, the programs menu is the user's applications folder, shortcuts are desktop
// entries, and there is no favourites folder.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::platform {

enum class ShellFolder {
  kDesktop,
  kFavorites,
  kCommonPrograms,  // the programs menu of all users (Linux: of this user)
  kDocuments,
};

// The folder in Windows form without a final "\"; empty when this system has none.
std::string shell_folder(ShellFolder folder);

// Show command of a shortcut's window: a normal window.
inline constexpr int kShowNormal = 1;

struct ShellLink {
  std::string path;       // of the shortcut file, Windows form
  std::string target;     // the program it starts, Windows form
  std::string arguments;  // a command-line tail; double quotes group words
  std::string working_folder;
  std::string icon_file;  // Linux: used only when it is a picture the menus can show
  int icon_index = 0;     // Windows only
  uint16_t hot_key = 0;   // Windows only
  int show_command = kShowNormal;  // Windows only
};

// What a shortcut's file name ends in here: ".lnk" on Windows, ".desktop" elsewhere.
std::string_view shell_link_extension();

// Saves the shortcut at link.path, whose folder must exist; an existing file is replaced.
// Texts that a desktop entry could not hold on one line (control characters) are refused
// (87) before anything is written.
base::Status create_shell_link(FileSystem& files, const ShellLink& link);

// Opens a web address (http or https only) in the user's default browser, without waiting
// for it. Any other kind of address is refused (87): a page is all the installer opens.
base::Status open_web_address(std::string_view address);

}  // namespace varnel::platform
