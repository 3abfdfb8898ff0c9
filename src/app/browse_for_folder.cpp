/*
 * Builds and runs the folder picker. FolderPicker::make creates the object and build() lays out a
 * Backdrop that paints the fixed look, then the tree, its slider, the path line and three buttons,
 * wiring their events to member methods. The tree and the line keep each other in step through
 * selection_changed and line_changed, and the flags following_tree_ and following_line_ stop each
 * from echoing back into the other. update_ok recomputes OK after each of these changes, run()
 * shows the window modally and returns what accept() stored, and BrowseForFolder does the whole
 * round in one call.
 */
#include "app/browse_for_folder.h"

#include <algorithm>

#include "app/helpers.h"
#include "base/text.h"
#include "controls/caption_text.h"
#include "platform/paths.h"
#include "ui/text.h"
#include "ui/text_layout.h"

namespace varnel::app {

namespace {

constexpr int kWidth = 460;
constexpr int kHeight = 464;
constexpr int kPad = 16;
constexpr int kInner = kWidth - 2 * kPad;
constexpr ui::Rect kTitle = ui::Rect::of_size(kPad + 4, 14, kInner - 8, 32);
constexpr ui::Rect kPanel = ui::Rect::of_size(kPad, 52, kInner, 290);
constexpr int kPanelRadius = 6;
// The tree stops 4 pixels short of the slider: with kPad 16 and kInner 428 the tree's right edge
// is at 428 and the slider starts at 432.
constexpr ui::Rect kTree = ui::Rect::of_size(kPad + 2, 56, kInner - 18, 282);
constexpr ui::Rect kSlider = ui::Rect::of_size(kPad + kInner - 12, 60, 8, 274);
constexpr ui::Rect kPathFrame = ui::Rect::of_size(kPad, 352, kInner, 28);
constexpr int kPathFrameEnd = 8;  // the frame picture's right end, kept whole
constexpr ui::Rect kPathLine = ui::Rect::of_size(kPad + 30, 358, kInner - 40, 16);
constexpr ui::Rect kStatus = ui::Rect::of_size(kPad + 2, 388, kInner - 4, 14);
constexpr int kButtonTop = 418;
constexpr int kButtonWidth = 96;
constexpr int kButtonGap = 10;
constexpr int kButtonTextMargin = 32;
constexpr int kAccentSolid = 240;  // the top accent line is solid this far, then fades
constexpr int kAccentHeight = 3;
constexpr int kAccentFadedAlpha = 38;
// The new-folder names tried are the plain name, then " (2)" up to " (99)".
constexpr int kMaxNumberedFolders = 99;

constexpr ui::Color kBackground = ui::color_from_bgr(0x201A16);   // #161A20
constexpr ui::Color kEdge = ui::color_from_bgr(0x3B312B);         // #2B313B
constexpr ui::Color kPanelFill = ui::color_from_bgr(0x251E1A);    // #1A1E25
constexpr ui::Color kPanelBorder = ui::color_from_bgr(0x3B302A);  // #2A303B
constexpr ui::Color kAmber = ui::color_from_bgr(0x34B3F8);        // #F8B334
constexpr ui::Color kDimInk = ui::color_from_bgr(0x73665E);       // #5E6673
const ui::Font kTitleFont{.family = "Arial", .size = 12, .bold = true, .color = ui::color_from_bgr(0xF7F5F4)};
const ui::Font kStatusFont{.family = "Arial", .size = 11, .color = ui::color_from_bgr(0xA1938B)};

// Passed to set_modal_result and compared with what show_modal returns; closing the window any
// other way is not kAccepted.
enum ModalResult { kAccepted = 1, kCancelled = 2 };

// An empty path stays empty, so typed_folder's drive check still refuses it.
std::string with_final_separator(std::string path) {
  if (!path.empty() && path.back() != '\\') path += '\\';
  return path;
}

}  // namespace

// Counts characters, not bytes: the inner loop steps over UTF-8 continuation bytes (10xxxxxx), so
// a cut never splits a character. A 52-character path comes back whole; a 53-character one gives
// its first 52 and the ellipsis.
std::string status_text_of(std::string_view path) {
  size_t at = 0;
  for (size_t shown = 0; at < path.size(); ++shown) {
    if (shown == kStatusCharacters) return std::string(path.substr(0, at)) + std::string(ui::kEllipsis);
    ++at;
    while (at < path.size() && (static_cast<unsigned char>(path[at]) & 0xC0) == 0x80) ++at;
  }
  return std::string(path);
}

// The picker's own drawing under its controls: the window's ground and edges, the amber
// accent line, the title, the tree's panel, the path line's frame and the status line. A
// press on it drags the window.
class FolderPicker::Backdrop final : public ui::Control {
 public:
  std::string title;
  std::string status;
  ui::Picture path_frame;

  void paint(ui::Canvas& canvas) override {
    const ui::Rect all = client_rect();
    canvas.fill(all, kBackground, ui::Blend::kCopy);
    canvas.frame(all, kEdge);
    for (int x = 0; x < width(); ++x) {
      // The fade runs over the columns past kAccentSolid; max(1, ...) keeps the division defined
      // on a window narrower than that.
      const int fade = std::max(1, width() - kAccentSolid);
      // Alpha falls linearly from 255 toward kAccentFadedAlpha at the right edge: at width 460,
      // column 350 gets 255 - 217*110/220 = 147.
      const int alpha = x < kAccentSolid ? 255 : 255 - (255 - kAccentFadedAlpha) * (x - kAccentSolid) / fade;
      canvas.fill(ui::Rect{x, 0, x + 1, kAccentHeight}, kAmber.with_alpha(static_cast<uint8_t>(alpha)));
    }
    canvas.fill_framed_rounded(kPanel, kPanelFill, kPanelBorder, kPanelRadius);
    draw_frame(canvas, path_frame, kPathFrame, kPathFrameEnd);
    ui::TextEngine* engine = text_engine();
    // Without a text engine the shapes are still drawn, but no title or status text.
    if (!engine) return;
    ui::draw_text(canvas, *engine, kTitleFont, title, kTitle,
                  ui::TextFormat{.layout = ui::VAlign::kCenter, .word_wrap = true, .ellipsis = ui::Ellipsis::kWord});
    ui::draw_text(canvas, *engine, kStatusFont, status, kStatus, ui::TextFormat{.ellipsis = ui::Ellipsis::kEnd});
  }
};

FolderPicker::FolderPicker(ui::Application& application, ui::Window* owner, FolderPickerRequest request,
                           platform::FileSystem& files)
    : application_(application), owner_(owner), request_(std::move(request)), files_(files), tree_(files) {}

FolderPicker::~FolderPicker() = default;

base::Result<std::unique_ptr<FolderPicker>> FolderPicker::make(ui::Application& application, ui::Window* owner,
                                                               FolderPickerRequest request,
                                                               platform::FileSystem& files) {
  std::unique_ptr<FolderPicker> picker(new FolderPicker(application, owner, std::move(request), files));
  if (base::Status built = picker->build(); !built) return built.error();
  return picker;
}

base::Status FolderPicker::build() {
  ui::WindowOptions options{.title = request_.title, .bounds = ui::Rect::of_size(0, 0, kWidth, kHeight)};
  if (owner_) {
    const ui::Rect b = owner_->bounds();
    // Centred on the owner: owner left plus half its width minus half the picker's width, and the
    // same for the top.
    options.bounds = ui::Rect::of_size(b.left + b.width() / 2 - kWidth / 2, b.top + b.height() / 2 - kHeight / 2,
                                       kWidth, kHeight);
  } else {
    options.centered = true;
  }
  base::Result<std::unique_ptr<ui::Window>> made = application_.create_window(options);
  if (!made) return made.error();
  window_ = std::move(*made);
  window_->set_background(kBackground);
  ui::Control& client = window_->client();

  backdrop_ = std::make_unique<Backdrop>();
  backdrop_->set_bounds(client.client_rect());
  backdrop_->title = request_.title;
  backdrop_->path_frame = skin_["path_frame"];
  backdrop_->handlers.pointer_down = [this](ui::Control&, const ui::PointerEvent&) { window_->begin_move(); };
  client.add(*backdrop_);

  tree_.set_bounds(kTree);
  tree_.OnSelect = [this](FolderTree&) { selection_changed(); };
  tree_.OnScroll = [this](FolderTree&) { sync_slider(); };
  client.add(tree_);

  slider_.set_bounds(kSlider);
  slider_.wSliderImage(skin_["slider_track"]);
  slider_.wSliderButton(skin_["slider_thumb"]);
  // Moving the slider scrolls the tree; the tree's OnScroll comes back to sync_slider, which
  // writes the position only when it differs, so the two do not keep setting each other.
  slider_.OnScroll = [this](controls::KestSlider&, int& position) { tree_.set_top_row(position); };
  client.add(slider_);

  path_line_.set_bounds(kPathLine);
  path_line_.OnChange = [this](controls::KestEdit&) { line_changed(); };
  client.add(path_line_);

  const auto place = [&](controls::KestStechButton& button, const std::string& caption, int left,
                         void (FolderPicker::*action)()) {
    dress_button(button, skin_, ButtonKind::kOpen);  // its pictures give it its height
    button.set_bounds(ui::Rect::of_size(left, kButtonTop, kButtonWidth, 0));
    button.wCaption(caption);
    button.handlers.click = [this, action](ui::Control&) { (this->*action)(); };
    client.add(button);
  };
  // Cancel sits at the right edge, OK one gap to its left, and the new-folder button at the left
  // edge.
  const int cancel_left = kPad + kInner - kButtonWidth;
  place(ok_, request_.texts.ok, cancel_left - kButtonGap - kButtonWidth, &FolderPicker::accept);
  place(cancel_, request_.texts.cancel, cancel_left, &FolderPicker::cancel);
  place(make_folder_, request_.texts.make_folder, kPad, &FolderPicker::make_folder);
  make_folder_.wTextMargin(kButtonTextMargin);
  make_folder_.AlignPosition = controls::TAligmentPosition::apRight;  // grows to the right
  make_folder_.wAutoSize(true);
  // make_folder also returns at once under validation, so hiding the button is not the only guard.
  make_folder_.set_visible(!request_.validate);

  client.handlers.key_down = [this](ui::Control&, const ui::KeyEvent& event) {
    if (event.key == ui::key::kReturn) accept();
    if (event.key == ui::key::kEscape) cancel();
    if (event.key == ui::key::kTab) {
      // Tab only swaps between the tree and the line; from any other focus it goes to the tree.
      window_->set_focus(window_->focus() == &tree_ ? static_cast<ui::Control*>(&path_line_) : &tree_);
    }
  };

  // The start folder is selected, and the line and the status show it even when it is
  // missing, so that a manual install's folder can still be made.
  tree_.load_roots();
  // The flag keeps selection_changed from writing the tree's path into the line; the line is set
  // below from the start folder itself, whether or not the tree could select it.
  following_line_ = true;
  tree_.select_path(request_.start_folder);
  following_line_ = false;
  const std::string start = with_final_separator(request_.start_folder);
  path_line_.wText(start);
  backdrop_->status = status_text_of(start);
  update_ok();
  sync_slider();
  window_->set_focus(&tree_);
  // Every skin lookup above runs before this; a missing picture shows up only in this status,
  // which make() returns as a failure.
  return skin_.status();
}

const std::string& FolderPicker::status_text() const { return backdrop_->status; }

std::string FolderPicker::run() {
  result_.clear();
  // Clearing first keeps an earlier run's answer from coming back when this one ends in anything
  // but kAccepted.
  return application_.show_modal(*window_) == kAccepted ? result_ : std::string();
}

void FolderPicker::selection_changed() {
  const std::string path = tree_.selected_path();
  backdrop_->status = status_text_of(path);
  backdrop_->invalidate();
  if (owner_) owner_->set_title(path);
  if (!following_line_) {
    // The flag makes line_changed, should the line report this setting, skip selecting in the tree
    // again.
    following_tree_ = true;
    path_line_.wText(path);
    following_tree_ = false;
  }
  update_ok();
}

void FolderPicker::line_changed() {
  if (!following_tree_) {
    const std::string folder = typed_folder();
    // Only an existing folder is selected, so a half-typed path leaves the tree where it is, while
    // OK is still rechecked.
    if (!folder.empty() && files_.folder_exists(folder)) {
      following_line_ = true;
      tree_.select_path(folder);
      following_line_ = false;
    }
  }
  update_ok();
}

std::string FolderPicker::typed_folder() const {
  std::string text = path_line_.rText();
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  // Only spaces are trimmed: "  c:/games " becomes "c:/games" here, then "c:\games\" below.
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  // A native path of this machine is taken as well.
  if (text.front() == '/') text = platform::windows_path_from_native(text);
  std::replace(text.begin(), text.end(), '/', '\\');
  text = with_final_separator(text);
  // Anything not starting with a drive letter form like "C:\" gives "", e.g. "games" becomes
  // "games\" and is refused.
  if (text.size() < 3 || text[1] != ':' || text[2] != '\\') return {};
  return text;
}

std::string FolderPicker::chosen_folder() const {
  const std::string folder = typed_folder();
  if (folder.empty() || !files_.folder_exists(folder)) return {};
  const std::string selected = tree_.selected_path();
  // When the two differ only in case the tree's spelling is used: line "c:\games\" with
  // "C:\Games\" selected gives "C:\Games\".
  return base::equal_ignoring_case(selected, folder) ? selected : folder;
}

void FolderPicker::update_ok() {
  const std::string folder = chosen_folder();
  // With validation, OK also needs FolderHasFile to find the check file in the folder.
  const bool usable = !folder.empty() && (!request_.validate || FolderHasFile(folder, request_.check_file, files_));
  ok_.set_enabled(usable);
  // A disabled button looks the same as an enabled one but for its caption, dimmed here;
  // the button's font keeps the ink of its kind.
  ok_.wFontColorNormal(usable ? ok_.font().color : kDimInk);
}

void FolderPicker::sync_slider() {
  // Max is the number of rows beyond one page; the slider hides when every row fits.
  slider_.Max = std::max(0, tree_.row_count() - tree_.page_rows());
  slider_.set_visible(slider_.Max > 0);
  if (slider_.Max > 0 && slider_.rPosition() != tree_.top_row()) slider_.wPosition(tree_.top_row());
}

void FolderPicker::accept() {
  // Enter reaches accept() directly, whatever the button shows, so the enabled state is checked
  // here too.
  if (!ok_.enabled()) return;
  result_ = chosen_folder();
  window_->set_modal_result(kAccepted);
}

void FolderPicker::cancel() {
  result_.clear();
  window_->set_modal_result(kCancelled);
}

void FolderPicker::make_folder() {
  if (request_.validate) return;
  std::string target = typed_folder();
  if (target.empty()) return;
  // A typed folder that does not exist yet is made as it stands; an existing one gets a new folder
  // inside it instead.
  if (files_.folder_exists(target)) {
    const std::string inside = target;
    target.clear();
    for (int n = 1; n <= kMaxNumberedFolders && target.empty(); ++n) {
      std::string name = request_.texts.new_folder;
      if (n > 1) name += " (" + std::to_string(n) + ")";
      const std::string candidate = inside + name + "\\";
      // A name is taken when a folder or a file of that name is there; the file check drops the
      // trailing backslash. With "D:\x\New Folder\" taken, "D:\x\New Folder (2)\" is made.
      if (!files_.folder_exists(candidate) && !files_.file_exists(candidate.substr(0, candidate.size() - 1))) {
        target = candidate;
      }
    }
  }
  // Nothing changes when all 99 names are taken or the folders cannot be made.
  if (target.empty() || !files_.create_folders(target)) return;  // the picker stays as it was
  tree_.select_path(target);
}

std::string BrowseForFolder(ui::Application& application, ui::Window* owner, std::string_view title,
                            std::string_view start_folder, std::string_view check_file, bool validate,
                            platform::FileSystem& files) {
  base::Result<std::unique_ptr<FolderPicker>> picker = FolderPicker::make(
      application, owner,
      FolderPickerRequest{.title = std::string(title), .start_folder = std::string(start_folder),
                          .check_file = std::string(check_file), .validate = validate},
      files);
  // A picker that could not be built answers "" just as a cancelled one does.
  if (!picker) return {};
  return (*picker)->run();
}

}  // namespace varnel::app
