#pragma once
// The gallery: every skinned control in each of its states, dressed in the sample skin,
// below the main window's background, so that a person can look them over. States that
// need the pointer (hover, pressed) are shown by controls given that look as their normal
// one; the live controls answer the pointer as usual in a real window.
//
// The lower band shows the sample mod as the installer reads it: the model catalogue
// filled by the replacement-model record from the sample's "V6" record, the screenshot
// strip filled from its "V2" record, the steps of a window fade (a button fades a small
// window in; closing it fades it out), and a button that opens the folder picker.
#include <memory>
#include <string>
#include <vector>

#include "base/result.h"
#include "controls/kest_page_graphic_control.h"
#include "controls/kx_alpha_show.h"
#include "controls/sp_image_scroll.h"
#include "ui/control.h"
#include "ui/window.h"

namespace varnel::tools::gallery {

inline constexpr int kGalleryWidth = 1095;
inline constexpr int kGalleryHeight = 1161;

// The folder of the sample mod (its manifest.toml and pictures), in the source tree.
std::string sample_mod_folder();

class Gallery {
 public:
  // Fills the window's client with the controls; fails when a skin picture is missing or
  // the sample mod cannot be read.
  static base::Result<std::unique_ptr<Gallery>> make(ui::Window& window);
  ~Gallery();

  const controls::KestPageGraphicControl& catalogue() const { return *catalogue_; }
  const controls::TSPImageScroll& strip() const { return *strip_; }

 private:
  Gallery() = default;
  template <typename T>
  T& add(ui::Control& parent);
  void add_caption(ui::Control& parent, int x, int y, const char* text, ui::Color color);
  void add_sample_band(ui::Window& window, ui::Control& sheet);
  void show_fading_window(ui::Window& owner);

  std::vector<std::unique_ptr<ui::Control>> controls_;
  controls::KestPageGraphicControl* catalogue_ = nullptr;
  controls::TSPImageScroll* strip_ = nullptr;
  base::Status sample_status_;
  std::unique_ptr<ui::Window> fading_window_;
  std::unique_ptr<controls::TkxAlphaShow> fade_;
};

}  // namespace varnel::tools::gallery
