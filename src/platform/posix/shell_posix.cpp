// The desktop shell on Linux: XDG user folders and desktop entries.
#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "base/path_text.h"
#include "base/text.h"
#include "platform/paths.h"
#include "platform/posix/errno_map.h"
#include "platform/shell.h"
#include "platform/shell_text.h"

namespace varnel::platform {

namespace {

constexpr std::string_view kUserDirsFile = "/user-dirs.dirs";
constexpr std::string_view kApplicationsFolder = "/applications";
constexpr std::string_view kDefaultConfigHome = "/.config";
constexpr std::string_view kDefaultDataHome = "/.local/share";
constexpr std::string_view kDefaultDesktop = "/Desktop";
// A user-dirs.dirs file is a few lines; anything longer is not read past this.
constexpr size_t kUserDirsLimit = 64 * 1024;
// Pictures the menus can show as an icon; a program file is not one.
constexpr std::string_view kIconKinds[] = {".png", ".svg", ".xpm"};

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

// An XDG base folder: the variable when it holds an absolute path, else home + fallback.
std::string base_folder(const char* variable, std::string_view fallback) {
  std::string folder = environment(variable);
  if (!folder.empty() && folder.front() == '/') return folder;
  const std::string home = environment("HOME");
  return home.empty() ? std::string() : home + std::string(fallback);
}

std::optional<std::string> user_dir(std::string_view name) {
  const std::string config = base_folder("XDG_CONFIG_HOME", kDefaultConfigHome);
  if (config.empty()) return std::nullopt;
  std::ifstream file(config + std::string(kUserDirsFile), std::ios::binary);
  if (!file) return std::nullopt;
  std::string text(kUserDirsLimit, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<size_t>(file.gcount()));
  return xdg_user_dir(text, name, environment("HOME"));
}

std::string native_folder(ShellFolder folder) {
  const std::string home = environment("HOME");
  switch (folder) {
    case ShellFolder::kDesktop:
      if (auto dir = user_dir("XDG_DESKTOP_DIR")) return *dir;
      return home.empty() ? std::string() : home + std::string(kDefaultDesktop);
    case ShellFolder::kDocuments:
      // Without an entry the documents are the home folder, as the XDG tools answer.
      if (auto dir = user_dir("XDG_DOCUMENTS_DIR")) return *dir;
      return home;
    case ShellFolder::kCommonPrograms: {
      const std::string data = base_folder("XDG_DATA_HOME", kDefaultDataHome);
      return data.empty() ? std::string() : data + std::string(kApplicationsFolder);
    }
    case ShellFolder::kFavorites:
      return {};
  }
  return {};
}

bool is_icon_picture(std::string_view path) {
  for (std::string_view kind : kIconKinds) {
    if (path.size() >= kind.size() && base::equal_ignoring_case(path.substr(path.size() - kind.size()), kind)) return true;
  }
  return false;
}

std::string without_extension(std::string name) {
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

std::string shell_folder(ShellFolder folder) {
  std::string native = native_folder(folder);
  while (native.size() > 1 && native.back() == '/') native.pop_back();
  if (native.empty()) return {};
  std::string windows = windows_path_from_native(native);
  while (!windows.empty() && windows.back() == '\\') windows.pop_back();
  return windows;
}

std::string_view shell_link_extension() { return ".desktop"; }

base::Status create_shell_link(FileSystem& files, const ShellLink& link) {
  DesktopEntry entry;
  entry.name = without_extension(base::file_name_part(link.path));
  entry.program = native_path_from_windows(link.target);
  if (entry.program.empty()) return base::make_error(base::error::kPathNotFound, "no program at \"" + link.target + "\"");
  entry.arguments = split_arguments(link.arguments);
  if (!link.working_folder.empty()) entry.working_folder = native_path_from_windows(link.working_folder);
  if (is_icon_picture(link.icon_file)) entry.icon = native_path_from_windows(link.icon_file);
  auto text = desktop_entry_text(entry);
  if (!text) return text.error();
  auto file = files.open(link.path, Access::kWrite, share::kNone, Disposition::kCreateAlways);
  if (!file) return file.error();
  if (auto s = (*file)->write_all({reinterpret_cast<const uint8_t*>(text->data()), text->size()}); !s) return s;
  return (*file)->flush();
}

base::Status open_web_address(std::string_view address) {
  if (!is_web_address(address)) return base::make_error(base::error::kInvalidParameter, "not a web address");
  // The address reaches xdg-open as one argument, never through a shell. xdg-open hands it
  // to the browser and ends; it is not waited for.
  const std::string text(address);
  char* const arguments[] = {const_cast<char*>("xdg-open"), const_cast<char*>(text.c_str()), nullptr};
  pid_t pid = 0;
  if (const int error = posix_spawnp(&pid, "xdg-open", nullptr, nullptr, arguments, environ); error != 0) {
    return posix::error_from_errno(error, "start", "xdg-open");
  }
  int status = 0;
  (void)waitpid(pid, &status, WNOHANG);
  return {};
}

}  // namespace varnel::platform
