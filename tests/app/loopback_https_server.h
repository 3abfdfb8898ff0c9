#pragma once
// An HTTPS server on 127.0.0.1 for download tests and benchmarks: a fresh self-signed
// certificate (for 127.0.0.1 and localhost) whose PEM file clients take as their only trust
// anchor, resources served from memory, one connection at a time on its own thread.
#include <cstdint>
#include <map>
#include <optional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace varnel::testing {

struct ServedResource {
  std::string body;
  int status = 200;
  bool content_length = true;  // without it the body ends with the connection
  bool honour_range = true;    // answer "Range: bytes=N-" with 206 (or 416 past the end)
};

class LoopbackHttpsServer {
 public:
  // Writes the certificate into `folder`.
  explicit LoopbackHttpsServer(const std::string& folder);
  ~LoopbackHttpsServer();
  LoopbackHttpsServer(const LoopbackHttpsServer&) = delete;
  LoopbackHttpsServer& operator=(const LoopbackHttpsServer&) = delete;

  void serve(const std::string& path, ServedResource resource);
  std::string url(const std::string& path) const;
  // The PEM file of the server's certificate.
  const std::string& certificate_file() const { return certificate_file_; }
  // The Range header of each request, "" where none was sent.
  std::vector<std::string> ranges() const;

 private:
  struct Tls;
  void accept_loop();
  void answer(int connection);

  std::unique_ptr<Tls> tls_;
  std::string certificate_file_;
  int listener_ = -1;
  uint16_t port_ = 0;
  mutable std::mutex mutex_;
  std::map<std::string, ServedResource> resources_;
  std::vector<std::string> ranges_;
  std::thread thread_;
};

// Writes a new self-signed certificate that no server uses, for clients that must refuse
// the server's; returns the PEM file's path.
std::string write_unrelated_certificate(const std::string& folder);

}  // namespace varnel::testing
