/*
 * Helpers for install scripts: percent-encoding text, checking for and writing files through a
 * platform::FileSystem, writing internet-shortcut files to the desktop and favourites, checking
 * processes and a registry value, deleting a folder tree, picking a folder for manuals, turning
 * text into a usable file name, and joining and splitting web addresses. Each file name from a
 * caller is checked to be a single plain component before a path is built from it. Failures end
 * quietly, by returning false or an empty string or by writing nothing.
 */
#include "app/helpers.h"

#include <algorithm>
#include <array>
#include <cctype>

#include "actions/folder_tree.h"
#include "base/path_text.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/shell_text.h"

namespace varnel::app {

namespace {

constexpr std::string_view kUnreservedMarks = "~._-()";
constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned kNibbleBits = 4;
constexpr unsigned kNibbleMask = 0xF;

constexpr std::string_view kInternetShortcutSection = "[InternetShortcut]";
constexpr std::string_view kDesktopUrlKey = "Url=";
constexpr std::string_view kFavoriteUrlKey = "URL=";
constexpr std::string_view kLineEnd = "\r\n";

constexpr std::string_view kToolbarKey = "SOFTWARE\\Microsoft\\Internet Explorer\\Toolbar";
constexpr std::string_view kManualFallbackFolder = "Torlane mods\\";

// "X:\" is a drive of three characters; "\\server\share\" is the other kind of root.
constexpr size_t kDriveRootLength = 3;
constexpr std::string_view kUncPrefix = "\\\\";

// Characters no Windows file name may hold; control characters neither.
constexpr std::string_view kNotInFileNames = "<>:\"/\\|?*";
constexpr char kNameReplacement = '_';
// UTF-8 continuation bytes are 10xxxxxx.
constexpr unsigned char kContinuationMask = 0xC0;
constexpr unsigned char kContinuationBits = 0x80;
constexpr std::array<std::string_view, 22> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7",
    "COM8", "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"};

bool is_unreserved(unsigned char c) {
  // Letters, digits and the listed marks pass through UrlEncode unchanged; every other byte,
  // including each byte of a multi-byte UTF-8 character, becomes %XY. A space (0x20), for example,
  // becomes "%20".
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
         kUnreservedMarks.find(static_cast<char>(c)) != std::string_view::npos;
}

// One component of a path, nothing that could lead elsewhere.
bool is_plain_file_name(std::string_view name) {
  // The relative-path check has to pass, and neither kind of separator may appear, so the name
  // cannot reach into another folder.
  return platform::check_relative_path(name).ok() && name.find_first_of("\\/") == std::string_view::npos;
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only A to Z change, so the bytes of non-ASCII UTF-8 characters are left intact.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

void write_internet_shortcut(platform::FileSystem& files, const std::string& path, std::string_view url_key,
                             std::string_view address) {
  // An address holding control characters is refused, so it cannot start a new line of the file.
  if (platform::has_control_character(address)) return;
  std::string text(kInternetShortcutSection);
  text += kLineEnd;
  text += url_key;
  text += address;
  text += kLineEnd;
  // The text is converted to the ANSI code page before writing. The file is always created anew,
  // and it is flushed only after a complete write.
  const std::string bytes = base::utf8_to_ansi(text);
  auto file = files.open(path, platform::Access::kWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
  if (!file) return;
  if ((*file)->write_all({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()})) (void)(*file)->flush();
}

std::string without_trailing_separators(std::string_view path) {
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.remove_suffix(1);
  return std::string(path);
}

// The root the folder's drive stands for ("C:\", "\\server\share\"); "" for a folder
// without one.
std::string drive_root(std::string_view folder) {
  if (folder.size() >= kDriveRootLength && std::isalpha(static_cast<unsigned char>(folder[0])) && folder[1] == ':' &&
      folder[2] == '\\') {
    return std::string(folder.substr(0, kDriveRootLength));
  }
  // For a UNC folder, the root runs to the end of the share. "\\srv\share\dir" gives
  // "\\srv\share\", "\\srv\share" gives the same (npos takes the whole text), and "\\srv" alone
  // gives "".
  if (folder.substr(0, kUncPrefix.size()) != kUncPrefix) return {};
  const size_t server_end = folder.find('\\', kUncPrefix.size());
  if (server_end == std::string_view::npos) return {};
  const size_t share_end = folder.find('\\', server_end + 1);
  return std::string(folder.substr(0, share_end)) + "\\";
}

// Drops trailing dots and spaces, which Windows drops from file names anyway.
void trim_name_end(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

}  // namespace

std::string UrlEncode(std::string_view text) {
  std::string out;
  for (unsigned char c : text) {
    if (is_unreserved(c)) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHexDigits[c >> kNibbleBits];
      out += kHexDigits[c & kNibbleMask];
    }
  }
  return out;
}

bool FolderHasFile(std::string_view folder, std::string_view file_name, platform::FileSystem& files) {
  if (!is_plain_file_name(file_name)) return false;
  // The folder is concatenated as given, so it must end in a separator. The name is lower-cased
  // first, so "Mod.INI" is looked up as "mod.ini".
  return files.file_exists(std::string(folder) + ascii_lower(file_name));
}

bool CreateShellLink(const platform::ShellLink& link, platform::FileSystem& files) {
  const std::string folder = base::folder_part(link.path);
  // Missing folders above the link are created first; an existing folder is left alone.
  if (!folder.empty() && !files.folder_exists(folder) && !files.create_folders(folder)) return false;
  return platform::create_shell_link(files, link).ok();
}

void CreateDesktopUrl(std::string_view address, std::string_view file_name, platform::FileSystem& files) {
  const std::string desktop = platform::shell_folder(platform::ShellFolder::kDesktop);
  if (desktop.empty() || !is_plain_file_name(file_name)) return;
  write_internet_shortcut(files, base::join_path(desktop, file_name), kDesktopUrlKey, address);
}

void AddFavoriteUrl(std::string_view address, std::string_view file_name, platform::FileSystem& files) {
  const std::string favorites = platform::shell_folder(platform::ShellFolder::kFavorites);
  std::string_view name = file_name;
  // A leading backslash is dropped, and an existing favourite is set to normal attributes before
  // it is overwritten.
  if (!name.empty() && name.front() == '\\') name.remove_prefix(1);
  if (favorites.empty() || !is_plain_file_name(name)) return;
  const std::string path = base::join_path(favorites, name);
  if (files.file_exists(path)) (void)files.set_attributes(path, platform::attribute::kNormal);
  write_internet_shortcut(files, path, kFavoriteUrlKey, address);
}

bool ProcessRunning(std::string_view executable_name) { return platform::process_running(executable_name); }

bool AnyProcessRunning(std::string_view executable_name) { return ProcessRunning(executable_name); }

bool ToolbarInstalled(std::string_view toolbar_id, platform::Registry& registry) {
  // Checks for a value named toolbar_id under the toolbar key of the local-machine hive.
  return registry.value_exists(platform::RegistryRoot::kLocalMachine, kToolbarKey, toolbar_id);
}

void DeleteFolderTree(std::string_view folder, platform::FileSystem& files) {
  // Trailing separators are stripped first, so that the parent and name split takes the folder's
  // own name rather than an empty last component.
  const std::string path = without_trailing_separators(folder);
  const std::string parent = base::folder_part(path);
  const std::string name = base::file_name_part(path);
  if (parent.empty() || name.empty()) return;
  // The folder is looked up in its parent, so that a link standing for it is seen as one.
  auto entries = files.list(parent);
  if (!entries) return;
  // An exact name is preferred over a case-insensitive match.
  auto entry = std::find_if(entries->begin(), entries->end(), [&](const auto& e) { return e.name == name; });
  if (entry == entries->end()) {
    entry = std::find_if(entries->begin(), entries->end(),
                         [&](const auto& e) { return base::equal_ignoring_case(e.name, name); });
  }
  if (entry == entries->end()) return;
  const std::string target = base::join_path(parent, entry->name);
  // A link is removed as a single file, so whatever it points to is untouched; an entry that is
  // neither a link nor a folder is left in place.
  if (entry->is_link) {
    (void)files.delete_file(target);
  } else if (entry->is_folder) {
    actions::remove_tree(files, target);
  }
}

std::string ManualFolder(std::string_view folder, platform::FileSystem& files) {
  if (!folder.empty()) {
    // An existing folder is used as is. A missing one is created only when its drive or share root
    // exists, so a folder on an absent drive falls back to the documents folder; with no documents
    // folder the result is "".
    if (files.folder_exists(folder)) return std::string(folder);
    const std::string root = drive_root(folder);
    if (!root.empty() && files.folder_exists(root) && files.create_folders(folder)) return std::string(folder);
  }
  const std::string documents = platform::shell_folder(platform::ShellFolder::kDocuments);
  if (documents.empty()) return {};
  return base::join_path(documents, kManualFallbackFolder);
}

std::string FileNameComponent(std::string_view text) {
  const std::string clean = base::utf16_to_utf8(base::utf8_to_utf16(text));
  std::string name;
  for (char c : clean) {
    const bool refused =
        platform::has_control_character({&c, 1}) || kNotInFileNames.find(c) != std::string_view::npos;
    name += refused ? kNameReplacement : c;
  }
  const size_t first = name.find_first_not_of(' ');
  name.erase(0, first == std::string::npos ? name.size() : first);
  if (name.size() > kMaxNameComponent) {
    size_t cut = kMaxNameComponent;
    // Never inside a character.
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & kContinuationMask) == kContinuationBits) --cut;
    name.resize(cut);
  }
  trim_name_end(name);
  // The device check looks at the part before the first dot, upper-cased, so "con.txt" becomes
  // "_con.txt". A name of only spaces ends up empty.
  const std::string stem = base::upper_utf8(name.substr(0, name.find('.')));
  if (std::find(kDeviceNames.begin(), kDeviceNames.end(), stem) != kDeviceNames.end()) name.insert(0, 1, kNameReplacement);
  return name;
}

std::string SitePage(std::string_view site, std::string_view page) {
  std::string address(site);
  // A '/' is added only when the site lacks one, so ("host/dir", "page") and ("host/dir/", "page")
  // both give "host/dir/page"; an empty site gives the page alone.
  if (!address.empty() && address.back() != '/') address += '/';
  return address + std::string(page);
}

std::string SiteHost(std::string_view address) {
  const size_t scheme = address.find("://");
  if (scheme != std::string_view::npos) address.remove_prefix(scheme + 3);
  return std::string(address.substr(0, address.find('/')));
}

}  // namespace varnel::app
