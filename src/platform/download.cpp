/*
 * Turns an HTTP answer's status, Content-Length and Content-Range into an HttpResponseHead for a
 * request that may ask from a byte offset. It also reports which answers carry the resource's
 * bytes. The order of checks matters: a 416 to a ranged request with a Content-Range is handled
 * before the general test for 400 or more, so it becomes an empty rest instead of an error.
 */
#include <charconv>

#include "platform/download.h"

namespace varnel::platform {

namespace {

constexpr long kPartialContent = 206;
constexpr long kRangeNotSatisfiable = 416;
constexpr long kFirstFailingStatus = 400;

// "bytes 100-249/250" or "bytes */250": the total after the slash; none for "*".
std::optional<uint64_t> range_total(std::string_view range) {
  // The total follows the last slash.
  const size_t slash = range.rfind('/');
  if (slash == std::string_view::npos) return std::nullopt;
  std::string_view total = range.substr(slash + 1);
  // Trailing CR, LF and spaces are dropped, since a raw header value may end with them.
  while (!total.empty() && (total.back() == '\r' || total.back() == '\n' || total.back() == ' ')) {
    total.remove_suffix(1);
  }
  uint64_t value = 0;
  const auto [end, failure] = std::from_chars(total.data(), total.data() + total.size(), value);
  // "bytes 100-249/250" gives 250. A "*" or any other non-number gives none.
  if (failure != std::errc() || end != total.data() + total.size() || total.empty()) return std::nullopt;
  return value;
}

}  // namespace

// Only a 416 answer's body is not the resource's bytes.
bool body_is_resource(long status) { return status != kRangeNotSatisfiable; }

base::Result<HttpResponseHead> response_head(const HttpRequest& request, long status,
                                             std::optional<uint64_t> content_length,
                                             std::optional<std::string> content_range) {
  HttpResponseHead head;
  if (status == kRangeNotSatisfiable && request.from > 0 && content_range) {
    head.first_byte = request.from;
    head.total = range_total(*content_range);
    return head;
  }
  if (status >= kFirstFailingStatus) {
    return base::make_error(0, "cannot download " + request.url + ": the server answered " + std::to_string(status));
  }
  if (status == kPartialContent) {
    head.first_byte = request.from;
    head.total = content_range ? range_total(*content_range) : std::nullopt;
    // Without a usable Content-Range, from 100 with Content-Length 150 gives a total of 250.
    if (!head.total && content_length) head.total = request.from + *content_length;
    return head;
  }
  // Any other status below 400 counts as the whole resource: first_byte stays 0 and the total is
  // the Content-Length when one is given.
  head.total = content_length;
  return head;
}

}  // namespace varnel::platform
