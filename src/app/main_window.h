#pragma once
// TfrmMain: the installer's main window, from start-up to close. It owns the installer (the
// action manager and one component per record kind), the installed-mod records, the
// languages and every skinned control of the window, and carries the flow of a run:
//
//   Starting (FormCreate) -> Ready -> Running (btnInstallClick) -> Finished -> Closing
//
// Everything runs on the window thread; the run too, with the progress handler letting
// window events through, so handlers that could start or change a run check the busy flag.
// Nothing here names a window backend.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/install_flow.h"
#include "app/installer.h"
#include "app/main_phrases.h"
#include "app/model_window.h"
#include "app/records_host.h"
#include "app/screenshot_viewer.h"
#include "app/window_views.h"
#include "controls/kest_check_box.h"
#include "controls/kest_edit.h"
#include "controls/kest_image_button.h"
#include "controls/kest_label.h"
#include "controls/kest_label_button.h"
#include "controls/kest_label_color.h"
#include "controls/kest_page_graphic_control.h"
#include "controls/kest_progress_png.h"
#include "controls/kest_slider.h"
#include "controls/kest_stech_button.h"
#include "controls/kx_alpha_show.h"
#include "controls/sp_image_scroll.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/registry.h"
#include "ui/application.h"
#include "ui/color.h"
#include "ui/window.h"

namespace varnel::app {

// The game the window's settings and Start-menu folder are kept under.
inline constexpr std::string_view kGameName = "GTA San Andreas";

// The failure colour of the status text (#FF5151).
inline constexpr ui::Color kFailureColor = ui::color_from_bgr(5329407);

// The window's size: the full window, and without the screenshot column.
inline constexpr int kMainWidth = 1095;
inline constexpr int kMainHeight = 601;
inline constexpr int kMainWidthWithoutScreenshots = 811;

// What the window reaches outside itself; tests put fakes in.
struct MainWindowServices {
  platform::FileSystem* files = &platform::native_file_system();
  platform::Registry* registry = &platform::native_registry();
  GameRunning game_running = platform::process_running;
  // Opens a page of the maker's site in the browser.
  std::function<void(const std::string& address)> open_address;
  // The folder picker: title, start folder, the file a folder must hold ("" for none) and
  // whether OK needs it; the chosen folder with a final "\", or "".
  std::function<std::string(ui::Window& owner, const std::string& title, const std::string& start,
                            const std::string& check_file, bool validate)>
      browse;
  // The language picker, shown modally; it changes the language itself.
  std::function<void(TkxLangManager& languages, ui::Window* owner)> pick_language;
  // Tells the mod manager's main window that the installed mods changed.
  std::function<void()> notify_mod_manager;
  // Receives every error the window shows (its caption and text on one line), for the run's
  // log: a script or a test that started the window reads there why a run failed.
  std::function<void(const std::string& line)> log_error;
  // The drive of the system folder, which an installer's default game folder starts with.
  std::string system_drive = "C:";
};

// The services of a real run: the machine's files, registry, processes, browser, pickers.
MainWindowServices native_main_window_services(ui::Application& application);

class TfrmMain {
 public:
  TfrmMain(ui::Application& application, MainWindowServices services);
  ~TfrmMain();
  TfrmMain(const TfrmMain&) = delete;
  TfrmMain& operator=(const TfrmMain&) = delete;

  // The start-up sequence for the installer file `program` (Windows form). An error means
  // the window cannot go on (its package cannot be read; the game runs): it was told to
  // the user, and the window stays hidden.
  base::Status FormCreate(const std::string& program);
  // Shows the window with its fade-in (Ready).
  void Show();

  // --- what the user does ---
  void btnInstallClick();
  void btnExitClick();
  void btnTypeInstallClick();
  void btnOpenClick();
  void imgLang3Click();
  void btnUpClick();
  void btnDwnClick();
  // The mouse wheel anywhere on the window (notches: positive away from the user).
  void FormMouseWheel(int notches);

  // A screenshot was chosen in the strip (or by a viewer's arrows): opens it in a viewer.
  void SPImageScrollImageClick(const ui::Picture& picture, int index);
  // The two screenshot viewers, A and B.
  TfrmScrinShot& viewer_a() { return *viewer_a_; }
  TfrmScrinShot& viewer_b() { return *viewer_b_; }
  int last_shown_screenshot() const { return last_shown_screenshot_; }
  ui::Point viewer_centre() const { return viewer_centre_; }

  // "Change": the model window, modally.
  void btnRPMClick();
  TfrmRPM& frmRPM() { return *frmRPM_; }
  // Shows the toolbar download window modally when its offer is checked at the end; the
  // finish page offers the toolbar only when this is set.
  std::function<void()> start_toolbar_download;
  // Told when the window has closed (after its fade-out).
  std::function<void()> on_closed;

  enum class State { kStarting, kReady, kRunning, kFinished, kClosing };
  State state() const { return state_; }
  bool finished() const { return finished_; }
  // The mode the last run began in (a rollback turns the manager into an uninstaller).
  bool began_as_installer() const { return began_as_installer_; }

  ui::Window& window() { return *window_; }
  engine::TRVActionManager& manager() { return installer_->manager(); }
  TkxLangManager& languages() { return languages_; }
  installed::ModRecords& records() { return records_->records(); }

  // The controls, by their names in the window's design.
  controls::KestLabelColor lblModName, lblAchtung, lblBublished, lblVersion, Label1;
  controls::KestLabel lblDescription;
  controls::KestSlider KestSlider1;
  controls::KestLabelColor lblUploaderCaption, lblUploaderText;
  controls::KestLabelColor lblAutorNameCaption, lblAutorName, lblEmailCaption, lblEmail, lblWebCaption, lblWeb;
  controls::KestLabelColor lblNameReplaseModel, lblReplaseModelText;
  controls::KestStechButton btnRPM, imgLang, btnOpen, btnExit, btnInstall;
  controls::KestLabelColor lblTypeInstall, lblSave, lblSelectFolder, lblStatus;
  controls::KestLabelButton btnTypeInstall;
  controls::KestCheckBox chkSave, chkToolBar, chkFavorite, chkShorcut;
  controls::KestEdit edtPath;
  controls::KestProgressPng Progress;
  controls::KestLabelColor lblToolBar, lblToolBarAbout, lblFavorite, lblShorcut;
  controls::TSPImageScroll SPImageScroll;
  controls::KestImageButton btnUp, btnDwn;
  PictureView imgBack, imgModFrame, imgAutorFrame, imgRPM, imgReplaseModel, imgPodlojkaEdt, imgFinishFrame;

 private:
  void build_controls();
  base::Status dress_controls(Skin& skin);
  void wire_handlers();
  void make_draggable(ui::Control& control);
  base::Status make_screenshot_viewers(Skin& skin);
  base::Status make_model_window();
  void hide_screenshot_viewers();

  void LoadSettingToRegistry(std::string_view game);
  void edtPathChange();
  void kxLangManagerLangChange();
  void AlignOfferLabels();
  void UpdateModerationNotice();
  void update_strip_arrows();
  void lblUploaderTextClick();
  void Label1Click();
  void lblToolBarAboutClick();
  std::string phrase(MainPhrase number) const { return app::phrase(languages_, number); }
  // A task-modal error box, not shown when another program controls the run.
  void show_error_box(const std::string& text, const std::string& caption = "");

  // The run (Part of the flow after the install button).
  void kxActionManagerProgress(engine::TRVActionManager& sender);
  void kxActionManagerError();
  void kxActionManagerFinish(engine::TRVActionManager& sender);
  void ShowFinishPage();
  void CreateShorcutToProgramms();
  void DeleteUninstallShortcut();
  std::string start_menu_folder();
  void Finished();
  void Close();

  ui::Application& application_;
  MainWindowServices services_;
  std::unique_ptr<ui::Window> window_;
  std::unique_ptr<Installer> installer_;
  std::unique_ptr<RunRecords> records_;
  TkxLangManager languages_;
  MainLanguages language_components_{languages_};
  std::unique_ptr<controls::TkxAlphaShow> fade_;
  // The record fills its catalogue; the model card shows the chosen model's picture.
  std::unique_ptr<TfrmRPM> frmRPM_;
  CaptionedLabels author_labels_, mail_labels_, web_labels_, uploader_labels_;
  std::unique_ptr<WindowViews> views_;

  // The screenshot viewers alternate, so that moving to another screenshot cross-fades.
  std::unique_ptr<TfrmScrinShot> viewer_a_, viewer_b_;
  int last_shown_screenshot_ = -1;
  // The files of the strip's screenshots, in its order: the strip holds them small.
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> screenshot_files_;
  ui::Point viewer_centre_{};  // on the screen: where the next screenshot opens

  State state_ = State::kStarting;
  std::string manual_path_;
  std::string auto_path_;
  bool finished_ = false;
  bool began_as_installer_ = true;
  bool pointer_over_description_ = false;
  bool close_after_run_ = false;
};

}  // namespace varnel::app
