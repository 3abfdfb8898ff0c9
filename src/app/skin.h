#pragma once
// The skin that the installer's windows are dressed in: the embedded pictures by name, and
// the dressing that several windows share (the stretched buttons of each kind, the check
// box, frame pictures drawn to another width).
#include <future>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "controls/kest_check_box.h"
#include "controls/kest_progress_png.h"
#include "controls/kest_stech_button.h"
#include "ui/canvas.h"
#include "ui/picture.h"

namespace varnel::app {

// The embedded skin pictures ("open_left", "check_box", ...), each decoded once. A missing
// picture comes back empty, and the first one missing is kept for status().
class Skin {
 public:
  const ui::Picture& picture(std::string_view name);
  const ui::Picture& operator[](std::string_view name) { return picture(name); }
  // The picture handed over instead of copied, for a picture that only one control shows;
  // a later call decodes it again.
  ui::Picture take(std::string_view name);
  // Starts decoding the picture on another thread; picture() and take() wait for it.
  void decode_ahead(std::string_view name);
  // The first picture that could not be had; success while none is missing.
  base::Status status() const;

 private:
  std::map<std::string, ui::Picture, std::less<>> pictures_;
  std::map<std::string, std::future<base::Result<ui::Picture>>, std::less<>> ahead_;
  std::optional<base::Error> error_;
};

// The stretched buttons of the skin, by their pictures "<kind>_left", "<kind>_center",
// "<kind>_right" and the same with "_hover": "install", "exit", "open" (also the model
// window's "Change" and the folder picker's buttons) and "lang".
enum class ButtonKind { kInstall, kExit, kOpen, kLang };

// Gives the button the part pictures of both looks, the kind's caption font (Arial bold at
// the kind's size and colour) and its hover colour. With `hover_as_normal` the normal look
// takes the hover pictures too, to show that look without a pointer.
void dress_button(controls::KestStechButton& button, Skin& skin, ButtonKind kind, bool hover_as_normal = false);

// The run's progress bar: its well, its fill and the well's two ends. Loaded() stays the
// caller's, once the bar has its size.
void dress_progress(controls::KestProgressPng& bar, Skin& skin);

// The check box's strip of four frames.
void dress_check_box(controls::KestCheckBox& box, Skin& skin);

// A frame picture (its middle plain, like "path_frame") drawn into `to` of another width:
// its left part as far as it goes, its last `end` columns at the right edge, and its column
// before those stretched over what is left between.
void draw_frame(ui::Canvas& canvas, const ui::Picture& frame, ui::Rect to, int end);

}  // namespace varnel::app
