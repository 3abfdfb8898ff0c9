/*
 * Serves in-memory resources over TLS on the loopback interface, one connection at a time. The
 * constructor generates a P-256 key and a self-signed certificate, writes the certificate as PEM
 * for clients to trust, and binds an ephemeral port on 127.0.0.1. It then starts a thread that
 * accepts connections and hands each to answer. answer reads the request head, records its Range
 * header, looks up the path among the resources registered through serve, and writes a 206, 416,
 * or the resource's status before closing. mutex_ guards resources_ and ranges_, which the test
 * thread and the accept thread share. The destructor shuts the listener down so the thread's
 * accept fails and the thread ends.
 */
#include "app/loopback_https_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>

namespace varnel::testing {

namespace {

// Certificates stay valid for one day: 24 * 60 * 60 = 86400 seconds from now.
constexpr long kValidSeconds = 24 * 60 * 60;
// Reading the request head stops at 16 KiB even if no blank line has arrived.
constexpr size_t kMaxRequest = 16 * 1024;
// Bodies go out in pieces of at most 256 KiB, so each length fits SSL_write's int. A 600 KiB body
// is sent as 256, 256 and 88 KiB.
constexpr size_t kWriteChunk = 256 * 1024;

// Owns a key and a certificate. OpenSSL's free functions ignore null, so a half-made instance can
// be destroyed after a throw.
struct Credentials {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  ~Credentials() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

// Parses the extension from OpenSSL's config text, with the certificate acting as both issuer and
// subject, and appends it at the end (-1). The local copy is freed once it has been added.
void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  if (extension == nullptr) throw std::runtime_error("certificate extension");
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Builds a self-signed certificate: the subject name is also the issuer, and it is signed with its
// own key. Version value 2 means X.509 v3. notBefore is set 60 seconds in the past, so a client
// whose clock runs slightly behind still accepts it.
void make_credentials(Credentials& made) {
  made.key = EVP_EC_gen("P-256");
  made.certificate = X509_new();
  if (made.key == nullptr || made.certificate == nullptr) throw std::runtime_error("key or certificate");
  X509* certificate = made.certificate;
  X509_set_version(certificate, 2);
  // The counter gives each certificate made in the process its own serial: 1, 2, 3 and so on.
  static long serial = 1;
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), serial++);
  X509_gmtime_adj(X509_getm_notBefore(certificate), -60);
  X509_gmtime_adj(X509_getm_notAfter(certificate), kValidSeconds);
  X509_set_pubkey(certificate, made.key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1,
                             0);
  X509_set_issuer_name(certificate, name);
  add_extension(certificate, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(certificate, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
  if (X509_sign(certificate, made.key, EVP_sha256()) == 0) throw std::runtime_error("signing the certificate");
}

// Returns the path it was given, so the caller can store it in the same statement.
std::string write_certificate(X509* certificate, const std::string& path) {
  FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) throw std::runtime_error("cannot write " + path);
  PEM_write_X509(file, certificate);
  std::fclose(file);
  return path;
}

// "Range: bytes=N-" as N; none for any other header.
std::optional<uint64_t> range_start(const std::string& range) {
  // An empty header fails the prefix test, so back() is never reached on an empty string.
  // "bytes=100-" gives 100, while "bytes=0-99" gives none because it does not end in '-'.
  const std::string prefix = "bytes=";
  if (range.rfind(prefix, 0) != 0 || range.back() != '-') return std::nullopt;
  return std::stoull(range.substr(prefix.size(), range.size() - prefix.size() - 1));
}

}  // namespace

// The context is freed in the destructor body, before the member credentials are destroyed.
struct LoopbackHttpsServer::Tls {
  Credentials credentials;
  SSL_CTX* context = nullptr;
  ~Tls() { SSL_CTX_free(context); }
};

LoopbackHttpsServer::LoopbackHttpsServer(const std::string& folder) : tls_(std::make_unique<Tls>()) {
  make_credentials(tls_->credentials);
  certificate_file_ = write_certificate(tls_->credentials.certificate, folder + "/server-certificate.pem");
  tls_->context = SSL_CTX_new(TLS_server_method());
  if (tls_->context == nullptr || SSL_CTX_use_certificate(tls_->context, tls_->credentials.certificate) != 1 ||
      SSL_CTX_use_PrivateKey(tls_->context, tls_->credentials.key) != 1) {
    throw std::runtime_error("TLS context");
  }
  // The address's port stays 0, so the kernel picks a free port; getsockname reads it back. The
  // backlog is 8 connections.
  listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener_, 8) != 0 || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  port_ = ntohs(address.sin_port);
  // The thread starts last, once the listener, the port and the TLS context are all ready for
  // accept_loop.
  thread_ = std::thread([this] { accept_loop(); });
}

// Shutting down the listening socket makes the blocked accept4 fail, so accept_loop returns and
// join completes. The descriptor is closed only after the thread has stopped using it.
LoopbackHttpsServer::~LoopbackHttpsServer() {
  ::shutdown(listener_, SHUT_RDWR);
  thread_.join();
  ::close(listener_);
}

// May be called while the server runs; a resource already at the same path is replaced.
void LoopbackHttpsServer::serve(const std::string& path, ServedResource resource) {
  std::lock_guard lock(mutex_);
  resources_[path] = std::move(resource);
}

std::string LoopbackHttpsServer::url(const std::string& path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + path;
}

std::vector<std::string> LoopbackHttpsServer::ranges() const {
  std::lock_guard lock(mutex_);
  return ranges_;
}

// Connections are served strictly in turn: the next accept waits until answer returns and the
// socket is closed.
void LoopbackHttpsServer::accept_loop() {
  for (;;) {
    const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) return;  // shut down
    answer(connection);
    ::close(connection);
  }
}

void LoopbackHttpsServer::answer(int connection) {
  SSL* ssl = SSL_new(tls_->context);
  SSL_set_fd(ssl, connection);
  // On a failed handshake the SSL object is freed and accept_loop closes the socket.
  if (SSL_accept(ssl) != 1) {  // a client that refused the certificate
    SSL_free(ssl);
    return;
  }
  std::string request;
  char buffer[4096];
  // Reads until the blank line that ends the head, the size cap, or a read failure. A request body
  // is never read.
  while (request.find("\r\n\r\n") == std::string::npos && request.size() < kMaxRequest) {
    const int count = SSL_read(ssl, buffer, sizeof buffer);
    if (count <= 0) break;
    request.append(buffer, static_cast<size_t>(count));
  }
  // The path lies between the first and second spaces of the request line: "GET /file.bin
  // HTTP/1.1" gives "/file.bin".
  const size_t path_start = request.find(' ') + 1;
  const std::string path = request.substr(path_start, request.find(' ', path_start) - path_start);
  std::string range;
  // The header is found only as "Range: " spelt exactly so, right after a line break. 9 is the
  // length of "\r\nRange: ".
  if (const size_t at = request.find("\r\nRange: "); at != std::string::npos) {
    range = request.substr(at + 9, request.find("\r\n", at + 9) - at - 9);
  }
  // This is the answer for any path that was never served.
  ServedResource resource{.body = "not found", .status = 404};
  {
    std::lock_guard lock(mutex_);
    // Each request adds one entry, unserved paths included, and the entry is "" when no Range
    // header was sent.
    ranges_.push_back(range);
    if (auto found = resources_.find(path); found != resources_.end()) resource = found->second;
  }
  std::string head;
  std::string_view body = resource.body;
  // from is set only when the resource honours ranges and the header parses as "bytes=N-".
  const std::optional<uint64_t> from = resource.honour_range ? range_start(range) : std::nullopt;
  const std::string total = std::to_string(resource.body.size());
  if (resource.status == 200 && from && *from >= resource.body.size()) {
    head = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Range: bytes */" + total + "\r\n";
    body = {};
  } else if (resource.status == 200 && from) {
    head = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(*from) + "-" +
           std::to_string(resource.body.size() - 1) + "/" + total + "\r\n";
    body = body.substr(*from);
  } else {
    head = "HTTP/1.1 " + std::to_string(resource.status) + " Answer\r\n";
  }
  // Without Content-Length, the client can only find the body's end when the connection closes;
  // "Connection: close" announces that.
  if (resource.content_length) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "Connection: close\r\n\r\n";
  bool sent = SSL_write(ssl, head.data(), static_cast<int>(head.size())) > 0;
  // Writing stops at the first failed write.
  for (size_t at = 0; sent && at < body.size(); at += kWriteChunk) {
    const std::string_view piece = body.substr(at, kWriteChunk);
    sent = SSL_write(ssl, piece.data(), static_cast<int>(piece.size())) > 0;
  }
  // Sends the TLS close notice before freeing; the socket itself is closed by accept_loop.
  SSL_shutdown(ssl);
  SSL_free(ssl);
}

// The key and certificate are fresh and match no server. They are freed on return, leaving only
// the PEM file.
std::string write_unrelated_certificate(const std::string& folder) {
  Credentials credentials;
  make_credentials(credentials);
  return write_certificate(credentials.certificate, folder + "/unrelated-certificate.pem");
}

}  // namespace varnel::testing
