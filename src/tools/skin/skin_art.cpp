/*
 * Builds the list of every skin picture as a name paired with a drawing function, so nothing is
 * drawn until a caller runs an entry. Single pictures are listed by hand; families of pictures
 * come from loops whose nesting fixes both the names and the list's order. The lambdas capture
 * their loop values by copy, so each entry still draws its own variant after the loops have ended.
 */
#include "tools/skin/skin_art.h"

#include "tools/skin/skin_buttons.h"
#include "tools/skin/skin_frames.h"
#include "tools/skin/skin_model_window.h"
#include "tools/skin/skin_parts.h"
#include "tools/skin/skin_viewer.h"

namespace varnel::tools::skin {

using ui::Picture;

std::vector<SkinArt> skin_art() {
  // Entries that need arguments wrap the call in a lambda, so every entry has the same no-argument
  // form.
  std::vector<SkinArt> art = {
      {"main_background", main_background},
      {"mod_frame", mod_frame},
      {"model_frame", model_frame},
      {"path_frame", path_frame},
      {"finish_frame", finish_frame},
      {"type_left", [] { return type_chevron(false, false); }},
      {"type_right", [] { return type_chevron(true, false); }},
      {"type_left_hover", [] { return type_chevron(false, true); }},
      {"type_right_hover", [] { return type_chevron(true, true); }},
      {"arrow_up", [] { return arrow_strip(true); }},
      {"arrow_down", [] { return arrow_strip(false); }},
      {"close", close_strip},
      {"check_box", check_box_strip},
      {"slider_thumb", [] { return slider_thumb(8, 22); }},
      {"slider_track", [] { return slider_track(3); }},
      {"model_slider_thumb", [] { return slider_thumb(16, 44); }},
      {"model_slider_track", [] { return slider_track(5); }},
      {"progress_background", progress_background},
      {"progress_fill", progress_fill},
      {"progress_left", [] { return progress_end(false); }},
      {"progress_right", [] { return progress_end(true); }},
      {"flag_ru", [] { return flag(Flag::kRussian); }},
      {"flag_en", [] { return flag(Flag::kEnglish); }},
      {"flag_de", [] { return flag(Flag::kGerman); }},
  };
  // Three parts of each stretched button, normal and under the pointer.
  using PartDraw = Picture (*)(Part, bool);
  const std::pair<const char*, PartDraw> buttons[] = {
      {"install", install_part}, {"exit", exit_part}, {"open", open_part}, {"lang", lang_part}};
  const std::pair<const char*, Part> parts[] = {{"left", Part::kLeft}, {"center", Part::kCenter}, {"right", Part::kRight}};
  // Each button yields 2 x 3 = 6 entries, with hover as the outer loop: install_left,
  // install_center, install_right, then install_left_hover and so on. Four buttons make 24
  // entries.
  for (const auto& [button, draw] : buttons) {
    for (const bool hover : {false, true}) {
      for (const auto& [piece, part] : parts) {
        art.push_back({std::string(button) + "_" + piece + (hover ? "_hover" : ""),
                       [draw, part, hover] { return draw(part, hover); }});
      }
    }
  }
  // The shadow pieces keep the resource names the image strip loads them by.
  constexpr int kShadowPieces = 16;
  // Both numbered families count from 1, so their names end in _1 through _16.
  for (int n = 1; n <= kShadowPieces; ++n) {
    art.push_back({"PngImage_" + std::to_string(n), [n] { return shadow_piece(n); }});
  }
  constexpr int kViewerFramePieces = 16;
  for (int n = 1; n <= kViewerFramePieces; ++n) {
    art.push_back({"viewer_frame_" + std::to_string(n), [n] { return viewer_frame_piece(n); }});
  }
  // Four entries in this order: viewer_prev, viewer_prev_hover, viewer_next, viewer_next_hover.
  for (const bool next : {false, true}) {
    for (const bool hover : {false, true}) {
      art.push_back({std::string(next ? "viewer_next" : "viewer_prev") + (hover ? "_hover" : ""),
                     [next, hover] { return viewer_arrow(next, hover); }});
    }
  }
  art.push_back({"model_window_background", model_window_background});
  art.push_back({"model_tab", [] { return model_tab(false); }});
  art.push_back({"model_tab_hover", [] { return model_tab(true); }});
  art.push_back({"model_tab_active", model_tab_active});
  art.push_back({"model_card", [] { return model_card(false); }});
  art.push_back({"model_card_replaced", [] { return model_card(true); }});
  art.push_back({"model_replaced_band", model_replaced_band});
  art.push_back({"model_window_shadow", model_window_shadow});
  return art;
}

}  // namespace varnel::tools::skin
