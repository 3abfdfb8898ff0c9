// The main window from its creation to the press of the install button: start-up, saved
// settings, the install type, the folder, languages, dragging, the description's wheel and
// the screenshot strip. The run and the finish page are in main_window_run.cpp.
#include "app/main_window.h"

#include "app/helpers.h"
#include "app/main_phrases.h"
#include "app/startup_language.h"
#include <cctype>
#include <future>
#include <vector>

#include "base/path_text.h"
#include "base/text.h"
#include "inifiles/mem_ini_file.h"
#include "records/mod_description_data.h"
#include "records/replase_model.h"
#include "records/scrins_reader.h"
#include "records/xtag_display.h"
#include "ui/picture_codec.h"

namespace varnel::app {

namespace {

// Text of the version label, set once in FormCreate.
constexpr std::string_view kVersionText = "Varnel v3.10 2014";
// Saved install type meaning automatic; an empty saved type also counts as automatic, and any
// other value means manual.
constexpr std::string_view kAutomaticType = "1";
// Passed to the fade's wAlphaSpeed.
constexpr int kAlphaSpeed = 20;
// Amount one arrow click scrolls the screenshot strip: the up arrow scrolls by -25, the down arrow
// by +25.
constexpr int kArrowStep = 25;

}  // namespace

// installer_ reads services_.files and services_.registry after services_ has been moved in, so
// services_ must be declared before installer_ in the class. Each labels pair binds a caption
// label to its value label for the installer's views.
TfrmMain::TfrmMain(ui::Application& application, MainWindowServices services)
    : application_(application),
      services_(std::move(services)),
      installer_(std::make_unique<Installer>(*services_.files, *services_.registry)),
      author_labels_(lblAutorNameCaption, lblAutorName),
      mail_labels_(lblEmailCaption, lblEmail),
      web_labels_(lblWebCaption, lblWeb),
      uploader_labels_(lblUploaderCaption, lblUploaderText) {}

// Order matters: the views are unhooked first, the emptied folder is found while the manager still
// exists, the installer goes, and only then is the folder removed.
TfrmMain::~TfrmMain() {
  // The records' views point into this window: unhook them before the controls go.
  installer_->unhook_views();
  // A finished uninstaller's file goes with the manager; its folder goes when that leaves
  // it empty.
  const std::string emptied = emptied_uninstaller_folder(manager());
  installer_.reset();
  // A failure to remove the folder is ignored.
  if (!emptied.empty()) (void)services_.files->remove_folder(emptied);
}

// Builds the window in numbered steps and returns the first error met; on error the window is
// never shown.
base::Status TfrmMain::FormCreate(const std::string& program) {
  base::Result<std::unique_ptr<ui::Window>> made = application_.create_window(ui::WindowOptions{
      .title = "Varnel", .bounds = ui::Rect::of_size(0, 0, kMainWidth, kMainHeight), .borderless = true, .centered = true});
  if (!made) return made.error();
  window_ = std::move(*made);
  // The largest skin picture decodes on another thread while the window takes shape.
  Skin skin;
  // Decoding of the background starts here so it overlaps build_controls.
  skin.decode_ahead("main_background");
  build_controls();
  fade_ = std::make_unique<controls::TkxAlphaShow>(window_.get());
  fade_->wAlphaSpeed(kAlphaSpeed);
  // wire_handlers sets fade_->close_window and wraps whatever on_close the window holds by then,
  // so fade_ must exist before it runs.
  wire_handlers();
  if (auto viewers = make_screenshot_viewers(skin); !viewers) return viewers;

  // 1, 2: version, the manager's file and game.
  lblVersion.wCaption(std::string(kVersionText));
  // The label shows only the host part of the site address; a click opens the site's front page.
  Label1.wCaption(SiteHost(manager().site_address));
  engine::TRVActionManager& manager = this->manager();
  manager.game_name = std::string(kGameName);

  // 4: the model window; the records show themselves through the window's views.
  if (auto model_window = make_model_window(); !model_window) return model_window;
  // The last value is the horizontal centre of imgRPM: with left 100 and width 40 it is 120.
  views_ = std::make_unique<WindowViews>(
      MainWindowLabels{lblModName, lblDescription, lblNameReplaseModel, lblReplaseModelText, btnRPM, imgReplaseModel,
                       imgRPM.left() + imgRPM.width() / 2},
      frmRPM_->catalogue());
  installer_->hook_views(InstallerViews{.description = views_.get(),
                                       .model = views_.get(),
                                       .catalogue = &frmRPM_->catalogue(),
                                       .author = &author_labels_,
                                       .mail = &mail_labels_,
                                       .web = &web_labels_,
                                       .uploader = &uploader_labels_});
  // Screenshots decode side by side while the package is read and the skin is dressed; the
  // strip takes them in their order before the window shows. The strip shows them small,
  // so they decode at its cell's size; a viewer decodes its screenshot whole when it opens.
  // A record's bytes live only while it is read, so the window keeps its own.
  std::vector<std::future<base::Result<ui::Picture>>> screenshots;
  // The strip's largest image height is used as both sides of the decode box.
  const int cell = SPImageScroll.rMaxImageHeight();
  // This callback runs only while the package loads below and captures the local vector by
  // reference, which is why it is cleared straight after loading.
  installer_->screenshots().OnScrinLoad = [this, &screenshots, cell](const records::ScrinPicture& shot, int&) {
    // Shared, so the decode task and screenshot_files_ hold the same copy; both vectors grow
    // together, so index i of one matches index i of the other.
    auto bytes = std::make_shared<const std::vector<uint8_t>>(shot.bytes.begin(), shot.bytes.end());
    screenshot_files_.push_back(bytes);
    screenshots.push_back(std::async([bytes, cell] { return ui::decode_picture_for_box(*bytes, cell, cell); }));
  };
  // Set up before the callbacks below and before settings are loaded, which go through records().
  records_ = std::make_unique<RunRecords>(manager, *services_.registry);
  // Every manager event is routed to this window's handlers.
  manager.ErrorBox = [this](const std::string& caption, const std::string& text) { show_error_box(text, caption); };
  manager.OnError = [this](engine::TRVAction&) { kxActionManagerError(); };
  manager.OnProgress = [this](engine::TRVActionManager& sender) { kxActionManagerProgress(sender); };
  manager.OnFinish = [this](engine::TRVActionManager& sender) { kxActionManagerFinish(sender); };

  // 5, 6: Russian first; a first start asks for the language before the window shows.
  languages_.ChangeLanguage("RU");
  // This first call runs before the package is read, so the manager's data and Installator are
  // still whatever they held before loading.
  LoadSettingToRegistry(kGameName);

  // 8: the package. One that cannot be read leaves nothing to offer: say why and stop.
  base::Status loaded = installer_->load(program);
  // The callback captured the local vector, which dies with this call.
  installer_->screenshots().OnScrinLoad = nullptr;
  // The skin is dressed and the strip filled before either status is checked, so every future is
  // collected whatever the outcome.
  base::Status dressed = dress_controls(skin);
  // Updates are locked while the pictures go in and unlocked once all are added.
  SPImageScroll.LockUpdate();
  // Screenshots that cannot be read are left out of the strip and of the viewers' files.
  std::vector<std::shared_ptr<const std::vector<uint8_t>>> shown_files;
  // With three screenshots and the second failing, the strip gets two pictures and the files kept
  // are the first and third, so strip index k still matches file k.
  for (size_t i = 0; i < screenshots.size(); ++i) {
    if (base::Result<ui::Picture> picture = screenshots[i].get()) {
      SPImageScroll.AddPicture(std::move(*picture));
      shown_files.push_back(std::move(screenshot_files_[i]));
    }
  }
  screenshot_files_ = std::move(shown_files);
  SPImageScroll.UnlockUpdate();
  // A dressing error is returned without a message box; a load error is shown first.
  if (!dressed) return dressed;
  if (!loaded) {
    show_error_box(loaded.error().message);
    return loaded;
  }
  // Every action reports through the manager's error handler.
  for (engine::TRVAction* action : manager.rPresentationList()) action->OnError = manager.OnError;
  for (engine::TRVAction* action : manager.rInstallList()) action->OnError = manager.OnError;
  // Kept for the texts after a run, since a rollback changes the manager's mode.
  began_as_installer_ = manager.Installator;

  // 7: the game must not run (the package names the game).
  const actions::GtaGameInfo& game = actions::gta_archive_game(manager.game_number);
  // A running game stops start-up with a sharing-violation error after the warning box.
  if (services_.game_running(game.executable)) {
    show_error_box(phrase(MainPhrase::kFinishGameToInstall));
    return base::make_error(base::error::kSharingViolation, "the game is running");
  }

  // 9 to 17.
  LoadSettingToRegistry(kGameName);
  const std::string mod_name = manager.ModData().ReadString(records::kModDescriptionSection, records::kModNameKey, "");
  // An empty mod name leaves the title "Varnel".
  window_->set_title(mod_name.empty() ? std::string("Varnel") : mod_name);
  manager.self_delete = false;
  // An uninstaller has no install type or Remember option to offer.
  if (!manager.Installator) {
    for (ui::Control* c : std::initializer_list<ui::Control*>{&lblTypeInstall, &btnTypeInstall, &lblSave, &chkSave}) {
      c->set_visible(false);
    }
  }
  // Without screenshots the window narrows but keeps its centre: the left edge moves right by half
  // the width lost, so going from 800 to 600 moves it 100 to the right.
  if (SPImageScroll.rImagesCount() == 0) {
    SPImageScroll.set_visible(false);
    // Still centred on the screen, as the full window was.
    const ui::Rect full = window_->bounds();
    window_->set_bounds(ui::Rect::of_size(full.left + (kMainWidth - kMainWidthWithoutScreenshots) / 2, full.top,
                                          kMainWidthWithoutScreenshots, kMainHeight));
  }
  UpdateModerationNotice();
  update_strip_arrows();
  // An empty description needs no scroll bar.
  if (lblDescription.rCaption().empty()) KestSlider1.set_visible(false);
  // Applies the current language's texts to every control.
  kxLangManagerLangChange();
  return {};
}

// The state is set before the window appears.
void TfrmMain::Show() {
  state_ = State::kReady;
  window_->show();
}

void TfrmMain::wire_handlers() {
  // A left press on any of these moves the whole window.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&imgBack, &imgModFrame, &imgAutorFrame, &lblDescription,
                                                            &lblModName, &lblSave, &lblTypeInstall, &imgRPM,
                                                            &lblBublished, &lblAchtung, &lblAutorNameCaption,
                                                            &lblEmailCaption, &lblUploaderCaption, &lblWebCaption}) {
    make_draggable(*c);
  }
  // Binds a click on a control to a member function of this window.
  const auto on_click = [this](ui::Control& control, void (TfrmMain::*handler)()) {
    control.handlers.click = [this, handler](ui::Control&) { (this->*handler)(); };
  };
  on_click(btnInstall, &TfrmMain::btnInstallClick);
  on_click(btnExit, &TfrmMain::btnExitClick);
  on_click(btnTypeInstall, &TfrmMain::btnTypeInstallClick);
  on_click(btnOpen, &TfrmMain::btnOpenClick);
  on_click(imgLang, &TfrmMain::imgLang3Click);
  on_click(btnUp, &TfrmMain::btnUpClick);
  on_click(btnDwn, &TfrmMain::btnDwnClick);
  on_click(lblUploaderText, &TfrmMain::lblUploaderTextClick);
  on_click(Label1, &TfrmMain::Label1Click);
  on_click(lblToolBarAbout, &TfrmMain::lblToolBarAboutClick);
  // The model button does nothing while a run is busy.
  btnRPM.handlers.click = [this](ui::Control&) {
    if (!manager().busy) btnRPMClick();
  };
  // A click on an offer's text toggles its box.
  for (auto [text, box] : {std::pair{&lblToolBar, &chkToolBar}, std::pair{&lblFavorite, &chkFavorite},
                           std::pair{&lblShorcut, &chkShorcut}, std::pair{&lblSave, &chkSave}}) {
    // Each click flips the box's checked state.
    text->handlers.click = [box](ui::Control&) { box->wChecked(!box->rChecked()); };
  }
  edtPath.OnChange = [this](controls::KestEdit&) { edtPathChange(); };
  // Typing still edits the folder, but the caret stays hidden, as a click into the box leaves it.
  edtPath.handlers.click = [this](ui::Control&) { edtPath.HideCaret(); };
  // Moving the slider scrolls the description to the same position.
  KestSlider1.OnScroll = [this](controls::KestSlider&, int& position) { lblDescription.wScrollPos(position); };
  // A new caption resets the slider's range; a range of 0 hides the slider.
  lblDescription.OnCaptionChange = [this](controls::TSPCustomLabel&, int& max, int&) {
    KestSlider1.Max = max;
    KestSlider1.set_visible(max != 0);
  };
  // This flag and the next gate the wheel in FormMouseWheel.
  lblDescription.handlers.pointer_enter = [this](ui::Control&) { pointer_over_description_ = true; };
  lblDescription.handlers.pointer_leave = [this](ui::Control&) { pointer_over_description_ = false; };
  // Integer division: a delta of two notches gives 2, and a delta under one notch gives 0, which
  // FormMouseWheel ignores.
  window_->client().handlers.wheel = [this](ui::Control&, const ui::WheelEvent& event) {
    FormMouseWheel(event.delta / ui::kWheelNotch);
  };
  languages_.OnLangChange = [this](TkxLangManager&, const std::string&) { kxLangManagerLangChange(); };

  // A close asked for during a run waits for the run's end; then the window fades out.
  fade_->close_window = [this](ui::Window& window) {
    // Called once the fade ends: the window hides, the state turns to closing and the owner is
    // told.
    window.hide();
    state_ = State::kClosing;
    if (on_closed) on_closed();
  };
  // The handler the window held before wiring is kept and called after the busy check.
  auto fade_close = window_->on_close;
  // While a run is busy the close is only remembered and the window stays.
  window_->on_close = [this, fade_close](ui::Window& window) {
    if (manager().busy) {
      close_after_run_ = true;
      return;
    }
    state_ = State::kClosing;
    fade_close(window);
  };
}

void TfrmMain::make_draggable(ui::Control& control) {
  control.handlers.pointer_down = [](ui::Control& c, const ui::PointerEvent& event) {
    // Only the left button moves the window, and only for a control that has one.
    if (event.button == ui::MouseButton::kLeft && c.window() != nullptr) c.window()->begin_move();
  };
}

// Loads the saved settings, derives both folders, picks the install type and its folder, lets the
// start language be chosen, then hands the folder to the manager as the game path.
void TfrmMain::LoadSettingToRegistry(std::string_view game) {
  engine::TRVActionManager& manager = this->manager();
  const installed::SavedSettings saved = records().LoadSettingToRegistry(game);
  manual_path_ = saved.manual_path;
  auto_path_ = saved.auto_path;
  const std::string default_path =
      manager.ModData().ReadString(records::kModDescriptionSection, records::kDefaultPathKey, "");
  // The package's default folder is used only when no automatic folder was saved; an installer
  // puts the system drive in front, so "C:" and "\Games\Mod" give "C:\Games\Mod\".
  if (auto_path_.empty() && !default_path.empty()) {
    auto_path_ = base::with_trailing_backslash(manager.Installator ? services_.system_drive + default_path : default_path);
  }
  std::string folder;
  // Three cases: an installer with an empty or automatic saved type, an installer with any other
  // type, and an uninstaller, which is always automatic.
  if (manager.Installator && (saved.install_type.empty() || saved.install_type == kAutomaticType)) {
    manager.AutoInstall = true;
    btnTypeInstall.wItemIndex(0);
    folder = auto_path_;
  } else if (manager.Installator) {
    manager.AutoInstall = false;
    btnTypeInstall.wItemIndex(1);
    // The saved manual folder is passed through ManualFolder before it is shown.
    manual_path_ = ManualFolder(manual_path_, *services_.files);
    folder = manual_path_;
  } else {
    manager.AutoInstall = true;
    btnTypeInstall.wItemIndex(0);
    folder = auto_path_;
  }
  lblSelectFolder.wCaption(phrase(manager.AutoInstall ? MainPhrase::kSelectFolder : MainPhrase::kSelectManualFolder));
  edtPath.wText(folder);

  // The callback opens the picker owned by the main window or by none, as ChooseStartLanguage
  // asks.
  ChooseStartLanguage(
      languages_, saved.language,
      [this](PickerOwner owner) {
        if (services_.pick_language) services_.pick_language(languages_, owner == PickerOwner::kMainWindow ? window_.get() : nullptr);
      },
      records());
  manager.wGamePath(edtPath.rText());
}

void TfrmMain::edtPathChange() { manager().wGamePath(edtPath.rText()); }

// Flips between automatic and manual, swapping caption, item and folder; ignored while busy or
// after the run has finished.
void TfrmMain::btnTypeInstallClick() {
  engine::TRVActionManager& manager = this->manager();
  if (manager.busy || finished_) return;
  if (manager.AutoInstall) {
    lblSelectFolder.wCaption(phrase(MainPhrase::kSelectManualFolder));
    btnTypeInstall.wItemIndex(1);
    manager.AutoInstall = false;
    edtPath.wText(manual_path_);
  } else {
    lblSelectFolder.wCaption(phrase(MainPhrase::kSelectFolder));
    btnTypeInstall.wItemIndex(0);
    manager.AutoInstall = true;
    edtPath.wText(auto_path_);
  }
  manager.wGamePath(edtPath.rText());
  // Switching type checks Remember and shows it with its label.
  chkSave.wChecked(true);
  chkSave.set_visible(true);
  lblSave.set_visible(true);
}

void TfrmMain::btnOpenClick() {
  engine::TRVActionManager& manager = this->manager();
  // Does nothing while busy or when no browse service was given.
  if (manager.busy || !services_.browse) return;
  const bool automatic = manager.AutoInstall;
  // An automatic pick passes the game's executable name; a manual one passes an empty name.
  const std::string chosen =
      services_.browse(*window_, phrase(automatic ? MainPhrase::kSelectFolder : MainPhrase::kSelectManualFolder),
                       automatic ? auto_path_ : manual_path_,
                       automatic ? std::string(actions::gta_archive_game(manager.game_number).executable) : std::string(),
                       automatic);
  // An empty answer keeps the folder text, yet the game path is set again either way.
  if (!chosen.empty()) edtPath.wText(chosen);
  manager.wGamePath(edtPath.rText());
}

// The current language is saved after the picker closes, whether or not it changed.
void TfrmMain::imgLang3Click() {
  if (manager().busy || !services_.pick_language) return;
  services_.pick_language(languages_, window_.get());
  SaveCurrentLanguage(languages_, records());
}

void TfrmMain::btnUpClick() {
  SPImageScroll.Scroll(-kArrowStep);
  update_strip_arrows();
}

void TfrmMain::btnDwnClick() {
  SPImageScroll.Scroll(kArrowStep);
  update_strip_arrows();
}

// Each arrow shows only while the strip is visible and its own test on the strip holds.
void TfrmMain::update_strip_arrows() {
  const bool shown = SPImageScroll.visible();
  btnUp.set_visible(shown && SPImageScroll.FindNext());
  btnDwn.set_visible(shown && SPImageScroll.FindFirst());
}

// One step per wheel event whatever its size: a wheel towards the user (negative) moves the slider
// +1, away from the user moves it -1.
void TfrmMain::FormMouseWheel(int notches) {
  if (!pointer_over_description_ || notches == 0) return;
  KestSlider1.wPosition(KestSlider1.rPosition() + (notches < 0 ? 1 : -1));
}

// Opens the uploader's page under the lower-cased language code: with "RU" and a name the path is
// "ru/user/" followed by the encoded name and "/".
void TfrmMain::lblUploaderTextClick() {
  const std::string name = lblUploaderText.rCaption();
  if (name.empty() || !services_.open_address) return;
  std::string language = languages_.rDefaultLanguage();
  for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  services_.open_address(SitePage(manager().site_address, language + "/user/" + UrlEncode(name) + "/"));
}

void TfrmMain::Label1Click() {
  if (services_.open_address) services_.open_address(SitePage(manager().site_address, ""));
}

// RU is matched ignoring case; every other language gets the English page.
void TfrmMain::lblToolBarAboutClick() {
  if (!services_.open_address) return;
  const bool russian = base::equal_ignoring_case(languages_.rDefaultLanguage(), "RU");
  services_.open_address(SitePage(manager().site_address, russian ? "ru/toolbar.html" : "en/toolbar.html"));
}

// Reapplies every text of the current language; runs on each language change and at the end of
// FormCreate.
void TfrmMain::kxLangManagerLangChange() {
  engine::TRVActionManager& manager = this->manager();
  lblToolBar.wCaption(phrase(MainPhrase::kToolbarOffer));
  lblToolBarAbout.wCaption(phrase(MainPhrase::kToolbarMoreInfo));
  lblFavorite.wCaption(phrase(MainPhrase::kFavoriteOffer));
  lblShorcut.wCaption(phrase(MainPhrase::kShortcutOffer));
  lblSelectFolder.wCaption(phrase(manager.AutoInstall ? MainPhrase::kSelectFolder : MainPhrase::kSelectManualFolder));
  // The mode the run began in: a rollback turns the manager into an uninstaller.
  const bool installer = began_as_installer_;
  // After a rollback the status shows the failure text in the failure colour, also under the
  // pointer.
  if (manager.rollback_started) {
    lblStatus.wFontColor(kFailureColor);
    lblStatus.FontColorMouse = kFailureColor;
    lblStatus.wCaption(phrase(installer ? MainPhrase::kInstallFailed : MainPhrase::kRemovalFailed));
  } else {
    lblStatus.wCaption(phrase(installer ? MainPhrase::kInstallSucceeded : MainPhrase::kRemovalSucceeded));
  }
  // A finished run shows Finish; otherwise Install or Remove follows the mode the run began in.
  btnInstall.wCaption(phrase(finished_ ? MainPhrase::kFinish : installer ? MainPhrase::kInstall : MainPhrase::kRemove));
  btnExit.wCaption(phrase(MainPhrase::kExit));
  btnOpen.wCaption(phrase(MainPhrase::kBrowse));
  lblSave.wCaption(phrase(MainPhrase::kRemember));
  lblTypeInstall.wCaption(phrase(MainPhrase::kInstallType));
  imgLang.wCaption(languages_.rDefaultLanguage());
  // The manager is told the current language code as well.
  manager.wCurrentLanguage(languages_.rDefaultLanguage());
  installer_->refresh_author_rows();
  imgBack.send_to_back();
  // Labels are realigned after their captions change, since their widths change with them.
  AlignOfferLabels();
  // Index 0 is automatic and index 1 manual, matching the item index set next.
  btnTypeInstall.wCaptionList({phrase(MainPhrase::kAutomatic), phrase(MainPhrase::kManual)});
  btnTypeInstall.wItemIndex(manager.AutoInstall ? 0 : 1);
  imgLang.set_hint(phrase(MainPhrase::kLanguageHint));
  UpdateModerationNotice();
}

void TfrmMain::AlignOfferLabels() {
  // Offer texts start 6 pixels past the box's right edge: a box with left 10 and width 16 puts
  // them at 32; the more-info link sits 6 pixels past the toolbar text.
  const int x = chkToolBar.left() + chkToolBar.width() + 6;
  for (controls::KestLabelColor* l : {&lblToolBar, &lblFavorite, &lblShorcut}) l->set_left(x);
  lblToolBarAbout.set_left(lblToolBar.left() + lblToolBar.width() + 6);
}

void TfrmMain::UpdateModerationNotice() {
  // A published mod hides the warning and its title.
  if (manager().published) {
    lblBublished.set_visible(false);
    lblAchtung.set_visible(false);
    return;
  }
  lblBublished.wCaption(phrase(MainPhrase::kModerationWarning));
  // The title is shown upper-cased.
  lblAchtung.wCaption(base::upper_utf8(phrase(MainPhrase::kAttention)));
  lblBublished.set_visible(true);
  lblAchtung.set_visible(true);
}

void TfrmMain::show_error_box(const std::string& text, const std::string& caption) {
  // The error is logged as "caption: text", or as the text alone without a caption; a silent
  // manager skips only the box, not the log.
  if (services_.log_error) services_.log_error(caption.empty() ? text : caption + ": " + text);
  if (manager().silent) return;
  application_.message_box(ui::MessageBoxRequest{
      .caption = caption, .text = text, .icon = ui::MessageIcon::kError, .task_modal = true});
}

}  // namespace varnel::app
