/*
 * Downloads a program into a folder made for the run, shows the progress in a one-control window,
 * starts the file through the signature-checking service, and then hides itself and closes the
 * main window. make builds the window and gauge and routes the downloader's progress, finish and
 * error events to the form's methods. ShowModalOver centres the window, queues FormShow and enters
 * the modal show. An error or a failed start asks Retry or Cancel, and Cancel ends in give_up.
 * Every error sets skip_finish_, which makes the next finish call do nothing but clear it.
 */
#include "app/progress_window.h"

#include <algorithm>

#include "platform/download.h"
#include "ui/canvas.h"
#include "ui/text_layout.h"

namespace varnel::app {

namespace {

constexpr ui::Color kWindowColour = ui::color_from_bgr(15132390);
constexpr ui::Color kGaugeBackground = ui::color_from_bgr(15461355);
constexpr ui::Color kGaugeBar = ui::color_from_bgr(25025);
constexpr ui::Color kSilver = ui::color_from_bgr(0xC0C0C0);

}  // namespace

void ProgressGauge::set_progress(int percent) {
  // Out-of-range values are pinned, so 130 shows 100% and -5 shows 0%.
  Progress = std::clamp(percent, 0, 100);
  invalidate();
}

void ProgressGauge::paint(ui::Canvas& canvas) {
  const ui::Rect area = ui::Rect::of_size(0, 0, width(), height());
  canvas.fill(area, kGaugeBackground);
  // The bar width rounds down: a 181-wide gauge at 50% fills 181 * 50 / 100 = 90 pixels.
  canvas.fill(ui::Rect::of_size(0, 0, width() * Progress / 100, height()), kGaugeBar);
  if (ui::TextEngine* text = text_engine()) {
    ui::draw_text(canvas, *text, font(), std::to_string(Progress) + "%", area,
                  ui::TextFormat{.align = ui::HAlign::kCenter, .layout = ui::VAlign::kCenter});
  }
}

ProgressWindowServices native_progress_window_services(ToolbarSettings settings) {
  ProgressWindowServices services;
  services.settings = std::move(settings);
  services.make_folder = platform::make_download_folder;
  services.start_program = platform::start_signed_program;
  return services;
}

// RVDownloader1 is declared first, so it is built from the parameter's files before services is
// moved into services_.
TfrmProgress::TfrmProgress(ui::Application& application, ProgressWindowServices services)
    : RVDownloader1(application, *services.files), application_(application), services_(std::move(services)) {}

base::Result<std::unique_ptr<TfrmProgress>> TfrmProgress::make(ui::Application& application,
                                                               ProgressWindowServices services) {
  std::unique_ptr<TfrmProgress> form(new TfrmProgress(application, std::move(services)));
  base::Result<std::unique_ptr<ui::Window>> made = application.create_window(
      ui::WindowOptions{.title = "Varnel", .bounds = ui::Rect::of_size(0, 0, kWidth, kHeight), .borderless = true});
  if (!made) return made.error();
  form->window_ = std::move(*made);
  form->window_->set_background(kWindowColour);
  form->Gauge1.set_bounds(ui::Rect::of_size(0, 0, kWidth, kHeight));
  form->Gauge1.set_font(ui::Font{.family = "Tahoma", .size = 11, .color = kSilver});
  form->window_->client().add(form->Gauge1);
  // The handlers capture the heap object's address, which stays the same when the returned pointer
  // is moved.
  TfrmProgress* self = form.get();
  form->RVDownloader1.TrustAnchors = form->services_.trust_anchors;
  form->RVDownloader1.OnProgress = [self](TRVDownloader::Sender, int& percent, uint32_t&, uint32_t&) {
    self->RVDownloader1Progress(percent);
  };
  form->RVDownloader1.OnFinish = [self](TRVDownloader::Sender, std::string&, std::string&) {
    self->RVDownloader1Finish();
  };
  form->RVDownloader1.OnError = [self](TRVDownloader::Sender, int, const std::string&, const std::string&) {
    self->RVDownloader1Error();
  };
  return form;
}

void TfrmProgress::ShowModalOver(ui::Window& main) {
  const ui::Rect over = main.bounds();
  window_->set_bounds(ui::Rect::of_size(over.left + (over.width() - kWidth) / 2,
                                        over.top + (over.height() - kHeight) / 2, kWidth, kHeight));
  // Queued rather than called, so the download starts from the loop that show_modal runs, once the
  // window is showing.
  application_.post([this] { FormShow(); });
  application_.show_modal(*window_);
}

void TfrmProgress::FormShow() {
  // The installer goes into a folder made for this run, never a fixed name in a shared one.
  if (RVDownloader1.FileName.empty()) {
    base::Result<std::string> folder = services_.make_folder();
    if (!folder) {
      RVDownloader1Error();
      return;
    }
    RVDownloader1.FileName = *folder + services_.settings.file_name;
  }
  const ToolbarSettings& settings = services_.settings;
  // The code RU picks the Russian path; any other code picks the other path.
  RVDownloader1.URL = settings.server + (services_.language() == "RU" ? settings.russian_path : settings.other_path);
  RVDownloader1.DownloadFile();
}

void TfrmProgress::RVDownloader1Progress(int percent) { Gauge1.set_progress(percent); }

void TfrmProgress::RVDownloader1Finish() {
  if (!skip_finish_) {
    const base::Status started = services_.start_program(RVDownloader1.FileName, services_.settings.publisher);
    if (started) {
      give_up();
    } else {
      // A file that is not the publisher's is never left behind to be started by hand.
      (void)services_.files->delete_file(RVDownloader1.FileName);
      RVDownloader1Error();
    }
  }
  skip_finish_ = false;
}

void TfrmProgress::RVDownloader1Error() {
  const ui::MessageResult answer = application_.message_box(ui::MessageBoxRequest{
      .caption = services_.phrase(MainPhrase::kError),
      .text = services_.phrase(MainPhrase::kToolbarNeedsInternet),
      .buttons = ui::MessageButtons::kRetryCancel,
      .task_modal = true,
  });
  // Retry needs a file name: when the folder could not be made, both answers give up.
  if (answer == ui::MessageResult::kRetry && !RVDownloader1.FileName.empty()) {
    RVDownloader1.DownloadFile();
  } else {
    give_up();
  }
  skip_finish_ = true;
}

void TfrmProgress::give_up() {
  window_->hide();
  if (services_.close_main) services_.close_main();
}

}  // namespace varnel::app
