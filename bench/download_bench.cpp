// The toolbar download's transfer: 100 MB over HTTPS from a server on 127.0.0.1, fetched by
// TRVDownloader into a file, against the curl program fetching the same file from the same
// server in the same run (alternated, median of five). Target: at least half curl's speed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "app/loopback_https_server.h"
#include "app/rv_downloader.h"
#include "bench_process.h"
#include "platform/paths.h"
#include "ui/application.h"

namespace fs = std::filesystem;
using namespace varnel;

namespace {

// This is 100 MiB. Each download must end at exactly this size to count.
constexpr size_t kFileSize = 100 * 1024 * 1024;
constexpr int kRuns = 5;
constexpr double kTargetShareOfCurl = 0.5;

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times one TRVDownloader transfer from DownloadFile to its OnFinish callback, checking the
// server's certificate against the loopback server's own certificate file.
double ours(ui::Application& app, const varnel::testing::LoopbackHttpsServer& server, const fs::path& file) {
  app::TRVDownloader downloader(app);
  downloader.URL = server.url("/toolbar/EN");
  downloader.FileName = platform::windows_path_from_native(file.string());
  downloader.TrustAnchors = server.certificate_file();
  bool ended = false, failed = false;
  downloader.OnFinish = [&ended](app::TRVDownloader::Sender, std::string&, std::string&) { ended = true; };
  downloader.OnError = [&failed](app::TRVDownloader::Sender, int, const std::string&, const std::string&) {
    failed = true;
  };
  const auto start = std::chrono::steady_clock::now();
  downloader.DownloadFile();
  // The loop ends only once OnFinish has run. Pumping the application's events lets the
  // downloader's work and callbacks go ahead, and the 200 µs sleep adds at most that much to the
  // measured time.
  while (!ended) {
    app.process_pending_events();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  const double seconds = seconds_since(start);
  // A failure reported through OnError, or a short file, throws, so it never becomes a timing.
  if (failed || fs::file_size(file) != kFileSize) throw std::runtime_error("our download failed");
  return seconds;
}

// Times curl as a whole process, start-up included. run_child looks up "curl" on PATH, and
// --cacert makes curl trust the loopback server.
double curls(const varnel::testing::LoopbackHttpsServer& server, const fs::path& file, const fs::path& log) {
  const auto start = std::chrono::steady_clock::now();
  const bench::Child child = bench::run_child(
      {"curl", "--silent", "--show-error", "--cacert", server.certificate_file(), "--output", file.string(),
       server.url("/toolbar/EN")},
      log);
  const double seconds = seconds_since(start);
  // Here exit code 127 means curl could not be started, and -1 means it was ended by a signal.
  if (child.exit_code != 0 || fs::file_size(file) != kFileSize) {
    throw std::runtime_error("curl exited with " + std::to_string(child.exit_code) + ": " + bench::read_text(log));
  }
  return seconds;
}

// With kRuns = 5 the sorted times are indexed at 5 / 2 = 2, the middle one.
double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main() {
  std::random_device random;
  const fs::path folder = fs::temp_directory_path() / ("varnel-bench-download-" + std::to_string(random()));
  fs::create_directories(folder);
  int status = 0;
  try {
    varnel::testing::LoopbackHttpsServer server(folder.string());
    std::string body(kFileSize, '\0');
    // A fixed seed serves the same body in every run.
    std::mt19937 bytes(7);
    for (char& c : body) c = static_cast<char>(bytes());
    server.serve("/toolbar/EN", varnel::testing::ServedResource{.body = std::move(body)});
    auto app = ui::make_application(ui::BackendKind::kHeadless);
    if (!app) throw std::runtime_error(app.error().message);
    std::vector<double> our_times, curl_times;
    // The two clients alternate within each round, so a slow spell on the machine weighs on both
    // sides.
    for (int i = 0; i < kRuns; ++i) {
      our_times.push_back(ours(**app, server, folder / "ours.bin"));
      curl_times.push_back(curls(server, folder / "curl.bin", folder / "curl.log"));
    }
    // This is in MiB/s. For example, 104857600 bytes with a median of 0.5 s gives 200.
    const double our_speed = kFileSize / median(our_times) / (1024 * 1024);
    const double curl_speed = kFileSize / median(curl_times) / (1024 * 1024);
    const double share = our_speed / curl_speed;
    std::printf("100 MB over HTTPS from 127.0.0.1 (median of %d alternated runs)\n", kRuns);
    std::printf("  TRVDownloader: %7.1f MB/s\n", our_speed);
    std::printf("  curl:          %7.1f MB/s\n", curl_speed);
    std::printf("  ours / curl: %.2f (target >= %.1f: %s)\n", share, kTargetShareOfCurl,
                share >= kTargetShareOfCurl ? "met" : "missed");
  } catch (const std::exception& failure) {
    std::cerr << "bench_download: " << failure.what() << "\n";
    status = 1;
  }
  // The error_code overload keeps a failed cleanup from throwing, so the status already set is
  // what main returns.
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  return status;
}
