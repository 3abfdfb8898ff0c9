/*
 * Builds and drives the main window for tests. The constructor makes a game folder holding an
 * executable and one data file, and records it in the in-memory registry as the saved automatic
 * path. write_installer assembles a package file from presentation records (the description, plus
 * optional screenshots and models) and an install record of copied files. open replaces any
 * earlier window with one wired to fakes that only count or record what they are asked for, then
 * runs its start-up. settle, click and post_click push time and input through the headless
 * backend. expect_like_golden compares a painted frame with a stored picture, or rewrites that
 * picture on request.
 */
#include "app/main_window_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "actions/copy_payload.h"
#include "base/bytes.h"
#include "platform/paths.h"
#include "records/mod_package.h"
#include "records/presentation_payloads.h"
#include "ui/canvas.h"
#include "ui/picture_codec.h"
#include "ui/x_server.h"

namespace varnel::app::testing {

namespace {

using records::testing::build_package;

// This format value is written with each screenshot entry, named for PNG data.
constexpr uint8_t kPngFormat = 4;
// 400 turns of 25 ms move the manual clock on by 10 seconds in all.
constexpr int kSettleTurns = 400;
// Text drawn by another FreeType or font release may move a little; the layout may not.
constexpr int kChannelTolerance = 48;
// 1% of the pixels may differ: a 400 by 300 golden allows up to 1200.
constexpr double kAllowedDifferingShare = 0.01;

// A solid-colour picture, encoded as PNG and carried in a string of bytes.
std::string png_of_size(int width, int height, ui::Color color) {
  ui::Picture picture = ui::make_picture(width, height).value();
  ui::Canvas(picture).fill(ui::Rect{0, 0, width, height}, color, ui::Blend::kCopy);
  const std::vector<uint8_t> png = ui::encode_png(picture).value();
  return std::string(png.begin(), png.end());
}

// The layout is the file count, then for each file a header of path and size followed by its
// bytes. EXPECT is used because gtest's ASSERT macros only work in functions that return void.
std::vector<uint8_t> copy_payload(const std::vector<CopiedFile>& files) {
  base::MemorySink out;
  EXPECT_TRUE(actions::write_copy_count(out, static_cast<uint32_t>(files.size())));
  for (const CopiedFile& file : files) {
    EXPECT_TRUE(actions::write_copy_entry_header(out, {file.path, static_cast<uint32_t>(file.bytes.size())}));
    EXPECT_TRUE(out.write_all({reinterpret_cast<const uint8_t*>(file.bytes.data()), file.bytes.size()}));
  }
  return out.take();
}

}  // namespace

InstallerRecipe sample_installer() {
  InstallerRecipe recipe;
  recipe.header = records::testing::installer_header();
  recipe.description = "Fresh colours for the cars of San Andreas.";
  recipe.files = {{"data\\carcols.dat", "new colours\r\n"}};
  return recipe;
}

// game_ ends in "\", so joins such as game_ + "data" form paths inside the folder.
MainWindowFixture::MainWindowFixture() : game_(temp_.join("game\\")) {
  platform::FileSystem& files = platform::native_file_system();
  EXPECT_TRUE(files.create_folders(game_ + "data"));
  EXPECT_TRUE(platform::testing::write_file(files, game_ + "gta_sa.exe", "the game"));
  EXPECT_TRUE(platform::testing::write_file(files, game_ + "data\\carcols.dat", "old colours\r\n"));
  // The folder the window finds at start: the saved automatic path.
  EXPECT_TRUE(registry_.create_key(platform::RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA San Andreas"));
  EXPECT_TRUE(registry_.write_string(platform::RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA San Andreas",
                                     "AutoPath", game_));
}

// Destroys the window before the harness, the temp folder and the registry it uses.
MainWindowFixture::~MainWindowFixture() { main_.reset(); }

std::string MainWindowFixture::write_installer(const InstallerRecipe& recipe, const std::string& name) {
  records::ModDescriptionHeader header = recipe.header;
  std::vector<records::testing::Record> presentation = {
      {"V1", records::testing::mod_description(header, recipe.description)}};
  // The red channel grows by 40 per screenshot, so shots 0, 1 and 2 get red values of 0, 40 and 80
  // and each picture differs.
  if (recipe.screenshots > 0) {
    std::vector<records::testing::Screenshot> shots;
    for (int i = 0; i < recipe.screenshots; ++i) {
      shots.push_back({kPngFormat, png_of_size(recipe.screenshot_size.x, recipe.screenshot_size.y, ui::Color{static_cast<uint8_t>(40 * i), 90, 160, 255})});
    }
    presentation.push_back({"V2", records::testing::scrins(shots)});
  }
  // A "V6" record is added only when there are models, and an "N1" record only when there are
  // files.
  if (!recipe.models.empty()) presentation.push_back({"V6", recipe.models});
  std::vector<records::testing::Record> install;
  if (!recipe.files.empty()) install.push_back({"N1", copy_payload(recipe.files)});
  const std::vector<uint8_t> package = build_package(presentation, install);
  const std::string path = temp_.join(name);
  EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), path,
                                            std::string(package.begin(), package.end())));
  return path;
}

base::Status MainWindowFixture::open(const std::string& installer) {
  // The previous window goes first, so two windows never share the fakes and the backend.
  main_.reset();
  MainWindowServices services;
  services.registry = &registry_;
  services.game_running = [this](std::string_view) { return game_running_; };
  services.open_address = [this](const std::string& address) { opened_addresses_.push_back(address); };
  services.browse = [this](ui::Window&, const std::string&, const std::string&, const std::string&, bool) {
    return browse_answer_;
  };
  // The fake picker shows no window: it counts the call and switches straight to language_picked_.
  services.pick_language = [this](TkxLangManager& languages, ui::Window*) {
    ++pickers_shown_;
    languages.ChangeLanguage(language_picked_);
  };
  services.notify_mod_manager = [this] { ++mod_manager_told_; };
  services.log_error = [this](const std::string& line) { logged_errors_.push_back(line); };
  main_ = std::make_unique<TfrmMain>(*harness_.app, std::move(services));
  main_->start_toolbar_download = [this] { ++downloads_started_; };
  base::Status created = main_->FormCreate(installer);
  // On failure the window is left created but neither shown nor settled.
  if (!created) return created;
  main_->Show();
  settle();
  return created;
}

void MainWindowFixture::settle() {
  for (int i = 0; i < kSettleTurns; ++i) {
    // Each turn advances time before handling events, so due timers fire in the same turn.
    harness_.clock->advance(ui::Millis{25});
    harness_.app->process_pending_events();
  }
}

void MainWindowFixture::click(ui::Control& control) {
  post_click(control);
  // Runs one turn of the event loop, which lets the three queued events through.
  harness_.app->process_pending_events();
}

void MainWindowFixture::post_click(ui::Control& control) {
  // The centre is converted to window coordinates, because input events carry window positions.
  const ui::Point centre = control.to_window(ui::Point{control.width() / 2, control.height() / 2});
  const uint32_t id = main_->window().native().id();
  for (ui::InputKind kind : {ui::InputKind::kPointerMove, ui::InputKind::kPointerDown, ui::InputKind::kPointerUp}) {
    ui::InputEvent event;
    event.kind = kind;
    event.window = id;
    event.at = centre;
    backend().post(event);
  }
}

void expect_like_golden(ui::Window& window, const std::string& name) {
  // Repaints up to 8 times while the window still asks for it, then once more, so the compared
  // frame is current.
  for (int i = 0; i < 8 && window.needs_paint(); ++i) window.paint();
  window.paint();
  const std::string path = std::string(VARNEL_SOURCE_DIR) + "/tests/app/golden/" + name;
  // Only the exact value "1" switches to rewriting the golden.
  if (const char* update = std::getenv("VARNEL_UPDATE_GOLDEN"); update != nullptr && std::string(update) == "1") {
    const std::vector<uint8_t> png = ui::encode_png(window.frame()).value();
    ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), platform::windows_path_from_native(path),
                                              std::string(png.begin(), png.end())));
    return;
  }
  auto bytes = platform::testing::read_file(platform::native_file_system(), platform::windows_path_from_native(path));
  ASSERT_TRUE(bytes) << path;
  const std::vector<uint8_t> data(bytes->begin(), bytes->end());
  const ui::Picture golden = ui::decode_picture(data).value();
  // Pixels count as differing only when a channel is off by more than the tolerance of 48.
  const int differing = ui::testing::differing_pixels(window.frame(), golden, kChannelTolerance);
  EXPECT_LE(differing, static_cast<int>(kAllowedDifferingShare * golden.width() * golden.height()))
      << name << ": " << differing << " pixels differ";
}

void MainWindowFixture::close() { main_.reset(); }

std::string MainWindowFixture::saved_language() {
  auto value = registry_.read_string(platform::RegistryRoot::kCurrentUser, "Torlane", "Language");
  // Gives "" when no language was saved.
  return value ? *value : std::string();
}

std::string MainWindowFixture::game_file(const std::string& relative) {
  auto text = platform::testing::read_file(platform::native_file_system(), game_ + relative);
  // "<missing>" tells an absent file apart from an empty one.
  return text ? *text : std::string("<missing>");
}

}  // namespace varnel::app::testing
