// The running program and the processes of this machine on Windows: the program's file from
// the system, other processes through a snapshot of the process list.
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>

#include "base/text.h"
#include "platform/process.h"
#include "platform/win32/wide.h"

namespace varnel::platform {

namespace {

bool has_handle(DWORD which) {
  const HANDLE handle = ::GetStdHandle(which);
  return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Closes a snapshot when it goes.
struct Snapshot {
  HANDLE handle;
  ~Snapshot() {
    if (handle != INVALID_HANDLE_VALUE) ::CloseHandle(handle);
  }
};

}  // namespace

void attach_parent_console() {
  // Output the starter redirected (into a pipe or a file) already goes where it should.
  const bool output = has_handle(STD_OUTPUT_HANDLE), errors = has_handle(STD_ERROR_HANDLE);
  if ((output && errors) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
  if (!output) (void)std::freopen("CONOUT$", "w", stdout);
  if (!errors) (void)std::freopen("CONOUT$", "w", stderr);
}

std::string running_program_path() {
  std::wstring path(MAX_PATH, L'\0');
  while (true) {
    const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return {};
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    if (path.size() >= win32::kLongestPath) return {};
    path.resize(path.size() * 2);
  }
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (path.starts_with(kLongPrefix)) path.erase(0, kLongPrefix.size());
  return win32::narrow(path);
}

base::Status delete_program_file(FileSystem& files, std::string_view path) {
  base::Status deleted = files.delete_file(path);
  if (deleted) return deleted;
  // The image of a running program cannot be deleted; the system removes it at the next start.
  const std::wstring native = win32::long_path(path);
  if (native.empty() || !::MoveFileExW(native.c_str(), nullptr, MOVEFILE_DELAY_UNTIL_REBOOT)) return deleted;
  return {};
}

// Windows starts any file it can read as a program; only the file must exist.
base::Status make_executable(std::string_view path) {
  const std::wstring native = win32::long_path(path);
  if (native.empty()) {
    return base::make_error(base::error::kPathNotFound, "no place on this machine for \"" + std::string(path) + "\"");
  }
  if (::GetFileAttributesW(native.c_str()) == INVALID_FILE_ATTRIBUTES) return win32::last_error("make executable", path);
  return {};
}

bool process_running(std::string_view executable_name) {
  if (executable_name.empty()) return false;
  Snapshot snapshot{::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0)};
  if (snapshot.handle == INVALID_HANDLE_VALUE) return false;
  const DWORD own = ::GetCurrentProcessId();
  PROCESSENTRY32W entry{};
  entry.dwSize = sizeof(entry);
  for (BOOL more = ::Process32FirstW(snapshot.handle, &entry); more; more = ::Process32NextW(snapshot.handle, &entry)) {
    if (entry.th32ProcessID == own) continue;
    if (base::equal_ignoring_case(win32::narrow(entry.szExeFile), executable_name)) return true;
  }
  return false;
}

}  // namespace varnel::platform
