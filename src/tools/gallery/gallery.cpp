/*
 * Builds a window that shows the installer's controls in their states, dressed in the sample skin,
 * plus a band driven by the sample mod's own records. Gallery::make lays the sheet out from top to
 * bottom and then calls add_sample_band. That method packs the sample manifest's screenshot and
 * model records into an in-memory package, writes it to a temporary file and lets a
 * TRVActionManager read it into the model catalogue and the screenshot strip. Every control is
 * created through add<T> and owned by the Gallery. Skin and sample errors are collected while
 * building and returned from make only after the whole layout exists.
 */
#include "tools/gallery/gallery.h"

#include <filesystem>
#include <random>
#include <string>

#include "app/browse_for_folder.h"
#include "app/skin.h"
#include "app/window_views.h"
#include "assets_embed/skin_assets.h"
#include "controls/kest_check_box.h"
#include "controls/kest_edit.h"
#include "controls/kest_image_button.h"
#include "controls/kest_label.h"
#include "controls/kest_label_button.h"
#include "controls/kest_label_color.h"
#include "controls/kest_progress_bar.h"
#include "controls/kest_progress_png.h"
#include "controls/kest_slider.h"
#include "controls/kest_stech_button.h"
#include "controls/sp_custom_label.h"
#include "engine/action_manager.h"
#include "engine/package_format.h"
#include "platform/paths.h"
#include "records/replase_model.h"
#include "records/scrins_reader.h"
#include "tools/pack/manifest.h"
#include "tools/pack/record_kinds.h"
#include "ui/application.h"
#include "ui/canvas.h"
#include "ui/picture_codec.h"

namespace varnel::tools::gallery {

using app::ButtonKind;
using app::Skin;
using controls::KestStechButton;
using ui::Color;
using ui::Picture;
using ui::Rect;

namespace {

// The skin's main background fills the window above this row; the dark sheet with the control rows
// covers everything from here to the bottom.
constexpr int kSheetTop = 601;
constexpr Color kSheet = ui::color_from_bgr(0x251E1A);  // #1A1E25
constexpr Color kCaptionGrey = ui::color_from_bgr(0xA1938B);
constexpr Color kSilver = ui::color_from_bgr(0xC0C0C0);
constexpr Color kAmber = ui::color_from_bgr(3453944);
constexpr const char* kSampleFolder = "Z:\\home\\player\\Games\\GTA San Andreas\\";

const char* const kDescription =
    "Every control of the installer in its states, dressed in the sample skin. The buttons show their normal look, "
    "the look under the pointer and the disabled state; the picture buttons their four frames; the check boxes "
    "unchecked and checked, plain and under the pointer. The progress bars stand at 0, 35 and 100. This text "
    "scrolls with the slider beside it, line by line, as the mod description of the main window does.";

// A picture in its own size, or a plain colour when it has none; a frame picture (with a
// right end of `frame_end` columns) is drawn to the view's width.
class PictureView final : public ui::Control {
 public:
  Picture picture;
  Color color = ui::kTransparent;
  int frame_end = -1;
  // The colour is filled first, so a transparent picture shows it underneath; a non-negative
  // frame_end switches to drawing the picture stretched as a frame.
  void paint(ui::Canvas& canvas) override {
    canvas.fill(client_rect(), color);
    if (frame_end >= 0) {
      app::draw_frame(canvas, picture, client_rect(), frame_end);
    } else {
      canvas.draw(picture, ui::Point{0, 0});
    }
  }
};

// The strip with its frame `first` moved to the front, so that a control showing its first
// frame shows that one: how the gallery shows hover and pressed looks side by side.
Picture frame_first(const Picture& strip, int first, int frames, bool across) {
  // Each frame is width / frames wide (across) or height / frames high, and the frames are rotated
  // rather than cut: with first 2 of 4 the order becomes 2, 3, 0, 1. kCopy copies pixels and alpha
  // unchanged into the new picture.
  Picture out = ui::make_picture(strip.width(), strip.height()).value();
  ui::Canvas canvas(out);
  const int fw = across ? strip.width() / frames : strip.width();
  const int fh = across ? strip.height() : strip.height() / frames;
  for (int i = 0; i < frames; ++i) {
    const int from = (first + i) % frames;
    const Rect source = across ? Rect::of_size(from * fw, 0, fw, fh) : Rect::of_size(0, from * fh, fw, fh);
    const Rect target = across ? Rect::of_size(i * fw, 0, fw, fh) : Rect::of_size(0, i * fh, fw, fh);
    canvas.draw(strip, source, target, ui::DrawStyle{.blend = ui::Blend::kCopy});
  }
  return out;
}

ui::Font arial(int size, bool bold, Color color) {
  return ui::Font{.family = "Arial", .size = size, .bold = bold, .color = color};
}

// --- the sample band ---

constexpr int kBandTop = 300;
// The cell size the band's catalogue shows every model picture at.
constexpr int kModelCellWidth = 96;
constexpr int kModelCellHeight = 72;
constexpr Color kRail = ui::color_from_bgr(0x211B17);        // #171B21
constexpr Color kRailBorder = ui::color_from_bgr(0x362C26);  // #262C36
constexpr Color kTabFill = ui::color_from_bgr(0x332823);     // #232833
constexpr Color kTabBorder = ui::color_from_bgr(0x4E4139);   // #39414E
constexpr Color kTabHoverFill = ui::color_from_bgr(0x3A302A);
constexpr Color kRed = ui::color_from_bgr(5329407);          // #FF5151
constexpr Color kKey{255, 0, 255, 255};
constexpr int kFadeSpeed = 20;
// The presentation records the band shows, as the installer reads them.
constexpr std::string_view kScreenshotRecord = "V2";
constexpr std::string_view kModelRecord = "V6";
constexpr std::string_view kLanguage = "en";
// Stands in for the installer's program part in front of the sample's package.
constexpr uint32_t kProgramPartSize = 16;

// Ini-style lines for the catalogue: a "[en]" section matching kLanguage, with the entries 0 and
// 1, where entry 0 holds a <model> placeholder.
const std::vector<std::string> kCatalogueLangs = {"[en]", "0=Model is replaced by <model>", "1=Replaced"};

// kCopy keeps the colour's own alpha, so the label overlay filled with alpha 150 stays
// see-through.
Picture filled(int width, int height, Color color) {
  Picture picture = ui::make_picture(width, height).value();
  ui::Canvas(picture).fill(Rect{0, 0, width, height}, color, ui::Blend::kCopy);
  return picture;
}

// A tab skin: a flat tab with a border and cut top corners in the key colour.
Picture tab_skin(int width, int height, Color fill, Color border) {
  // Rect takes left, top, right, bottom: the inner fill leaves a 1-pixel border on the top, left
  // and right and none at the bottom. The key colour then clears three pixels at each top corner,
  // two on the first row and one on the second.
  Picture picture = filled(width, height, border);
  ui::Canvas canvas(picture);
  canvas.fill(Rect{1, 1, width - 1, height}, fill, ui::Blend::kCopy);
  for (const int x : {0, 1, width - 2, width - 1}) canvas.fill(Rect{x, 0, x + 1, 1}, kKey, ui::Blend::kCopy);
  canvas.fill(Rect{0, 1, 1, 2}, kKey, ui::Blend::kCopy);
  canvas.fill(Rect{width - 1, 1, width, 2}, kKey, ui::Blend::kCopy);
  return picture;
}

// The sample's screenshot and model records, packed from its manifest behind a stand-in
// program part, as an installer carries them.
base::Result<std::vector<uint8_t>> sample_package() {
  // Package layout: 16 zero bytes, a record count, each record's header and packed payload, a zero
  // count, then the trailer carrying the program part size.
  platform::FileSystem& files = platform::native_file_system();
  base::Result<pack::Manifest> manifest =
      pack::load_manifest(platform::windows_path_from_native(sample_mod_folder() + "/manifest.toml"), files);
  if (!manifest) return manifest.error();
  base::MemorySink out;
  if (auto s = out.write_all(std::vector<uint8_t>(kProgramPartSize, 0)); !s) return s.error();
  std::vector<const pack::ManifestRecord*> shown;
  // Only the screenshot and model records are taken, in manifest order; the other presentation
  // records are left out.
  for (const pack::ManifestRecord& record : manifest->presentation) {
    if (record.id == kScreenshotRecord || record.id == kModelRecord) shown.push_back(&record);
  }
  if (auto s = engine::write_count(out, static_cast<uint32_t>(shown.size())); !s) return s.error();
  for (const pack::ManifestRecord* record : shown) {
    const engine::RecordKind* kind = pack::record_kinds().find(record->id, record->variant);
    // A record with no packer stops the whole package with an error instead of leaving that record
    // out.
    if (kind == nullptr || kind->pack == nullptr) {
      return base::make_error(base::error::kInvalidParameter, "no record kind writes \"" + record->id + "\"");
    }
    base::Result<engine::RecordHeader> header = engine::parse_record_identifier(record->id);
    if (!header) return header.error();
    if (auto s = engine::write_record_header(out, *header); !s) return s.error();
    if (auto s = kind->pack(*record->table, out); !s) return s.error();
  }
  if (auto s = engine::write_count(out, 0); !s) return s.error();
  if (auto s = engine::write_trailer(out, kProgramPartSize); !s) return s.error();
  return out.take();
}

// Reads the sample package with the records' own readers into the catalogue and the strip.
// The manager reads packages from files, so the package passes through a temporary one.
base::Status load_sample(controls::KestPageGraphicControl& catalogue, controls::TSPImageScroll& strip) {
  // Any failure to build, write or read the package becomes the returned status; the catalogue and
  // strip keep whatever was loaded before the failure.
  base::Result<std::vector<uint8_t>> package = sample_package();
  if (!package) return package.error();
  const std::filesystem::path native =
      std::filesystem::temp_directory_path() / ("varnel-gallery-" + std::to_string(std::random_device{}()) + ".exe");
  const std::string path = platform::windows_path_from_native(native.string());
  base::Status status;
  {
    platform::FileSystem& files = platform::native_file_system();
    auto file = files.open(path, platform::Access::kReadWrite, platform::share::kNone,
                           platform::Disposition::kCreateAlways);
    if (!file) return file.error();
    status = (*file)->write_all(*package);
  }
  if (status) {
    // The manager and both readers live only inside this block, so they are gone before the
    // temporary file is removed.
    engine::TRVActionManager manager;
    records::TRVScrinsReader screens;
    records::TRVReplaseModel models;
    app::CatalogueAdapter adapter(catalogue, kModelCellWidth, kModelCellHeight);
    screens.wActionManager(&manager);
    models.wActionManager(&manager);
    models.wPageGraphicControl(&adapter);
    // Screenshots that fail to decode are skipped silently; the strip gets only the pictures that
    // decode.
    screens.OnScrinLoad = [&strip](const records::ScrinPicture& shot, int&) {
      if (base::Result<Picture> picture = ui::decode_picture(shot.bytes)) strip.AddPicture(std::move(*picture));
    };
    // The language has to be set before LoadData, because the catalogue's texts are looked up by
    // it.
    manager.wCurrentLanguage(kLanguage);
    manager.wFileName(path);
    manager.LoadData();
    status = manager.LoadError();
  }
  // Removal errors are ignored, so a leftover temporary file never changes the returned status.
  std::error_code ignored;
  std::filesystem::remove(native, ignored);
  return status;
}

}  // namespace

// The folder is fixed when the program is built, through VARNEL_SAMPLE_MOD_DIR.
std::string sample_mod_folder() { return VARNEL_SAMPLE_MOD_DIR; }

Gallery::~Gallery() = default;

// The parent gets only a reference; the Gallery owns the control through a unique_ptr, so the
// reference stays valid as controls_ grows, and lambdas below capture controls by reference on
// that basis.
template <typename T>
T& Gallery::add(ui::Control& parent) {
  auto control = std::make_unique<T>();
  T& made = *control;
  parent.add(made);
  controls_.push_back(std::move(control));
  return made;
}

// A 10 by 14 grey caption placed at its top-left corner; the colour is given both in the font and
// through wFontColor.
void Gallery::add_caption(ui::Control& parent, int x, int y, const char* text, Color color) {
  auto& label = add<controls::KestLabelColor>(parent);
  label.set_font(arial(11, false, color));
  label.wFontColor(color);
  label.wTransparent(true);
  label.set_bounds(Rect::of_size(x, y, 10, 14));
  label.wCaption(text);
}

// All controls are added before any error is checked. A skin error is reported first, then the
// sample band's status, and on either one the built Gallery is discarded.
base::Result<std::unique_ptr<Gallery>> Gallery::make(ui::Window& window) {
  std::unique_ptr<Gallery> g(new Gallery());
  Skin skin;
  ui::Control& root = window.client();

  auto& back = g->add<PictureView>(root);
  back.picture = skin["main_background"];
  back.set_bounds(Rect::of_size(0, 0, 1095, kSheetTop));
  auto& sheet = g->add<PictureView>(root);
  sheet.color = kSheet;
  sheet.set_bounds(Rect::of_size(0, kSheetTop, kGalleryWidth, kGalleryHeight - kSheetTop));

  const auto caption = [&](int x, int y, const char* text) { g->add_caption(sheet, x, y, text, kCaptionGrey); };

  // Stretched buttons: normal, under the pointer, disabled.
  caption(16, 8, "Buttons: normal, under the pointer, disabled. The folder box, with the focus and a selection.");
  struct ButtonRow {
    ButtonKind kind;
    const char* caption;
    int x, y, width, height;
  };
  // Each row is one button kind with its caption, its left and top, and the size of a single
  // button.
  const ButtonRow rows[] = {{ButtonKind::kInstall, "Install", 16, 26, 176, 48},
                            {ButtonKind::kExit, "Exit", 580, 32, 112, 36},
                            {ButtonKind::kOpen, "Browse", 16, 82, 99, 28},
                            {ButtonKind::kLang, "RU", 340, 84, 44, 24}};
  for (const ButtonRow& row : rows) {
    for (int state = 0; state < 3; ++state) {
      auto& button = g->add<KestStechButton>(sheet);
      app::dress_button(button, skin, row.kind, state == 1);
      // The three states sit side by side, 12 pixels apart: Install at x 16, 204 and 392. State 1
      // is dressed with the hover look, and state 2 is disabled.
      button.set_bounds(Rect::of_size(row.x + state * (row.width + 12), row.y, row.width, row.height));
      button.wCaption(row.caption);
      button.set_enabled(state != 2);
    }
  }

  // The folder box: its frame picture with the edit box over it.
  constexpr Rect kFolderFrame = Rect::of_size(512, 82, 567, 28);
  auto& folder_frame = g->add<PictureView>(sheet);
  folder_frame.picture = skin["path_frame"];
  folder_frame.frame_end = 8;
  folder_frame.set_bounds(kFolderFrame);
  auto& folder = g->add<controls::KestEdit>(sheet);
  // The edit box is inset into the frame: 28 pixels from the left, 10 from the right, from 6 to 22
  // below the frame's top.
  folder.set_bounds(Rect{kFolderFrame.left + 28, kFolderFrame.top + 6, kFolderFrame.right - 10, kFolderFrame.top + 22});
  folder.wText(kSampleFolder);
  // The text ends in a backslash. Searching back from the character before it finds the separator
  // ahead of the last folder name, so the selection covers that name.
  folder.select(folder.rText().size() - 1, folder.rText().rfind('\\', folder.rText().size() - 2) + 1);
  window.set_focus(&folder);

  // Picture buttons, check boxes and the install-type button.
  caption(16, 122, "Picture buttons: normal, under the pointer, pressed, disabled. Check boxes. Install type.");
  const char* strips[] = {"arrow_up", "arrow_down", "close"};
  for (int s = 0; s < 3; ++s) {
    for (int frame = 0; frame < 4; ++frame) {
      auto& button = g->add<controls::KestImageButton>(sheet);
      button.SkinEnable = true;
      // Frames 0 to 2 show the strip with that frame rotated to the front; frame 3 keeps the strip
      // as it is and is disabled.
      button.wSkinImage(frame == 3 ? skin[strips[s]] : frame_first(skin[strips[s]], frame, 4, true));
      button.set_bounds(Rect::of_size(16 + s * 170 + frame * 40, 140, 34, 32));
      button.set_enabled(frame != 3);
    }
  }
  for (int frame = 0; frame < 4; ++frame) {
    auto& box = g->add<controls::KestCheckBox>(sheet);
    // frame & 2 gives 0, 0, 2, 2, and the checked flag alternates. The four boxes are unchecked
    // and checked with frame 0 first, then unchecked and checked with frame 2 first.
    box.wSkin(frame_first(skin["check_box"], frame & 2, 4, false));
    box.wChecked(frame % 2 == 1);
    box.set_bounds(Rect::of_size(540 + frame * 22, 150, 12, 12));
  }
  for (int look = 0; look < 2; ++look) {
    auto& type = g->add<controls::KestLabelButton>(sheet);
    // The second button uses the hover skins and ink as its normal look, so both looks are on
    // screen without a pointer.
    const std::string normal = look == 1 ? "_hover" : "";
    type.wLeftSkinButton(skin["type_left" + normal]);
    type.wRightSkinButton(skin["type_right" + normal]);
    type.wLeftSkinButtonMouse(skin["type_left_hover"]);
    type.wRightSkinButtonMouse(skin["type_right_hover"]);
    const Color ink = look == 1 ? ui::color_from_bgr(0x7AD2FF) : kAmber;
    type.set_font(arial(11, true, ink));
    type.wFontColorNormal(ink);
    type.wFontColorMouse(ui::color_from_bgr(0x7AD2FF));
    type.wTextMargin(4);
    type.AlignPosition = controls::TAligmentPosition::apRight;  // grows to the right
    type.set_bounds(Rect::of_size(650 + look * 150, 149, 10, 14));
    type.wCaptionList({"automatic", "manual"});
  }
  for (int f = 0; f < 3; ++f) {
    auto& flag = g->add<PictureView>(sheet);
    flag.picture = skin[std::string("flag_") + (f == 0 ? "ru" : f == 1 ? "en" : "de")];
    flag.set_bounds(Rect::of_size(960 + f * 40, 144, 28, 24));
  }

  // Progress bars, slider and the scrolling label.
  caption(16, 180, "Progress at 0, 35 and 100; the older bar, stretched and moving; slider; scrolling label.");
  // Each bar is dressed and marked loaded before its position is set to 0, 35 or 100.
  for (int i = 0; i < 3; ++i) {
    auto& bar = g->add<controls::KestProgressPng>(sheet);
    app::dress_progress(bar, skin);
    bar.set_bounds(Rect::of_size(16, 198 + i * 32, 241, 28));
    bar.Loaded();
    bar.wPosition(i == 0 ? 0 : i == 1 ? 35 : 100);
  }
  // The same skin pictures drawn at 60 in the two draw styles: stretched on top, moving below.
  for (int i = 0; i < 2; ++i) {
    auto& bar = g->add<controls::KestProgressBar>(sheet);
    bar.set_bounds(Rect::of_size(280, 198 + i * 32, 241, 28));
    bar.wBackgroundImage(skin["progress_background"]);
    bar.wProgressImage(skin["progress_fill"]);
    bar.wCenterImage(skin["progress_fill"]);
    bar.wLeftImage(skin["progress_left"]);
    bar.wRightImage(skin["progress_right"]);
    bar.wTopBottomMargin(1);
    bar.wDrawStyle(i == 0 ? controls::KestProgressBar::dsStretch : controls::KestProgressBar::dsMove);
    bar.wPosition(60);
  }
  auto& description = g->add<controls::KestLabel>(sheet);
  description.wAutoSize(false);
  description.wWordWrap(true);
  description.wFont(arial(11, false, kSilver));
  description.wFontColor(kSilver);
  description.set_bounds(Rect::of_size(560, 198, 319, 84));
  description.wCaption(kDescription);
  // Only the first slider is wired to the label; the second one just shows the thumb with frame 1
  // rotated to the front.
  for (int look = 0; look < 2; ++look) {
    auto& slider = g->add<controls::KestSlider>(sheet);
    slider.wSliderImage(skin["slider_track"]);
    slider.wSliderButton(look == 0 ? skin["slider_thumb"] : frame_first(skin["slider_thumb"], 1, 2, true));
    slider.set_bounds(Rect::of_size(890 + look * 24, 198, 16, 84));
    if (look == 0) {
      slider.OnScroll = [&description](controls::KestSlider&, int& position) { description.wScrollPos(position); };
      // A caption that needs no scrolling reports max 0, and that hides the slider.
      description.OnCaptionChange = [&slider](controls::TSPCustomLabel&, int& max, int&) {
        slider.Max = max;
        slider.set_visible(max != 0);
      };
    }
  }
  auto& disabled = g->add<controls::TSPLabel>(sheet);
  disabled.wFont(arial(11, false, kSilver));
  disabled.set_bounds(Rect::of_size(950, 198, 10, 14));
  disabled.wCaption("Disabled label");
  disabled.set_enabled(false);

  g->add_sample_band(window, sheet);
  // make reports only the first skin error; add_sample_band has already folded its own skin's
  // status into sample_status_.
  if (base::Status status = skin.status(); !status) return status.error();
  if (!g->sample_status_) return g->sample_status_.error();
  return g;
}

// Captions are added first, then the catalogue and the strip; both are filled by load_sample, and
// after that the disabled name is set.
void Gallery::add_sample_band(ui::Window& window, ui::Control& sheet) {
  const auto caption = [&](int x, int y, const char* text) { add_caption(sheet, x, y, text, kCaptionGrey); };
  caption(16, kBandTop, "The sample mod: its model catalogue (one model replaced by another mod), its screenshots, a fade.");

  // The model catalogue, filled by the replacement-model record.
  constexpr int kCatalogueWidth = 560, kCatalogueHeight = 230;
  auto& catalogue = add<controls::KestPageGraphicControl>(sheet);
  catalogue_ = &catalogue;
  catalogue.set_bounds(Rect::of_size(16, kBandTop + 20, kCatalogueWidth, kCatalogueHeight));
  // The background is the border colour, with the rail colour filled 1 pixel inside it, which
  // leaves a 1-pixel border.
  Picture back = filled(kCatalogueWidth, kCatalogueHeight, kRailBorder);
  ui::Canvas(back).fill(Rect{1, 1, kCatalogueWidth - 1, kCatalogueHeight - 1}, kRail, ui::Blend::kCopy);
  catalogue.wBackgroundImage(back);
  catalogue.wTabSkin(tab_skin(18, 22, kTabFill, kTabBorder));
  catalogue.wTabSkinMouse(tab_skin(18, 22, kTabHoverFill, kTabBorder));
  catalogue.wActiveTabSkin(tab_skin(18, 26, kTabHoverFill, kAmber));
  catalogue.TabTransparentColor = kKey;
  catalogue.TransparentColor = kKey;
  catalogue.MaxWidthTab = 90;
  catalogue.TabsTop = 6;
  catalogue.set_font(ui::Font{.family = "Tahoma", .size = 12, .bold = true, .color = kSilver});
  catalogue.FontLabels = ui::Font{.family = "Tahoma", .size = 11, .bold = true, .color = ui::color_from_bgr(0xFFFFFF)};
  catalogue.FontColorDisableImages = ui::color_from_bgr(11921371);
  catalogue.LabelFontDisable = ui::Font{.family = "Tahoma", .size = 12, .bold = true, .color = kRed};
  catalogue.LabelDisableDeltaTop = 28;
  // The cell pictures match the cell size the CatalogueAdapter in load_sample is given, so each
  // model picture sits on one of them.
  catalogue.wPictureBack(filled(kModelCellWidth, kModelCellHeight, kSheet));
  catalogue.wPictureBackDisable(filled(kModelCellWidth, kModelCellHeight, kSheet));
  catalogue.wPictureLabel(filled(kModelCellWidth, kModelCellHeight, ui::Color{0, 0, 0, 150}));
  catalogue.wLeftFirstImageMargin(24);
  catalogue.wTopFirstImageMargin(16);
  catalogue.wImageMargin(40);
  catalogue.wTopImageMargin(28);
  catalogue.wLineCount(4);
  catalogue.Langs = kCatalogueLangs;

  // The screenshot strip, on its rail, in the main window's proportions.
  constexpr int kStripLeft = 600, kCell = 110;
  auto& rail = add<PictureView>(sheet);
  rail.color = kRail;
  rail.set_bounds(Rect::of_size(kStripLeft - 8, kBandTop + 20, kCell + 16, kCatalogueHeight));
  auto& strip = add<controls::TSPImageScroll>(sheet);
  strip_ = &strip;
  strip.wMaxImageHeight(kCell);
  strip.SpaceImages = 2;
  strip.Margin = 3;
  strip.wScrollSpeed(15);
  strip.DrawShadow = true;
  strip.set_bounds(Rect::of_size(kStripLeft, kBandTop + 24, kCell, 2 * kCell + 2));
  // A missing shadow piece stops the band at once: the sample is never loaded, and the fade and
  // picker buttons are not added.
  for (int n = 1; n <= controls::TSPImageScroll::kShadowPieceCount; ++n) {
    base::Result<Picture> piece = assets::skin_picture("PngImage_" + std::to_string(n));
    if (!piece) {
      sample_status_ = piece.error();
      return;
    }
    strip.wShadowPiece(n, *piece);
  }
  // The strip stays locked while load_sample adds the screenshots, and it is unlocked again
  // whether loading succeeds or fails.
  strip.LockUpdate();
  sample_status_ = load_sample(catalogue, strip);
  strip.UnlockUpdate();
  // Another installed mod replaced the Cheetah: the catalogue shows it as replaced.
  catalogue.SetDisabledNames({"415=Street Kings"});

  // The fade: the window's opacity after each tick, in and out, and a live one.
  caption(760, kBandTop + 20, "Fade-in, 13 ticks of 25 ms");
  caption(760, kBandTop + 70, "Fade-out, 28 ticks");
  // Both fades step StepOpacity with the same speed: fade-in from 0 for 13 ticks, with swatches 22
  // pixels apart, and fade-out from opaque for 28 ticks, with bars 11 pixels apart. Each swatch
  // shows the opacity reached after its tick.
  int in = 0, out = controls::TkxAlphaShow::kOpaque;
  for (int tick = 0; tick < 28; ++tick) {
    if (tick < 13) {
      in = controls::TkxAlphaShow::StepOpacity(in, true, kFadeSpeed);
      auto& swatch = add<PictureView>(sheet);
      swatch.color = kAmber.with_alpha(static_cast<uint8_t>(in));
      swatch.set_bounds(Rect::of_size(760 + tick * 22, kBandTop + 40, 18, 18));
    }
    out = controls::TkxAlphaShow::StepOpacity(out, false, kFadeSpeed);
    auto& bar = add<PictureView>(sheet);
    bar.color = kAmber.with_alpha(static_cast<uint8_t>(out));
    bar.set_bounds(Rect::of_size(760 + tick * 11, kBandTop + 90, 9, 18));
  }
  // This band uses its own Skin, whose status is checked at the end of the method.
  Skin skin;
  auto& fade_button = add<KestStechButton>(sheet);
  app::dress_button(fade_button, skin, ButtonKind::kOpen);
  fade_button.set_bounds(Rect::of_size(760, kBandTop + 130, 160, 28));
  fade_button.wCaption("Fade a window in");
  // The handler captures this and the window, so it relies on both outliving the button.
  fade_button.handlers.click = [this, &window](ui::Control&) { show_fading_window(window); };
  // The folder picker as the main window's browse button opens it, over this window.
  auto& browse_button = add<KestStechButton>(sheet);
  app::dress_button(browse_button, skin, ButtonKind::kOpen);
  browse_button.set_bounds(Rect::of_size(932, kBandTop + 130, 148, 28));
  browse_button.wCaption("Pick a folder");
  browse_button.handlers.click = [&window](ui::Control&) {
    app::BrowseForFolder(window.application(), &window, "Select the folder with the installed game:",
                         platform::windows_path_from_native(sample_mod_folder()), "manifest.toml", true);
  };
  // A skin error is recorded only when the sample loaded, so the first error wins.
  if (base::Status status = skin.status(); !status && sample_status_) sample_status_ = status;
}

// The window and its fade are created on the first click and reused after that; if creation fails,
// nothing is shown and the next click tries again.
void Gallery::show_fading_window(ui::Window& owner) {
  if (!fading_window_) {
    const Rect b = owner.bounds();
    base::Result<std::unique_ptr<ui::Window>> made = owner.application().create_window(
        ui::WindowOptions{.title = "Fading window", .bounds = Rect::of_size(b.left + 200, b.top + 200, 320, 120),
                          .borderless = false});
    if (!made) return;
    fading_window_ = std::move(*made);
    fading_window_->set_background(kSheet);
    fade_ = std::make_unique<controls::TkxAlphaShow>(fading_window_.get());
    fade_->wAlphaSpeed(kFadeSpeed);
    add_caption(fading_window_->client(), 16, 16, "Close this window: it fades out.", kSilver);
  }
  fading_window_->show();
}

}  // namespace varnel::tools::gallery
