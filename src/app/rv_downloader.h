#pragma once
// TRVDownloader: fetches one address into a file on a worker thread (TRVDownloaderThread)
// and reports progress, errors and the end on the window thread. A progress report waits
// on the worker until the window thread has handled it; errors and the end do not.
//
// The worker reads what the connection gives and writes it at once, but reports as if it
// read 100 bytes at a time: a report for each 100 bytes, and for the last (empty) read, at
// most one per whole percent or per 50 ms, so that a large file does not flood the window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/files.h"
#include "ui/application.h"

namespace varnel::app {

class TRVDownloader {
 public:
  // The object given to DownloadFileBinded; the sender of every event.
  using Sender = void*;

  // The user agent of every request.
  static constexpr std::string_view kUserAgent = "Mozilla/4.0 (compatible; MSIE 6.0b; Windows NT 5.0; .NET CLR 1.0.2914)";
  // The worker's address buffer holds 1024 UTF-16 units, the terminator included.
  static constexpr size_t kMaxUrlUnits = 1023;
  // The answer carried no Content-Length (Windows' ERROR_HTTP_HEADER_NOT_FOUND).
  static constexpr int kNoContentLength = 12150;

  explicit TRVDownloader(ui::Application& application,
                         platform::FileSystem& files = platform::native_file_system());
  // Stops a running worker and waits for it; its reports are dropped.
  ~TRVDownloader();
  TRVDownloader(const TRVDownloader&) = delete;
  TRVDownloader& operator=(const TRVDownloader&) = delete;

  std::string URL;
  std::string FileName;
  bool Resumed = false;
  // A PEM file holding the only certificates to trust; empty: the system's.
  std::string TrustAnchors;

  Sender BindObject() const { return bind_object_; }

  std::function<void(Sender, int& percent, uint32_t& size, uint32_t& current)> OnProgress;
  std::function<void(Sender, std::string& wPath, std::string& wData)> OnFinish;
  std::function<void(Sender, int code, const std::string& url, const std::string& file_name)> OnError;

  void DownloadFile();
  void DownloadFileBinded(Sender object);
  void Stop();
  void PauseDownload();

  bool running() const { return running_; }
  bool active() const { return active_; }
  bool paused() const { return paused_; }
  bool stopped() const { return stopped_; }

  class Worker;

 private:
  // The window-thread side of reports; a report that arrives after the downloader is gone
  // finds it empty.
  struct Link {
    TRVDownloader* downloader;
  };
  void report_progress(int percent, uint32_t size, uint32_t current);
  void report_error(int code, const std::string& url, const std::string& file_name);
  // Only the current worker's end clears the flags; an earlier one's is still reported.
  void report_end(uint64_t serial, const std::string& url, const std::string& file_name);

  ui::Application& application_;
  platform::FileSystem& files_;
  std::shared_ptr<Link> link_;
  std::unique_ptr<Worker> worker_;
  uint64_t serial_ = 0;
  Sender bind_object_ = nullptr;
  bool running_ = false;
  bool active_ = false;
  bool paused_ = false;
  bool stopped_ = false;
};

}  // namespace varnel::app
