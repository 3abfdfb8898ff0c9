// Downloads through WinHTTP, the signature check through WinVerifyTrust.
// clang-format off
#include <windows.h>
#include <winhttp.h>
#include <shellapi.h>
#include <softpub.h>
#include <wintrust.h>
// clang-format on

#include <charconv>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/download.h"
#include "platform/win32/wide.h"

namespace varnel::platform {

namespace {

using win32::narrow;
using win32::wide;

// Bytes asked of each WinHttpReadData call, and the size of the body buffer.
constexpr DWORD kReadSize = 64 * 1024;
// How many random folder names are tried before make_download_folder gives up.
constexpr int kFolderAttempts = 100;

// Owns one WinHTTP handle and closes it when it goes; in http_get the request, connection and
// session are destroyed in that order, the reverse of their opening.
struct Handle {
  HINTERNET handle = nullptr;
  explicit Handle(HINTERNET h) : handle(h) {}
  ~Handle() {
    if (handle != nullptr) ::WinHttpCloseHandle(handle);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
};

// Reads GetLastError itself, so it must be called straight after the failing call, before anything
// else can change that value.
base::Error failed(const HttpRequest& request, const char* step) {
  return base::make_error(0, "cannot download " + request.url + ": " + step + " failed (error " +
                                 std::to_string(::GetLastError()) + ")");
}

// Asks for a header as text into a buffer of 128 wide characters; a header that is missing or too
// long for it gives nothing.
std::optional<std::string> header_text(HINTERNET request, DWORD header) {
  wchar_t text[128] = {};
  DWORD size = sizeof text;
  if (!::WinHttpQueryHeaders(request, header, WINHTTP_HEADER_NAME_BY_INDEX, text, &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  return narrow(text);
}

// As text: the number form of a header stops at 4 GiB.
std::optional<uint64_t> header_number(HINTERNET request, DWORD header) {
  const std::optional<std::string> text = header_text(request, header);
  if (!text || text->empty()) return std::nullopt;
  uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be digits: "12x", or a value past 2^64, gives nothing rather than part of
  // a number.
  if (failure != std::errc() || end != text->data() + text->size()) return std::nullopt;
  return value;
}

// Reads a header in WinHTTP's number form into `value`; false when it is missing or not a number.
bool query_number(HINTERNET request, DWORD header, DWORD& value) {
  DWORD size = sizeof value;
  return ::WinHttpQueryHeaders(request, header | WINHTTP_QUERY_FLAG_NUMBER, WINHTTP_HEADER_NAME_BY_INDEX, &value,
                               &size, WINHTTP_NO_HEADER_INDEX) != FALSE;
}

}  // namespace

base::Status http_get(const HttpRequest& request, HttpReceiver& receiver) {
  // Trust anchors given in the request cannot be honoured here, so such a request is refused
  // before any connection.
  if (!request.trust_anchors.empty()) {
    return base::make_error(base::error::kInvalidParameter, "WinHTTP trusts only the system's certificate store");
  }
  std::wstring url = wide(request.url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  // With null pointers and nonzero lengths, WinHttpCrackUrl points the parts into `url`, so they
  // are copied into host and path below.
  parts.dwHostNameLength = static_cast<DWORD>(-1);
  parts.dwUrlPathLength = static_cast<DWORD>(-1);
  parts.dwExtraInfoLength = static_cast<DWORD>(-1);
  if (!::WinHttpCrackUrl(url.c_str(), 0, 0, &parts)) return failed(request, "reading the address");
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) {
    return base::make_error(0, "cannot download " + request.url + ": only http and https are fetched");
  }
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  const std::wstring path = std::wstring(parts.lpszUrlPath, parts.dwUrlPathLength) +
                            std::wstring(parts.lpszExtraInfo, parts.dwExtraInfoLength);

  const Handle session(::WinHttpOpen(wide(request.user_agent).c_str(), WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY,
                                     WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (session.handle == nullptr) return failed(request, "opening the connection");
  const Handle connection(::WinHttpConnect(session.handle, host.c_str(), parts.nPort, 0));
  if (connection.handle == nullptr) return failed(request, "connecting");
  // Only https sets the secure flag; a plain http address is fetched without TLS.
  const DWORD secure = parts.nScheme == INTERNET_SCHEME_HTTPS ? WINHTTP_FLAG_SECURE : 0;
  const Handle http(::WinHttpOpenRequest(connection.handle, L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, secure));
  if (http.handle == nullptr) return failed(request, "opening the request");
  std::wstring range;
  // A resumed download asks for the rest from byte `from` onward: from 1000 sends "Range:
  // bytes=1000-"; from 0 sends no extra header.
  if (request.from > 0) range = L"Range: bytes=" + std::to_wstring(request.from) + L"-";
  // A header length of -1 lets WinHTTP measure the null-terminated text itself.
  if (!::WinHttpSendRequest(http.handle, range.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : range.c_str(),
                            range.empty() ? 0 : static_cast<DWORD>(-1), WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !::WinHttpReceiveResponse(http.handle, nullptr)) {
    return failed(request, "the request");
  }
  DWORD status = 0;
  if (!query_number(http.handle, WINHTTP_QUERY_STATUS_CODE, status)) return failed(request, "reading the answer");
  // response_head judges the status, the length and the range against the request; its error stops
  // the download before any body is read.
  base::Result<HttpResponseHead> head = response_head(request, static_cast<long>(status),
                                                      header_number(http.handle, WINHTTP_QUERY_CONTENT_LENGTH),
                                                      header_text(http.handle, WINHTTP_QUERY_CONTENT_RANGE));
  if (!head) return head.error();
  const auto stopped = [&request] {
    return base::make_error(kTransferStopped, "the download of " + request.url + " was stopped");
  };
  // The receiver sees the head first and may refuse it, which stops the download.
  if (!receiver.head(*head)) return stopped();
  // When the status says the body is not the resource, the head alone is the result and no body is
  // read.
  if (!body_is_resource(static_cast<long>(status))) return {};
  std::vector<uint8_t> buffer(kReadSize);
  for (;;) {
    DWORD count = 0;
    if (!::WinHttpReadData(http.handle, buffer.data(), kReadSize, &count)) return failed(request, "reading");
    // A successful read of zero bytes means the body is complete.
    if (count == 0) return {};
    // keep_going is asked before each chunk is handed on, so a stop takes effect within one chunk.
    if (!receiver.keep_going()) return stopped();
    if (!receiver.body({buffer.data(), count})) return stopped();
  }
}

// Makes a new folder with a random name in the user's temporary folder and returns its path with a
// trailing backslash.
base::Result<std::string> make_download_folder() {
  std::vector<wchar_t> temp(MAX_PATH + 1);
  const DWORD length = ::GetTempPathW(static_cast<DWORD>(temp.size()), temp.data());
  // A result larger than the buffer is the size GetTempPathW would need, and is reported as an
  // error.
  if (length == 0 || length > temp.size()) return win32::last_error("find the temporary folder", "");
  const std::string base = narrow(std::wstring(temp.data(), length));
  std::random_device random;
  // The user's temporary folder is the user's own; a fresh name that CreateDirectory made
  // cannot have been prepared by anyone else.
  for (int attempt = 0; attempt < kFolderAttempts; ++attempt) {
    char name[32];
    // Eight hex digits of a random 32-bit value, as in "varnel-download-0000beef".
    std::snprintf(name, sizeof name, "varnel-download-%08x", static_cast<unsigned>(random()));
    const std::string folder = base + name;
    // CreateDirectory fails on a name already taken, so success means the folder is new; only that
    // clash moves on to another name, and any other error ends the search.
    if (::CreateDirectoryW(win32::long_path(folder).c_str(), nullptr)) return folder + "\\";
    if (::GetLastError() != ERROR_ALREADY_EXISTS) return win32::last_error("make the download folder", folder);
  }
  // Reached only after every attempt hit an existing folder.
  return base::make_error(base::error::kAlreadyExists, "no free name for a download folder in " + base);
}

namespace {

// Verifies the file's Authenticode signature without any UI and with revocation checked over the
// whole chain. It then takes the simple display name of the first certificate in the first
// signer's chain and compares that name with `publisher`.
base::Status check_publisher(const std::string& path, const std::string& publisher) {
  const std::wstring file = win32::long_path(path);
  WINTRUST_FILE_INFO file_info{};
  file_info.cbStruct = sizeof file_info;
  file_info.pcwszFilePath = file.c_str();
  WINTRUST_DATA trust{};
  trust.cbStruct = sizeof trust;
  trust.dwUIChoice = WTD_UI_NONE;
  trust.fdwRevocationChecks = WTD_REVOKE_WHOLECHAIN;
  trust.dwUnionChoice = WTD_CHOICE_FILE;
  trust.pFile = &file_info;
  trust.dwStateAction = WTD_STATEACTION_VERIFY;
  GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
  // INVALID_HANDLE_VALUE as the window tells WinVerifyTrust that no user can be asked.
  const LONG verdict = ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  std::string signer;
  if (verdict == ERROR_SUCCESS) {
    CRYPT_PROVIDER_DATA* provider = ::WTHelperProvDataFromStateData(trust.hWVTStateData);
    CRYPT_PROVIDER_SGNR* signer_data = provider != nullptr ? ::WTHelperGetProvSignerFromChain(provider, 0, FALSE, 0)
                                                           : nullptr;
    // `signer` stays empty when no signer data or chain is found.
    if (signer_data != nullptr && signer_data->csCertChain > 0) {
      wchar_t name[256] = {};
      ::CertGetNameStringW(signer_data->pasCertChain[0].pCert, CERT_NAME_SIMPLE_DISPLAY_TYPE, 0, nullptr, name, 256);
      signer = narrow(name);
    }
  }
  // The verify call leaves state in hWVTStateData; this second call, with CLOSE, frees it and runs
  // whatever the verdict was.
  trust.dwStateAction = WTD_STATEACTION_CLOSE;
  ::WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &trust);
  if (verdict != ERROR_SUCCESS) {
    return base::make_error(base::error::kInvalidData, path + " carries no valid signature (error " +
                                                           std::to_string(static_cast<unsigned long>(verdict)) + ")");
  }
  // The names must match exactly, character for character, case included.
  if (signer != publisher) {
    return base::make_error(base::error::kInvalidData,
                            path + " is signed by \"" + signer + "\", not by \"" + publisher + "\"");
  }
  return {};
}

}  // namespace

// This platform can check signatures, so signed programs may be started.
bool can_start_signed_programs() { return true; }

// Checks the signature and, only when it passes, starts the program through the shell's open verb;
// the file stays held until after ShellExecuteW returns.
base::Status start_signed_program(const std::string& path, const std::string& publisher) {
  // Held without write or delete sharing: nobody can change the file between the check and
  // the start.
  const HANDLE held = ::CreateFileW(win32::long_path(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) return win32::last_error("open", path);
  base::Status checked = check_publisher(path, publisher);
  if (checked) {
    const auto started = reinterpret_cast<INT_PTR>(
        ::ShellExecuteW(nullptr, L"open", wide(path).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports failure as a value of 32 or below, which becomes the error code.
    if (started <= 32) {
      checked = base::make_error(static_cast<uint32_t>(started), "cannot start " + path + " (error " +
                                                                     std::to_string(started) + ")");
    }
  }
  ::CloseHandle(held);
  // The held handle has been closed on every path after a successful open, whether the check and
  // start succeeded or not.
  return checked;
}

}  // namespace varnel::platform
