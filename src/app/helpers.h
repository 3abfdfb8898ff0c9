#pragma once
// Small helpers of the installer application that need no window: hashing a game folder
// for its account, percent-encoding for web addresses, shortcut and internet-shortcut
// files, the process and toolbar checks, silent folder deletion and the fallback folder of
// a manual install. All are silent: a failure gives false, an empty text or no effect.
#include <cstdint>
#include <string>
#include <string_view>

#include "base/md5.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "platform/shell.h"

namespace varnel::app {

// The account key of a game folder: MD5 of its UTF-16LE text, 32 upper-case hex digits.
using base::MD5Hex;

// Letters, digits and "~._-()" stay; every other UTF-8 byte becomes "%" and two upper-case
// hexadecimal digits ("a b" -> "a%20b").
std::string UrlEncode(std::string_view text);

// A page of the maker's site: the site's root address (a final "/" added when missing)
// followed by `page` ("en/toolbar.html"; "" for the root itself).
std::string SitePage(std::string_view site, std::string_view page);
// The host part of an address, as the site link shows it ("https://www.torlane.com/" ->
// "www.torlane.com").
std::string SiteHost(std::string_view address);

// Whether `folder` (ending in "\") holds a file named `file_name` in lower case. A name
// that is not one plain file name is never looked for.
bool FolderHasFile(std::string_view folder, std::string_view file_name,
                   platform::FileSystem& files = platform::native_file_system());

// Creates the shortcut's folder with its parents when missing, then the shortcut.
bool CreateShellLink(const platform::ShellLink& link, platform::FileSystem& files = platform::native_file_system());

// Internet shortcuts: desktop folder + "\" + file name, and favourites folder + file name
// (which carries its leading "\"); two CR LF lines in the ANSI code page, an existing file
// replaced. An address holding a control character is not written: it could add lines.
void CreateDesktopUrl(std::string_view address, std::string_view file_name,
                      platform::FileSystem& files = platform::native_file_system());
void AddFavoriteUrl(std::string_view address, std::string_view file_name,
                    platform::FileSystem& files = platform::native_file_system());

// Whether a process of this executable file name runs, ignoring case (on Linux also a
// Windows program run through a compatibility layer).
bool ProcessRunning(std::string_view executable_name);
bool AnyProcessRunning(std::string_view executable_name);

// Whether the browser toolbar with this identifier is registered.
bool ToolbarInstalled(std::string_view toolbar_id, platform::Registry& registry = platform::native_registry());

// Deletes the folder with everything in it, silently. Links are removed as links, never
// followed: neither one inside the tree nor the folder itself when it is one.
void DeleteFolderTree(std::string_view folder, platform::FileSystem& files = platform::native_file_system());

// The folder itself when it exists, or when its drive exists and it can be created with its
// parents; otherwise the user's documents folder + "\Torlane mods\" (not created), or ""
// when there is no documents folder either.
std::string ManualFolder(std::string_view folder, platform::FileSystem& files = platform::native_file_system());

// A text from a package (a model's name) as one safe file-name component: characters a
// file name cannot hold and control characters become "_", trailing dots and spaces go,
// a device name gets a leading "_", at most kMaxNameComponent bytes of whole characters.
// "." and ".." and a text with nothing left give "".
inline constexpr size_t kMaxNameComponent = 64;
std::string FileNameComponent(std::string_view text);

}  // namespace varnel::app
