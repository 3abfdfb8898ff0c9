#pragma once
// The main window on the headless backend with a manual clock: installers built in memory
// from records, a throwaway game folder, an in-memory registry, and fakes for the pickers,
// the browser and the mod manager, so that scripted flows can run from start to close.
#include <memory>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/testing/memory_registry.h"
#include "platform/testing/test_files.h"
#include "records/mod_description_payload.h"
#include "ui/ui_fixtures.h"

namespace varnel::app::testing {

// One file an installer copies into the game folder.
struct CopiedFile {
  std::string path;  // relative to the game folder
  std::string bytes;
};

struct InstallerRecipe {
  records::ModDescriptionHeader header;
  std::string description;
  int screenshots = 0;  // pictures of screenshot_size
  ui::Point screenshot_size{64, 48};
  std::vector<uint8_t> models;  // the "V6" record's payload; no such record when empty
  std::vector<CopiedFile> files;
};

// The San Andreas installer "New Carcols" that copies data\carcols.dat.
InstallerRecipe sample_installer();

// Compares the window's painted frame with tests/app/golden/`name`, allowing for text that
// another FreeType or font release draws a little differently; with VARNEL_UPDATE_GOLDEN=1
// writes the frame there instead (look at it before committing).
void expect_like_golden(ui::Window& window, const std::string& name);

class MainWindowFixture {
 public:
  MainWindowFixture();
  ~MainWindowFixture();

  // Writes the installer as `name` beside the game folder; returns its path (Windows form).
  std::string write_installer(const InstallerRecipe& recipe, const std::string& name = "New Carcols.exe");
  // Makes the window for `installer` and runs its start-up; the window is shown when that
  // succeeded. The registry and the folder outlive the window, as they do between starts.
  base::Status open(const std::string& installer);
  // Lets the window's timers and input run until nothing is pending (the fade included).
  void settle();
  // A left click in the middle of the control, through the backend: post_click queues it
  // for the next turn of the event loop, click also lets it through.
  void post_click(ui::Control& control);
  void click(ui::Control& control);
  void close();

  TfrmMain& main() { return *main_; }
  ui::HeadlessBackend& backend() { return *harness_.backend; }
  std::string saved_language();
  std::string game_file(const std::string& relative);

  ui::testing::HeadlessApp harness_;
  platform::testing::TempFolder temp_;
  platform::testing::MemoryRegistry registry_;
  std::string game_;  // the game folder, Windows form with its final "\"
  // The fakes' records.
  int pickers_shown_ = 0;
  std::string language_picked_ = "EN";
  bool game_running_ = false;
  std::vector<std::string> opened_addresses_;
  int mod_manager_told_ = 0;
  std::vector<std::string> logged_errors_;
  int downloads_started_ = 0;
  std::string browse_answer_;

 private:
  std::unique_ptr<TfrmMain> main_;
};

}  // namespace varnel::app::testing
