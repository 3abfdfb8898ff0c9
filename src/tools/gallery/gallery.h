#pragma once
// The gallery: every skinned control in each of its states, dressed in the sample skin,
// below the main window's background, so that a person can look them over. States that
// need the pointer (hover, pressed) are shown by controls given that look as their normal
// one; the live controls answer the pointer as usual in a real window.
#include <memory>
#include <vector>

#include "base/result.h"
#include "ui/control.h"
#include "ui/window.h"

namespace varnel::tools::gallery {

inline constexpr int kGalleryWidth = 1095;
inline constexpr int kGalleryHeight = 901;

class Gallery {
 public:
  // Fills the window's client with the controls; fails when a skin picture is missing.
  static base::Result<std::unique_ptr<Gallery>> make(ui::Window& window);

 private:
  Gallery() = default;
  template <typename T>
  T& add(ui::Control& parent);

  std::vector<std::unique_ptr<ui::Control>> controls_;
};

}  // namespace varnel::tools::gallery
