#include "tools/gallery/gallery.h"

#include <map>
#include <string>

#include "assets_embed/skin_assets.h"
#include "controls/kest_check_box.h"
#include "controls/kest_image_button.h"
#include "controls/kest_label.h"
#include "controls/kest_label_button.h"
#include "controls/kest_label_color.h"
#include "controls/kest_progress_bar.h"
#include "controls/kest_progress_png.h"
#include "controls/kest_slider.h"
#include "controls/kest_stech_button.h"
#include "controls/sp_custom_label.h"
#include "ui/canvas.h"

namespace varnel::tools::gallery {

using controls::KestStechButton;
using ui::Color;
using ui::Picture;
using ui::Rect;

namespace {

constexpr int kSheetTop = 601;
constexpr Color kSheet = ui::color_from_bgr(0x251E1A);  // #1A1E25
constexpr Color kCaptionGrey = ui::color_from_bgr(0xA1938B);
constexpr Color kSilver = ui::color_from_bgr(0xC0C0C0);
constexpr Color kAmber = ui::color_from_bgr(3453944);

const char* const kDescription =
    "Every control of the installer in its states, dressed in the sample skin. The buttons show their normal look, "
    "the look under the pointer and the disabled state; the picture buttons their four frames; the check boxes "
    "unchecked and checked, plain and under the pointer. The progress bars stand at 0, 35 and 100. This text "
    "scrolls with the slider beside it, line by line, as the mod description of the main window does.";

// A picture in its own size, or a plain colour when it has none.
class PictureView final : public ui::Control {
 public:
  Picture picture;
  Color color = ui::kTransparent;
  void paint(ui::Canvas& canvas) override {
    canvas.fill(client_rect(), color);
    canvas.draw(picture, ui::Point{0, 0});
  }
};

// The embedded pictures by name; the first that is missing is remembered.
class Skin {
 public:
  const Picture& operator[](const std::string& name) {
    auto found = pictures_.find(name);
    if (found != pictures_.end()) return found->second;
    base::Result<Picture> picture = assets::skin_picture(name);
    if (!picture && !error_) error_ = picture.error();
    return pictures_[name] = picture ? std::move(*picture) : Picture{};
  }
  const std::optional<base::Error>& error() const { return error_; }

 private:
  std::map<std::string, Picture> pictures_;
  std::optional<base::Error> error_;
};

// The strip with its frame `first` moved to the front, so that a control showing its first
// frame shows that one: how the gallery shows hover and pressed looks side by side.
Picture frame_first(const Picture& strip, int first, int frames, bool across) {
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

void dress_button(KestStechButton& button, Skin& skin, const std::string& kind, bool hover_look) {
  const std::string normal = hover_look ? "_hover" : "";
  button.wLeftPartButton(skin[kind + "_left" + normal]);
  button.wCenterPartButton(skin[kind + "_center" + normal]);
  button.wRightPartButton(skin[kind + "_right" + normal]);
  button.wLeftPartButtonMouse(skin[kind + "_left_hover"]);
  button.wCenterPartButtonMouse(skin[kind + "_center_hover"]);
  button.wRightPartButtonMouse(skin[kind + "_right_hover"]);
}

}  // namespace

template <typename T>
T& Gallery::add(ui::Control& parent) {
  auto control = std::make_unique<T>();
  T& made = *control;
  parent.add(made);
  controls_.push_back(std::move(control));
  return made;
}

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

  const auto caption = [&](int x, int y, const char* text) {
    auto& label = g->add<controls::KestLabelColor>(sheet);
    label.set_font(arial(11, false, kCaptionGrey));
    label.wFontColor(kCaptionGrey);
    label.wTransparent(true);
    label.set_bounds(Rect::of_size(x, y, 10, 14));
    label.wCaption(text);
  };

  // Stretched buttons: normal, under the pointer, disabled.
  caption(16, 8, "Buttons: normal, under the pointer, disabled");
  struct ButtonRow {
    const char* kind;
    const char* caption;
    int x, y, width, height, font_size;
    Color ink;
  };
  const ButtonRow rows[] = {{"install", "Install", 16, 26, 176, 48, 15, ui::color_from_bgr(0x05141B)},
                            {"exit", "Exit", 580, 32, 112, 36, 12, kSilver},
                            {"open", "Browse", 16, 82, 99, 28, 12, ui::color_from_bgr(0xE3DCD8)},
                            {"lang", "RU", 340, 84, 44, 24, 11, kSilver}};
  for (const ButtonRow& row : rows) {
    for (int state = 0; state < 3; ++state) {
      auto& button = g->add<KestStechButton>(sheet);
      dress_button(button, skin, row.kind, state == 1);
      button.set_font(arial(row.font_size, true, row.ink));
      button.wFontColorNormal(row.ink);
      button.FontColorMouse = ui::color_from_bgr(0xFFFFFF);
      button.set_bounds(Rect::of_size(row.x + state * (row.width + 12), row.y, row.width, row.height));
      button.wCaption(row.caption);
      button.set_enabled(state != 2);
    }
  }

  // Picture buttons, check boxes and the install-type button.
  caption(16, 122, "Picture buttons: normal, under the pointer, pressed, disabled. Check boxes. Install type.");
  const char* strips[] = {"arrow_up", "arrow_down", "close"};
  for (int s = 0; s < 3; ++s) {
    for (int frame = 0; frame < 4; ++frame) {
      auto& button = g->add<controls::KestImageButton>(sheet);
      button.SkinEnable = true;
      button.wSkinImage(frame == 3 ? skin[strips[s]] : frame_first(skin[strips[s]], frame, 4, true));
      button.set_bounds(Rect::of_size(16 + s * 170 + frame * 40, 140, 34, 32));
      button.set_enabled(frame != 3);
    }
  }
  for (int frame = 0; frame < 4; ++frame) {
    auto& box = g->add<controls::KestCheckBox>(sheet);
    box.wSkin(frame_first(skin["check_box"], frame & 2, 4, false));
    box.wChecked(frame % 2 == 1);
    box.set_bounds(Rect::of_size(540 + frame * 22, 150, 12, 12));
  }
  for (int look = 0; look < 2; ++look) {
    auto& type = g->add<controls::KestLabelButton>(sheet);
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
  for (int i = 0; i < 3; ++i) {
    auto& bar = g->add<controls::KestProgressPng>(sheet);
    bar.wBackgroundImage(skin["progress_background"]);
    bar.wProgressImage(skin["progress_fill"]);
    bar.wLeftImage(skin["progress_left"]);
    bar.wRightImage(skin["progress_right"]);
    bar.wTopBottomMargin(1);
    bar.set_bounds(Rect::of_size(16, 198 + i * 32, 241, 28));
    bar.Loaded();
    bar.wPosition(i == 0 ? 0 : i == 1 ? 35 : 100);
  }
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
  for (int look = 0; look < 2; ++look) {
    auto& slider = g->add<controls::KestSlider>(sheet);
    slider.wSliderImage(skin["slider_track"]);
    slider.wSliderButton(look == 0 ? skin["slider_thumb"] : frame_first(skin["slider_thumb"], 1, 2, true));
    slider.set_bounds(Rect::of_size(890 + look * 24, 198, 16, 84));
    if (look == 0) {
      slider.OnScroll = [&description](controls::KestSlider&, int& position) { description.wScrollPos(position); };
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

  if (skin.error()) return *skin.error();
  return g;
}

}  // namespace varnel::tools::gallery
