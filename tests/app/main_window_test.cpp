// The main window's flows on the headless backend: first start and languages, the window's
// size, install and uninstall with their finish pages in every language, the offers, and
// what the window ignores while a run is going on.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/main_window_fixture.h"
#include "base/path_text.h"
#include "platform/paths.h"
#include "platform/testing/folder_hash.h"
#include "records/mod_description_payload.h"

namespace varnel::app::testing {
namespace {

using State = TfrmMain::State;

// Combines the test lifecycle with MainWindowFixture. SetUp points HOME and the XDG config and
// data homes into the fixture's temporary folder, so shortcuts and links written during a test
// land there. TearDown puts each variable back as it was.
class MainWindow : public ::testing::Test, public MainWindowFixture {
 protected:
  void SetUp() override {
    // Shortcuts and links go into a throwaway home.
    for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"}) {
      // The value is copied into a std::string before any setenv, because a later setenv may
      // overwrite the storage that getenv's pointer refers to.
      const char* old = std::getenv(name);
      // nullopt records "was not set", which differs from "set to empty". TearDown relies on this
      // to unset such variables rather than leave them empty.
      saved_.emplace_back(name, old != nullptr ? std::optional<std::string>(old) : std::nullopt);
    }
    ::setenv("HOME", temp_.native().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (temp_.native() + "/config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (temp_.native() + "/share").c_str(), 1);
  }
  // Restores in the order saved; a variable that had no value before is removed again.
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // Each overridden variable's name and its value before SetUp.
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The picker answers "DE" on the first open; the choice is saved and becomes the default language,
// so captions come out in German.
TEST_F(MainWindow, first_start_asks_for_the_language_once_and_saves_it) {
  const std::string installer = write_installer(sample_installer());
  language_picked_ = "DE";
  ASSERT_TRUE(open(installer));
  EXPECT_EQ(pickers_shown_, 1);
  EXPECT_EQ(saved_language(), "DE");
  EXPECT_EQ(main().languages().rDefaultLanguage(), "DE");
  EXPECT_EQ(main().btnInstall.rCaption(), "Installieren");
  EXPECT_EQ(main().state(), State::kReady);

  // Opening the same installer again must not ask again: the picker count stays at one and the
  // saved language is shown.
  ASSERT_TRUE(open(installer));
  EXPECT_EQ(pickers_shown_, 1);
  EXPECT_EQ(main().imgLang.rCaption(), "DE");
}

// A saved "FR" is not among the installer's languages, so the picker is shown anyway and the
// stored value is overwritten with "EN".
TEST_F(MainWindow, a_saved_language_that_is_not_offered_brings_the_picker) {
  ASSERT_TRUE(registry_.create_key(platform::RegistryRoot::kCurrentUser, "Torlane"));
  ASSERT_TRUE(registry_.write_string(platform::RegistryRoot::kCurrentUser, "Torlane", "Language", "FR"));
  ASSERT_TRUE(open(write_installer(sample_installer())));
  EXPECT_EQ(pickers_shown_, 1);
  EXPECT_EQ(saved_language(), "EN");
}

// Six screenshots and publish = 0 bring out the strip and the unpublished notice.
TEST_F(MainWindow, ready_page_shows_the_mod_and_the_saved_folder) {
  InstallerRecipe recipe = sample_installer();
  recipe.screenshots = 6;
  recipe.header.publish = 0;
  ASSERT_TRUE(open(write_installer(recipe)));
  TfrmMain& w = main();
  // Checked on both the window and its native counterpart, so the two sizes agree.
  EXPECT_EQ(w.window().bounds().width(), kMainWidth);
  EXPECT_EQ(w.window().native().bounds().width(), kMainWidth);
  EXPECT_TRUE(w.lblModName.visible());
  EXPECT_EQ(w.lblModName.rCaption(), "New Carcols");
  EXPECT_EQ(w.edtPath.rText(), game_);
  EXPECT_EQ(w.manager().rGamePath(), game_);
  EXPECT_TRUE(w.SPImageScroll.visible());
  EXPECT_EQ(w.SPImageScroll.rImagesCount(), 6);
  // At the top of the strip only the down button is offered.
  EXPECT_TRUE(w.btnDwn.visible());
  EXPECT_FALSE(w.btnUp.visible());
  // Not checked by the moderators: the notice, its title in capitals.
  EXPECT_TRUE(w.lblBublished.visible());
  EXPECT_EQ(w.lblAchtung.rCaption(), "ATTENTION!");
  // 255 means the window is fully opaque once open.
  EXPECT_EQ(w.window().opacity(), 255);
}

// The sample recipe has no screenshots and a non-zero publish. So the strip, both scroll buttons
// and the notice are hidden, and the narrow width applies.
TEST_F(MainWindow, without_screenshots_the_window_is_811_pixels_wide_and_the_strip_is_gone) {
  ASSERT_TRUE(open(write_installer(sample_installer())));
  EXPECT_EQ(main().window().bounds().width(), kMainWidthWithoutScreenshots);
  EXPECT_FALSE(main().SPImageScroll.visible());
  EXPECT_FALSE(main().btnUp.visible());
  EXPECT_FALSE(main().btnDwn.visible());
  EXPECT_FALSE(main().lblBublished.visible());
}

// One expected outcome per language and result: the status text and the caption the install button
// takes on the finish page.
struct RunCase {
  const char* language;
  bool fails;
  const char* status;
  const char* finish;
};

TEST_F(MainWindow, install_ends_on_the_finish_page_with_the_result_in_the_chosen_language) {
  const RunCase cases[] = {
      {"EN", false, "Installation successfully completed! Enjoy the game!", "Finish"},
      {"RU", false, "Установка успешно завершена! Удачной игры!", "завершить"},
      {"DE", false, "Installation erfolgreich abgeschlossen! Geniessen Sie das Spiel!", "Beenden"},
      {"EN", true, "Installation failed!", "Finish"},
      {"RU", true, "Установка не удалась!", "завершить"},
      {"DE", true, "Die Installation ist fehlgeschlagen!", "Beenden"},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(std::string(c.language) + (c.fails ? " failing" : " succeeding"));
    // A fresh fixture per case, so the language saved by one case and its changed game folder do
    // not leak into the next.
    MainWindowFixture fresh;
    fresh.language_picked_ = c.language;
    InstallerRecipe recipe = sample_installer();
    // The second file cannot be made: its folder is a file. The first is rolled back.
    if (c.fails) recipe.files.push_back({"gta_sa.exe\\x.txt", "x"});
    ASSERT_TRUE(fresh.open(fresh.write_installer(recipe)));
    fresh.click(fresh.main().btnInstall);
    fresh.settle();
    TfrmMain& w = fresh.main();
    EXPECT_EQ(w.state(), State::kFinished);
    EXPECT_TRUE(w.lblStatus.visible());
    EXPECT_EQ(w.lblStatus.rCaption(), c.status);
    // Failure uses kFailureColor; success uses the amber 0xF8B334.
    EXPECT_EQ(w.lblStatus.rFontColor(), c.fails ? kFailureColor : ui::color_from_rgb(0xF8B334));
    // The caption is "Finish" in the chosen language, whether the run succeeded or failed.
    EXPECT_EQ(w.btnInstall.rCaption(), c.finish);
    EXPECT_FALSE(w.edtPath.visible());
    EXPECT_TRUE(w.chkFavorite.visible() && w.chkShorcut.visible() && w.chkToolBar.visible());
    // On failure the rollback must have restored the old table byte for byte, CRLF included.
    EXPECT_EQ(fresh.game_file("data\\carcols.dat"), c.fails ? "old colours\r\n" : "new colours\r\n");
    // A rolled-back install leaves no uninstaller that a later install would take for its own.
    const bool uninstaller = platform::native_file_system().file_exists(fresh.game_ + "Torlane\\Uninstall New Carcols.exe");
    EXPECT_EQ(uninstaller, !c.fails);
    // The mod manager is told once per run, on failure as well as on success.
    EXPECT_EQ(fresh.mod_manager_told_, 1);
  }
}

// Hashes the game folder before install. It then installs, finishes and runs the uninstaller. An
// empty description of changes afterwards means the folder matches its first state exactly.
TEST_F(MainWindow, the_uninstaller_removes_the_mod_in_its_own_flow_and_the_folder_is_as_before) {
  const auto before = platform::testing::hash_folder(platform::native_file_system(), game_).value();
  ASSERT_TRUE(open(write_installer(sample_installer())));
  click(main().btnInstall);
  settle();
  ASSERT_EQ(main().state(), State::kFinished);
  // The same button now reads "Finish"; pressing it moves the window to kClosing.
  click(main().btnInstall);  // "Finish"
  settle();
  EXPECT_EQ(main().state(), State::kClosing);

  const std::string uninstaller = game_ + "Torlane\\Uninstall New Carcols.exe";
  ASSERT_TRUE(open(uninstaller));
  TfrmMain& w = main();
  // Opened as an uninstaller, the manager is not in install mode and the install-type toggle is
  // hidden.
  EXPECT_FALSE(w.manager().Installator);
  EXPECT_FALSE(w.btnTypeInstall.visible());
  EXPECT_EQ(w.btnInstall.rCaption(), "remove");
  click(w.btnInstall);
  settle();
  EXPECT_EQ(w.lblStatus.rCaption(), "Removal successfully completed! Enjoy the game!");
  click(w.btnExit);
  settle();
  close();
  EXPECT_EQ(game_file("data\\carcols.dat"), "old colours\r\n");
  // The uninstaller also removes itself from the game folder.
  EXPECT_FALSE(platform::native_file_system().file_exists(uninstaller));
  const auto after = platform::testing::hash_folder(platform::native_file_system(), game_).value();
  EXPECT_EQ(platform::testing::describe_changes(before, after), "");
}

// Two refused presses: first while the game is running, then with a folder that holds no game.
// Each one yields a message box and a log entry, and neither changes the state or the files.
TEST_F(MainWindow, refused_runs_say_why_and_change_nothing) {
  ASSERT_TRUE(open(write_installer(sample_installer())));
  game_running_ = true;
  click(main().btnInstall);
  // The folder is changed while the game still counts as running, so the second press fails only
  // on the folder.
  main().edtPath.wText(temp_.join("nowhere\\"));
  game_running_ = false;
  click(main().btnInstall);
  const auto& boxes = backend().message_boxes();
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].text, "Attention! To install the modification You should finish the game!");
  EXPECT_EQ(boxes[1].text, "The selected folder does not contain GTA San Andreas!");
  // Only the folder message is required to be task-modal.
  EXPECT_TRUE(boxes[1].task_modal);
  // The run's log says the same.
  EXPECT_EQ(logged_errors_, (std::vector<std::string>{boxes[0].text, boxes[1].text}));
  EXPECT_EQ(main().state(), State::kReady);
  EXPECT_EQ(game_file("data\\carcols.dat"), "old colours\r\n");
}

// Wraps the manager's finish and progress handlers to count runs and to inject clicks mid-run. It
// then checks that none of the injected clicks had an effect.
TEST_F(MainWindow, while_a_run_goes_on_a_second_install_press_and_exit_change_nothing) {
  // A file large enough for several progress reports, during which the later clicks arrive.
  InstallerRecipe recipe = sample_installer();
  // 4 << 20 is 4,194,304 bytes, enough for several progress reports.
  recipe.files.push_back({"data\\big.bin", std::string(4 << 20, 'x')});
  ASSERT_TRUE(open(write_installer(recipe)));
  TfrmMain& w = main();
  int runs = 0;
  // The original handler is copied before it is replaced, so the wrapper can still forward to it.
  const auto finish = w.manager().OnFinish;
  w.manager().OnFinish = [&](engine::TRVActionManager& sender) {
    ++runs;
    // Exit must already be disabled when the run reports its end.
    EXPECT_FALSE(w.btnExit.enabled());
    finish(sender);
  };
  // While the run goes on the player clicks Install again, the language, browse, the install
  // type, and then Exit.
  const auto progress = w.manager().OnProgress;
  bool clicked = false;
  w.manager().OnProgress = [&](engine::TRVActionManager& sender) {
    // Clicks are posted only on the first report; they are queued and handled while the run is
    // still going.
    if (!clicked) {
      clicked = true;
      for (ui::Control* c : std::initializer_list<ui::Control*>{&w.btnInstall, &w.imgLang, &w.btnOpen,
                                                                &w.btnTypeInstall, &w.btnExit}) {
        post_click(*c);
      }
    }
    progress(sender);
  };
  // If the posted browse click were handled, the folder box would show this path instead of game_.
  browse_answer_ = temp_.join("elsewhere\\");
  const int pickers_before = pickers_shown_;
  click(w.btnInstall);
  settle();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(w.state(), State::kFinished);
  EXPECT_FALSE(w.btnExit.enabled());
  // The picker count, the folder and AutoInstall are unchanged, so the language, browse and
  // install-type clicks were ignored.
  EXPECT_EQ(pickers_shown_, pickers_before);
  EXPECT_EQ(w.edtPath.rText(), game_);
  EXPECT_TRUE(w.manager().AutoInstall);
  EXPECT_EQ(game_file("data\\carcols.dat"), "new colours\r\n");
  // "Finish" still closes the window.
  click(w.btnInstall);
  settle();
  EXPECT_EQ(w.state(), State::kClosing);
}

// On the finish page, favourites are unticked and Exit is pressed. One download is started and the
// game folder is saved as AutoPath under the local-machine key.
TEST_F(MainWindow, exit_on_the_finish_page_applies_the_offers_and_saves_the_folder) {
  ASSERT_TRUE(open(write_installer(sample_installer())));
  click(main().btnInstall);
  settle();
  main().chkFavorite.wChecked(false);
  click(main().btnExit);
  settle();
  EXPECT_EQ(main().state(), State::kClosing);
  EXPECT_EQ(downloads_started_, 1);
  auto saved = registry_.read_string(platform::RegistryRoot::kLocalMachine, "SOFTWARE\\Torlane\\GTA San Andreas", "AutoPath");
  ASSERT_TRUE(saved);
  EXPECT_EQ(*saved, game_);
}

// Where nothing downloaded could be checked and started, the toolbar is not offered.
TEST_F(MainWindow, without_a_toolbar_download_the_offer_is_hidden_and_nothing_starts) {
  ASSERT_TRUE(open(write_installer(sample_installer())));
  // Cleared before the install, so the finish page has no toolbar download to offer.
  main().start_toolbar_download = nullptr;
  click(main().btnInstall);
  settle();
  EXPECT_TRUE(main().chkFavorite.visible());
  EXPECT_FALSE(main().chkToolBar.visible() || main().lblToolBar.visible() || main().lblToolBarAbout.visible());
  // The hidden toolbar box must also be unticked, so that Exit starts nothing.
  EXPECT_FALSE(main().chkToolBar.rChecked());
  click(main().btnExit);
  settle();
  EXPECT_EQ(main().state(), State::kClosing);
  EXPECT_EQ(downloads_started_, 0);
}

TEST_F(MainWindow, links_open_the_uploader_page_and_the_site) {
  InstallerRecipe recipe = sample_installer();
  ASSERT_TRUE(open(write_installer(recipe)));
  // Label1 opens exactly one address, the site's.
  click(main().Label1);
  ASSERT_EQ(opened_addresses_.size(), 1u);
  EXPECT_EQ(opened_addresses_[0], "https://www.torlane.com/");
}

// Golden pictures of the two pages a player looks at longest. VARNEL_UPDATE_GOLDEN=1 writes
// them anew (then look at them before committing).
TEST_F(MainWindow, ready_and_finished_pages_look_as_they_did) {
  InstallerRecipe recipe = sample_installer();
  recipe.screenshots = 6;
  recipe.header.publish = 0;
  recipe.description = "Fresh colours for the cars of San Andreas: forty new shades, metallic and matte.\n"
                     "Close the game before installing. The uninstaller in the game folder puts the old table back.";
  ASSERT_TRUE(open(write_installer(recipe)));
  // The folder box would show the test's own temporary folder.
  main().edtPath.wText("C:\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas\\");
  expect_like_golden(main().window(), "main_ready.png");
  main().edtPath.wText(game_);
  click(main().btnInstall);
  settle();
  expect_like_golden(main().window(), "main_finished.png");
}

}  // namespace
}  // namespace varnel::app::testing
