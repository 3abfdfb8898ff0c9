#pragma once
// What a download needs from the system: one HTTP or HTTPS transfer (libcurl here, WinHTTP
// on Windows), a private folder to put the file in, and the check of a downloaded program's
// code signature before it is started. Certificates are checked against the system's
// trust store, or only against a given file of trust anchors; the system's proxy settings
// are used (on Linux the http_proxy/https_proxy/no_proxy variables libcurl reads).
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/result.h"

namespace varnel::platform {

// The receiver stopped the transfer (Windows' ERROR_CANCELLED).
inline constexpr uint32_t kTransferStopped = 1223;

struct HttpRequest {
  std::string url;
  std::string user_agent;
  // Asks for the resource from this byte on (a range request); a server that ignores the
  // range answers with the whole resource, which HttpResponseHead::first_byte tells.
  uint64_t from = 0;
  // A PEM file holding the only certificates to trust; empty: the system's trust store.
  std::string trust_anchors;
};

struct HttpResponseHead {
  std::optional<uint64_t> total;  // the whole resource's length, when the server told it
  uint64_t first_byte = 0;        // where the body starts in the resource
};

// The head of an answer from its status, its Content-Length and Content-Range (when given)
// to a request asking from byte `from`: 200 sends the whole, 206 the rest from `from`, 416
// (nothing left from `from`) an empty rest of a resource of the range's total. Any other
// status of 400 or more is an error naming the address.
base::Result<HttpResponseHead> response_head(const HttpRequest& request, long status,
                                             std::optional<uint64_t> content_length,
                                             std::optional<std::string> content_range);
// The answers whose body is not the resource's (416): their body is dropped.
bool body_is_resource(long status);

class HttpReceiver {
 public:
  virtual ~HttpReceiver() = default;
  // Each returns false to stop the transfer.
  virtual bool head(const HttpResponseHead& head) = 0;
  virtual bool body(std::span<const uint8_t> bytes) = 0;
  // Asked now and then while the transfer waits for the network.
  virtual bool keep_going() { return true; }
};

// A GET of request.url (http or https, redirects followed). head() comes once, before any
// body(). A connection, certificate or protocol failure and an answer of 400 or more fail
// with code 0 and a message naming the address; a stop by the receiver fails with
// kTransferStopped.
base::Status http_get(const HttpRequest& request, HttpReceiver& receiver);

// A new, empty folder under the system's temporary folder that only this user may open,
// made for one run's downloads (Windows form, with its final separator).
base::Result<std::string> make_download_folder();

// Whether this system has signed programs that start_signed_program can check.
bool can_start_signed_programs();

// Starts the program at `path` through the shell ("open") only when it carries a valid code
// signature whose signer is `publisher`; the file stays open without write sharing from
// the check to the start, so that the file started is the file checked. Systems without
// signed programs refuse every file.
base::Status start_signed_program(const std::string& path, const std::string& publisher);

}  // namespace varnel::platform
