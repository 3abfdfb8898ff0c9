// Downloads through libcurl. Its easy interface pushes the answer to callbacks: the
// Content-Range header is kept as it passes, and the head is made at the first piece of
// the body (or at the end, for an empty body).
//
// libcurl and the two dozen libraries it needs are loaded on the first download, not at
// every start of the program: most runs download nothing.
#define CURL_DISABLE_TYPECHECK
#include <curl/curl.h>
#include <dlfcn.h>
#include <stdlib.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>

#include "base/text.h"
#include "platform/download.h"
#include "platform/paths.h"
#include "platform/posix/errno_map.h"

namespace varnel::platform {

namespace {

constexpr long kMaxRedirects = 5;
constexpr long kConnectTimeoutSeconds = 30;
// A transfer that moves less than a byte a second for a minute has stalled.
constexpr long kStallSeconds = 60;
constexpr std::string_view kContentRange = "content-range:";

constexpr const char* kCurlLibrary = "libcurl.so.4";

// The entry points of the loaded library.
struct Curl {
  CURLcode (*global_init)(long flags) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL* curl, CURLoption option, ...) = nullptr;
  CURLcode (*easy_perform)(CURL* curl) = nullptr;
  CURLcode (*easy_getinfo)(CURL* curl, CURLINFO info, ...) = nullptr;
  void (*easy_cleanup)(CURL* curl) = nullptr;
  const char* (*easy_strerror)(CURLcode code) = nullptr;
  std::string failure;  // why the library could not be had
};

template <class Function>
bool find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

// Loaded once; the library stays for the rest of the process.
const Curl& curl_library() {
  static const Curl loaded = [] {
    Curl curl;
    void* library = ::dlopen(kCurlLibrary, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) {
      curl.failure = std::string("the HTTP client ") + kCurlLibrary + " cannot be loaded: " + ::dlerror();
      return curl;
    }
    if (!find(library, "curl_global_init", curl.global_init) || !find(library, "curl_easy_init", curl.easy_init) ||
        !find(library, "curl_easy_setopt", curl.easy_setopt) ||
        !find(library, "curl_easy_perform", curl.easy_perform) ||
        !find(library, "curl_easy_getinfo", curl.easy_getinfo) ||
        !find(library, "curl_easy_cleanup", curl.easy_cleanup) ||
        !find(library, "curl_easy_strerror", curl.easy_strerror)) {
      curl.failure = std::string("the HTTP client ") + kCurlLibrary + " lacks an entry point";
      return curl;
    }
    curl.global_init(CURL_GLOBAL_DEFAULT);
    return curl;
  }();
  return loaded;
}

struct CurlDeleter {
  void operator()(CURL* curl) const { curl_library().easy_cleanup(curl); }
};

struct Transfer {
  const HttpRequest& request;
  HttpReceiver& receiver;
  CURL* curl;
  std::optional<std::string> content_range;
  std::optional<base::Error> failure;
  bool head_given = false;
  bool keep_body = true;
  bool stopped = false;

  // False when the transfer must end: a failing answer or a stop by the receiver.
  bool give_head() {
    if (head_given) return !failure && !stopped;
    head_given = true;
    long status = 0;
    curl_off_t length = -1;
    curl_library().easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    curl_library().easy_getinfo(curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    std::optional<uint64_t> content_length;
    if (length >= 0) content_length = static_cast<uint64_t>(length);
    base::Result<HttpResponseHead> head = response_head(request, status, content_length, content_range);
    if (!head) {
      failure = head.error();
      return false;
    }
    keep_body = body_is_resource(status);
    stopped = !receiver.head(*head);
    return !stopped;
  }
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const std::string_view line(data, size * count);
  // Each answer of a redirect chain brings its own headers.
  if (line.starts_with("HTTP/")) transfer.content_range.reset();
  if (line.size() > kContentRange.size() &&
      base::equal_ignoring_case(line.substr(0, kContentRange.size()), kContentRange)) {
    transfer.content_range = std::string(line.substr(kContentRange.size()));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  if (!transfer.give_head()) return 0;  // anything but `bytes` ends the transfer
  if (!transfer.keep_body) return bytes;
  if (!transfer.receiver.body({reinterpret_cast<const uint8_t*>(data), bytes})) {
    transfer.stopped = true;
    return 0;
  }
  return bytes;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  Transfer& transfer = *static_cast<Transfer*>(user);
  if (transfer.receiver.keep_going()) return 0;
  transfer.stopped = true;
  return 1;
}

}  // namespace

base::Status http_get(const HttpRequest& request, HttpReceiver& receiver) {
  const Curl& library = curl_library();
  if (!library.failure.empty()) return base::make_error(0, "cannot download " + request.url + ": " + library.failure);
  const std::unique_ptr<CURL, CurlDeleter> curl(library.easy_init());
  if (!curl) return base::make_error(0, "cannot download " + request.url + ": the HTTP client did not start");
  Transfer transfer{.request = request, .receiver = receiver, .curl = curl.get(), .content_range = {}, .failure = {}};
  char failure[CURL_ERROR_SIZE] = {};
  const std::string range = std::to_string(request.from) + "-";
  CURL* c = curl.get();
  library.easy_setopt(c, CURLOPT_URL, request.url.c_str());
  library.easy_setopt(c, CURLOPT_USERAGENT, request.user_agent.c_str());
  library.easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  library.easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  library.easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  library.easy_setopt(c, CURLOPT_MAXREDIRS, kMaxRedirects);
  library.easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  library.easy_setopt(c, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  library.easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  library.easy_setopt(c, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  library.easy_setopt(c, CURLOPT_ERRORBUFFER, failure);
  library.easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  library.easy_setopt(c, CURLOPT_HEADERDATA, &transfer);
  library.easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  library.easy_setopt(c, CURLOPT_WRITEDATA, &transfer);
  library.easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  library.easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  library.easy_setopt(c, CURLOPT_XFERINFODATA, &transfer);
  if (request.from > 0) library.easy_setopt(c, CURLOPT_RANGE, range.c_str());
  if (!request.trust_anchors.empty()) {
    library.easy_setopt(c, CURLOPT_CAINFO, request.trust_anchors.c_str());
    library.easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  const CURLcode result = library.easy_perform(c);
  // An empty body calls no body callback: the head still comes.
  if (result == CURLE_OK) transfer.give_head();
  if (transfer.failure) return *transfer.failure;
  if (transfer.stopped) return base::make_error(kTransferStopped, "the download of " + request.url + " was stopped");
  if (result != CURLE_OK) {
    return base::make_error(0, "cannot download " + request.url + ": " +
                                   (failure[0] != 0 ? std::string(failure) : library.easy_strerror(result)));
  }
  return {};
}

base::Result<std::string> make_download_folder() {
  const char* temp = ::getenv("TMPDIR");
  std::string folder = std::string(temp != nullptr && temp[0] != 0 ? temp : "/tmp") + "/varnel-download-XXXXXX";
  // mkdtemp makes the folder with mode 0700 under a name nobody could take first.
  if (::mkdtemp(folder.data()) == nullptr) return posix::error_from_errno(errno, "make the download folder", folder);
  return windows_path_from_native(folder) + "\\";
}

bool can_start_signed_programs() { return false; }

base::Status start_signed_program(const std::string& path, const std::string&) {
  return base::make_error(base::error::kInvalidData,
                          "the signature of " + path + " cannot be checked: this system has no signed programs");
}

}  // namespace varnel::platform
