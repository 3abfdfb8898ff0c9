/*
 * Runs one HTTP download on a worker thread that writes into a file, and passes progress, errors
 * and the end to the window thread as posted tasks. Each DownloadFile builds a new Worker with the
 * next serial. The worker copies the downloader's settings and reaches it back only through a weak
 * Link, so tasks that run after the downloader is gone do nothing. WorkerControl is shared by both
 * threads under one mutex: the stop and pause requests, and the posted and handled tickets that
 * make each progress report wait until the window thread has run it. As the receiver of http_get,
 * the worker gets head once and then body for each piece of the answer.
 */
#include "app/rv_downloader.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/text.h"
#include "platform/download.h"

namespace varnel::app {

namespace {

// Reports go out as if the answer were read this many bytes at a time.
constexpr uint64_t kReportChunk = 100;
// Within one whole percent, a report is posted only if at least this long has passed since the
// last one.
constexpr auto kReportInterval = std::chrono::milliseconds(50);

}  // namespace

// What the worker and the window thread share: the requests to stop and to pause, and the
// handshake of a progress report.
struct WorkerControl {
  std::mutex mutex;
  std::condition_variable changed;
  // Set once and never cleared; it releases both waits in report.
  bool terminate = false;
  // While set, the worker blocks at its next report until terminate is asked.
  bool paused = false;
  // The ticket of the latest report posted; handled is the latest one the window thread has run. A
  // report's wait ends when handled reaches its ticket.
  uint64_t posted = 0;
  uint64_t handled = 0;
};

class TRVDownloader::Worker final : public platform::HttpReceiver {
 public:
  // Everything the worker needs is copied here, so changing URL, FileName, Resumed or TrustAnchors
  // later does not touch a running download.
  Worker(TRVDownloader& owner, uint64_t serial)
      : serial_(serial),
        application_(owner.application_),
        files_(owner.files_),
        link_(owner.link_),
        url_(owner.URL),
        file_name_(owner.FileName),
        resumed_(owner.Resumed),
        trust_anchors_(owner.TrustAnchors) {}

  // Terminate comes first: it wakes a report blocked on pause or on its ticket, so the join can
  // return.
  ~Worker() override {
    ask_to_terminate();
    if (thread_.joinable()) thread_.join();
  }

  void start() { thread_ = std::thread([this] { run(); }); }

  void ask_to_terminate() {
    {
      std::lock_guard lock(control_.mutex);
      control_.terminate = true;
    }
    // Notified after the lock is released, so the woken worker can take the mutex at once.
    control_.changed.notify_all();
  }
  // No notify: nothing waits for paused to become true.
  void suspend() {
    std::lock_guard lock(control_.mutex);
    control_.paused = true;
  }

  bool keep_going() override {
    std::lock_guard lock(control_.mutex);
    return !control_.terminate;
  }

  // Returning false ends the transfer. A missing total is an error. Resuming opens the file
  // without truncating it, otherwise it is emptied; seeking to the end gives what it already
  // holds. If the file already holds the whole total, the transfer ends with no error, and run
  // still posts the end.
  bool head(const platform::HttpResponseHead& head) override {
    if (!head.total) {
      post_error(kNoContentLength);
      return false;
    }
    total_ = *head.total;
    const platform::Disposition disposition =
        resumed_ ? platform::Disposition::kOpenAlways : platform::Disposition::kCreateAlways;
    auto opened = files_.open(file_name_, platform::Access::kWrite, platform::share::kRead | platform::share::kWrite,
                              disposition);
    if (!opened) {
      post_error(static_cast<int>(opened.code()));
      return false;
    }
    file_ = std::move(*opened);
    auto size = file_->seek(0, platform::SeekFrom::kEnd);
    if (!size) {
      post_error(static_cast<int>(size.code()));
      return false;
    }
    local_size_ = *size;
    if (local_size_ >= total_) return false;  // nothing left to fetch
    // The answer would start past the file's end and leave a gap, so it is refused with code 0.
    if (head.first_byte > local_size_) {
      post_error(0);
      return false;
    }
    // A server that ignored the range sends again what the file holds.
    skip_ = local_size_ - head.first_byte;
    return true;
  }

  bool body(std::span<const uint8_t> bytes) override {
    // The bytes the file already holds are dropped first. With skip_ 100 and a 250-byte piece, 150
    // bytes are written and skip_ becomes 0.
    const size_t skipped = static_cast<size_t>(std::min<uint64_t>(skip_, bytes.size()));
    skip_ -= skipped;
    bytes = bytes.subspan(skipped);
    if (bytes.empty()) return true;
    if (base::Status written = file_->write_all(bytes); !written) {
      post_error(static_cast<int>(written.code()));
      return false;
    }
    unreported_ += bytes.size();
    // The written bytes are reported 100 at a time: 150 bytes give reports at read_ +100 and +150.
    // Each report may block, and a false report ends the transfer.
    while (unreported_ > 0) {
      const uint64_t chunk = std::min(unreported_, kReportChunk);
      unreported_ -= chunk;
      read_ += chunk;
      if (!report(false)) return false;
    }
    return true;
  }

 private:
  void run() {
    // The address is measured in UTF-16 units, not bytes, against the worker's buffer.
    if (base::utf8_to_utf16(url_).size() > kMaxUrlUnits) {
      post_error(static_cast<int>(base::error::kInvalidParameter));
    } else {
      fetch();
    }
    // The file is released before the end is posted.
    file_.reset();
    post_end();
  }

  void fetch() {
    platform::HttpRequest request{.url = url_, .user_agent = std::string(kUserAgent), .trust_anchors = trust_anchors_};
    if (resumed_) {
      // If the size cannot be had, no range is asked for; head still seeks to the end and skips
      // what the file holds.
      if (auto size = files_.file_size(file_name_)) request.from = *size;
    }
    const base::Status got = platform::http_get(request, *this);
    // A stopped transfer is not reported as an error.
    if (got) {
      report(true);  // the last read, which returned nothing
    } else if (got.code() != platform::kTransferStopped) {
      post_error(static_cast<int>(got.code()));
    }
  }

  // Hands a report to the window thread and waits until it is handled; false once the
  // worker is to end. Reports between whole percents are thinned out.
  bool report(bool last) {
    const uint64_t current = read_ + local_size_;
    // For example, 250 bytes on disk plus 0 read of a 1000-byte total gives 25.
    const int percent = total_ == 0 ? 100 : static_cast<int>(current * 100 / total_);
    const auto now = std::chrono::steady_clock::now();
    std::unique_lock lock(control_.mutex);
    // A paused download holds the worker here, before any bytes are counted as reported.
    control_.changed.wait(lock, [this] { return !control_.paused || control_.terminate; });
    if (control_.terminate) return false;
    if (!last && percent == last_percent_ && now - last_report_ < kReportInterval) return true;
    last_percent_ = percent;
    last_report_ = now;
    const uint64_t ticket = ++control_.posted;
    application_.post([link = link_, control = &control_, ticket, percent,
                       size = static_cast<uint32_t>(total_), at = static_cast<uint32_t>(current)] {
      // Handled is set even when the downloader is gone, so the worker's wait still ends.
      if (auto alive = link.lock()) alive->downloader->report_progress(percent, size, at);
      {
        std::lock_guard handled(control->mutex);
        control->handled = ticket;
      }
      control->changed.notify_all();
    });
    control_.changed.wait(lock, [this, ticket] { return control_.handled >= ticket || control_.terminate; });
    return !control_.terminate;
  }

  void post_error(int code) {
    application_.post([link = link_, code, url = url_, file_name = file_name_] {
      if (auto alive = link.lock()) alive->downloader->report_error(code, url, file_name);
    });
  }

  void post_end() {
    application_.post([link = link_, serial = serial_, url = url_, file_name = file_name_] {
      if (auto alive = link.lock()) alive->downloader->report_end(serial, url, file_name);
    });
  }

  const uint64_t serial_;
  ui::Application& application_;
  platform::FileSystem& files_;
  std::weak_ptr<Link> link_;
  const std::string url_;
  const std::string file_name_;
  const bool resumed_;
  const std::string trust_anchors_;
  WorkerControl control_;
  std::unique_ptr<platform::File> file_;
  uint64_t total_ = 0;
  uint64_t local_size_ = 0;
  uint64_t skip_ = 0;
  uint64_t read_ = 0;
  uint64_t unreported_ = 0;
  // -1 matches no percent, so the first report is always posted.
  int last_percent_ = -1;
  std::chrono::steady_clock::time_point last_report_{};
  std::thread thread_;
};

TRVDownloader::TRVDownloader(ui::Application& application, platform::FileSystem& files)
    : application_(application), files_(files), link_(std::make_shared<Link>(Link{this})) {}

// The link goes first, so reports still queued find it empty. Destroying the worker then stops it
// and waits for its thread.
TRVDownloader::~TRVDownloader() {
  link_.reset();
  worker_.reset();
}

void TRVDownloader::DownloadFile() {
  // A worker still going is told to end first; its end is still reported.
  worker_.reset();
  worker_ = std::make_unique<Worker>(*this, ++serial_);
  running_ = true;
  paused_ = false;
  active_ = true;
  stopped_ = false;
  worker_->start();
}

void TRVDownloader::DownloadFileBinded(Sender object) {
  bind_object_ = object;
  DownloadFile();
}

// Does nothing unless active. The sender is cleared, so events that still arrive carry a null
// sender. The worker is only asked to stop; its end arrives later.
void TRVDownloader::Stop() {
  if (!active_) return;
  bind_object_ = nullptr;
  if (worker_) worker_->ask_to_terminate();
  active_ = false;
  stopped_ = true;
}

// When the download cannot be resumed, OnProgress gets zeros and the downloader becomes inactive.
// The first call suspends the worker. A later call only marks it active again; paused_ and the
// worker's pause stay set.
void TRVDownloader::PauseDownload() {
  if (!running_) return;
  if (!Resumed) {
    int percent = 0;
    uint32_t size = 0, current = 0;
    if (OnProgress) OnProgress(bind_object_, percent, size, current);
    active_ = false;
  }
  if (!paused_) {
    if (worker_) worker_->suspend();
    paused_ = true;
  } else {
    active_ = true;
  }
}

void TRVDownloader::report_progress(int percent, uint32_t size, uint32_t current) {
  if (OnProgress) OnProgress(bind_object_, percent, size, current);
}

void TRVDownloader::report_error(int code, const std::string& url, const std::string& file_name) {
  active_ = false;
  if (OnError) OnError(bind_object_, code, url, file_name);
}

void TRVDownloader::report_end(uint64_t serial, const std::string& url, const std::string& file_name) {
  // An end from a worker that was already replaced leaves the flags of the current one alone.
  if (serial == serial_) {
    running_ = false;
    active_ = false;
  }
  // Copies are made because OnFinish takes non-const references.
  std::string path = url, data = file_name;
  if (OnFinish) OnFinish(bind_object_, path, data);
}

}  // namespace varnel::app
