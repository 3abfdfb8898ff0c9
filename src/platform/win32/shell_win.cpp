// The desktop shell on Windows: special folders through the shell and shortcuts as shell
// link objects. Only the wide-character calls are used.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <shellapi.h>

#include "base/text.h"
#include "platform/errors.h"
#include "platform/shell.h"
#include "platform/shell_text.h"
#include "platform/win32/com.h"
#include "platform/win32/wide.h"

namespace varnel::platform {

namespace {

using win32::ComScope;
using win32::narrow;
using win32::wide;

// Only the common programs folder carries CSIDL_FLAG_CREATE, so the shell makes it when it is
// missing.
int folder_id(ShellFolder folder) {
  switch (folder) {
    case ShellFolder::kDesktop:
      return CSIDL_DESKTOPDIRECTORY;
    case ShellFolder::kFavorites:
      return CSIDL_FAVORITES;
    case ShellFolder::kCommonPrograms:
      return CSIDL_COMMON_PROGRAMS | CSIDL_FLAG_CREATE;
    case ShellFolder::kDocuments:
      return CSIDL_PERSONAL;
  }
  // Reached only for a value outside the enumeration; it falls back to the documents folder.
  return CSIDL_PERSONAL;
}

// An HRESULT that wraps a Win32 error gives back that Win32 code. Results from any other facility
// become kGenFailure.
base::Status failed(HRESULT result, const char* step) {
  const uint32_t code = HRESULT_FACILITY(result) == FACILITY_WIN32 ? HRESULT_CODE(result) : error::kGenFailure;
  return base::make_error(code, std::string("shell link: ") + step + " failed");
}

// Releases a COM interface when it goes.
template <typename Interface>
struct Released {
  Interface* pointer = nullptr;
  ~Released() {
    if (pointer != nullptr) pointer->Release();
  }
};

}  // namespace

// Empty when the shell reports anything but S_OK. Example: "...\Desktop\" comes back as
// "...\Desktop".
std::string shell_folder(ShellFolder folder) {
  wchar_t path[MAX_PATH] = {};
  if (SHGetFolderPathW(nullptr, folder_id(folder), nullptr, SHGFP_TYPE_CURRENT, path) != S_OK) return {};
  std::string text = narrow(path);
  while (!text.empty() && text.back() == '\\') text.pop_back();
  return text;
}

std::string_view shell_link_extension() { return ".lnk"; }

base::Status create_shell_link(FileSystem&, const ShellLink& link) {
  // Every text is checked before COM is started, so bad input creates no object.
  for (std::string_view text : {std::string_view(link.path), std::string_view(link.target),
                                std::string_view(link.arguments), std::string_view(link.working_folder),
                                std::string_view(link.icon_file)}) {
    if (has_control_character(text)) {
      return base::make_error(base::error::kInvalidParameter, "a shortcut text holds a control character");
    }
  }
  // Declared before the Released objects, so they are destroyed first and release their interfaces
  // while COM is still initialized.
  ComScope com;
  Released<IShellLinkW> shell_link;
  HRESULT result = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                    reinterpret_cast<void**>(&shell_link.pointer));
  if (FAILED(result)) return failed(result, "create");
  // Each setter returns at its first failure, naming its step; no file is saved then.
  if (FAILED(result = shell_link.pointer->SetPath(wide(link.target).c_str()))) return failed(result, "target");
  if (FAILED(result = shell_link.pointer->SetArguments(wide(link.arguments).c_str()))) return failed(result, "arguments");
  if (FAILED(result = shell_link.pointer->SetWorkingDirectory(wide(link.working_folder).c_str()))) {
    return failed(result, "working folder");
  }
  if (FAILED(result = shell_link.pointer->SetIconLocation(wide(link.icon_file).c_str(), link.icon_index))) {
    return failed(result, "icon");
  }
  if (FAILED(result = shell_link.pointer->SetHotkey(link.hot_key))) return failed(result, "hot key");
  if (FAILED(result = shell_link.pointer->SetShowCmd(link.show_command))) return failed(result, "show command");
  Released<IPersistFile> file;
  // The same link object saves itself through its file interface.
  result = shell_link.pointer->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file.pointer));
  if (FAILED(result)) return failed(result, "file");
  // TRUE makes the saved file the object's current file.
  if (FAILED(result = file.pointer->Save(wide(link.path).c_str(), TRUE))) return failed(result, "save");
  return {};
}

base::Status open_web_address(std::string_view address) {
  // Only a text accepted by is_web_address reaches ShellExecuteW.
  if (!is_web_address(address)) return base::make_error(base::error::kInvalidParameter, "not a web address");
  const auto result = reinterpret_cast<INT_PTR>(
      ShellExecuteW(nullptr, L"open", wide(address).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // Values up to 32 are the shell's error codes.
  if (result <= 32) return base::make_error(base::error::kFileNotFound, "the web address cannot be opened");
  return {};
}

}  // namespace varnel::platform
