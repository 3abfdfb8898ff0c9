#pragma once
// TfrmProgress: the small window that downloads the maker's toolbar installer after the
// finish page, starts it once its signature is checked, and closes the main window. A
// download that fails (or a file that fails the check) asks Retry or Cancel.
#include <functional>
#include <memory>
#include <string>

#include "app/main_phrases.h"
#include "app/rv_downloader.h"
#include "app/toolbar_settings.h"
#include "ui/application.h"
#include "ui/control.h"
#include "ui/window.h"

namespace varnel::app {

// The gauge: a bar from the left in proportion to the percent, the percent in the middle.
class ProgressGauge : public ui::Control {
 public:
  int Progress = 0;
  void set_progress(int percent);
  void paint(ui::Canvas& canvas) override;
};

struct ProgressWindowServices {
  ToolbarSettings settings;
  platform::FileSystem* files = &platform::native_file_system();
  // A private folder for this run's download (with its final separator).
  std::function<base::Result<std::string>()> make_folder;
  // Starts the downloaded file only if its signature names the publisher.
  std::function<base::Status(const std::string& path, const std::string& publisher)> start_program;
  // The phrase of the main window's current language.
  std::function<std::string(MainPhrase)> phrase;
  // The code of the current language ("RU", "EN", ...).
  std::function<std::string()> language;
  // Closes the main window.
  std::function<void()> close_main;
  // A PEM file holding the only certificates to trust; empty: the system's.
  std::string trust_anchors;
};

// The services of a real run: the system's download folder, signature check and shell.
ProgressWindowServices native_progress_window_services(ToolbarSettings settings = {});

class TfrmProgress {
 public:
  static constexpr int kWidth = 181;
  static constexpr int kHeight = 20;

  static base::Result<std::unique_ptr<TfrmProgress>> make(ui::Application& application,
                                                          ProgressWindowServices services);

  // Centres the window on `main`, shows it and starts the download (FormShow); returns when
  // the window is hidden again.
  void ShowModalOver(ui::Window& main);

  void FormShow();
  void RVDownloader1Progress(int percent);
  void RVDownloader1Finish();
  void RVDownloader1Error();

  ui::Window& window() { return *window_; }
  TRVDownloader RVDownloader1;
  ProgressGauge Gauge1;
  bool skip_finish() const { return skip_finish_; }

 private:
  TfrmProgress(ui::Application& application, ProgressWindowServices services);
  // Hides this window and closes the main one.
  void give_up();

  ui::Application& application_;
  ProgressWindowServices services_;
  std::unique_ptr<ui::Window> window_;
  bool skip_finish_ = false;
};

}  // namespace varnel::app
