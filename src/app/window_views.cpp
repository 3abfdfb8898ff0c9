/*
 * Implements the records' view interfaces over the main window's controls. CatalogueAdapter
 * forwards catalogue calls to the page control. It keeps each model's full decoded picture beside
 * the cell-sized copy it hands the control. WindowViews later asks it for the chosen model's
 * picture and fits that picture to the model picture view. CaptionedLabels and centre_model_texts
 * place a value label kCaptionGap pixels after its caption, from the caption's left and width at
 * that moment.
 */
#include "app/window_views.h"

#include <algorithm>

#include "ui/canvas.h"
#include "ui/picture_codec.h"

namespace varnel::app {

namespace {

// The pixel gap between a caption label and its value label.
constexpr int kCaptionGap = 4;

// `picture` scaled to fit `width` x `height` with its proportions, centred on a clear picture.
ui::Picture fitted(const ui::Picture& picture, int width, int height) {
  // A failed target picture or an empty source gives an empty picture, not a blank one.
  base::Result<ui::Picture> out = ui::make_picture(width, height);
  if (!out || picture.empty()) return {};
  // The smaller ratio keeps the whole picture inside. A 200x100 picture fitted to 100x100 gets
  // scale 0.5 and is drawn 100x50 at (0,25).
  const double scale = std::min(static_cast<double>(width) / picture.width(), static_cast<double>(height) / picture.height());
  // At least one pixel each way, so a very thin picture still draws.
  const int w = std::max(1, static_cast<int>(picture.width() * scale));
  const int h = std::max(1, static_cast<int>(picture.height() * scale));
  ui::Canvas(*out).draw(picture, ui::Rect{0, 0, picture.width(), picture.height()},
                        ui::Rect::of_size((width - w) / 2, (height - h) / 2, w, h),
                        ui::DrawStyle{.filter = ui::Filter::kSmooth});
  return std::move(*out);
}

}  // namespace

// Fills the whole client area first, then draws the picture unscaled at the top left corner.
void PictureView::paint(ui::Canvas& canvas) {
  canvas.fill(client_rect(), fill);
  canvas.draw(picture, ui::Point{0, 0});
}

int CatalogueAdapter::AddPage(const std::string& category_text, uint16_t kind, const std::string& language) {
  return control_.AddPage(category_text, kind, language);
}

void CatalogueAdapter::AddImage(const std::string& name, int page, std::span<const uint8_t> picture, bool enabled,
                                const std::string& hint, const std::string& data, uint32_t id) {
  // A picture that fails to decode still becomes a catalogue entry, with an empty cell and an
  // empty stored picture.
  base::Result<ui::Picture> decoded = ui::decode_picture(picture);
  ui::Picture cell;
  if (decoded) {
    // Stretched to the full cell size without keeping proportions, unlike fitted.
    cell = ui::make_picture(cell_width_, cell_height_).value();
    ui::Canvas(cell).draw(*decoded, ui::Rect{0, 0, decoded->width(), decoded->height()},
                          ui::Rect{0, 0, cell_width_, cell_height_}, ui::DrawStyle{.filter = ui::Filter::kSmooth});
  }
  // Stored by page and id rather than by position, because the control orders images by name;
  // picture() maps back through the id the control reports.
  models_.push_back(Model{page, id, decoded ? std::move(*decoded) : ui::Picture{}});
  control_.AddImage(name, page, cell, enabled, hint, data, id);
}

void CatalogueAdapter::SetActiveTab(int page) { control_.SetActiveTab(page); }
int CatalogueAdapter::ActiveTabIndex() const { return control_.rActiveTabIndex(); }
void CatalogueAdapter::SetLanguage(const std::string& language) { control_.SetLanguage(language); }
void CatalogueAdapter::SetDisabledNames(const std::vector<std::string>& names) { control_.SetDisabledNames(names); }
void CatalogueAdapter::Select(const std::string& name, int index, const std::string& tab_name) {
  control_.Select(name, index, tab_name);
}

// Looks up the control's entry at index on page, then finds the stored model with that page and
// id. When several match, the first one added wins.
const ui::Picture& CatalogueAdapter::picture(int index, int page) const {
  // A static empty picture, so the returned reference stays valid when nothing matches.
  static const ui::Picture none;
  const controls::TImageData* shown = control_.fImageDataList(page, index);
  if (shown == nullptr) return none;
  for (const Model& model : models_) {
    if (model.page == page && model.id == shown->id) return model.picture;
  }
  return none;
}

void CaptionedLabels::show(const std::string& caption, const std::string& text) {
  caption_.wCaption(caption);
  value_.wCaption(text);
  // Set only after both texts are set, from the caption's left and width at that moment.
  value_.set_left(caption_.left() + caption_.width() + kCaptionGap);
  caption_.set_visible(true);
  value_.set_visible(true);
}

void WindowViews::set_name(const std::string& name) {
  labels_.name.wCaption(name);
  labels_.name.set_visible(true);
}

void WindowViews::set_description(const std::string& description) {
  labels_.description.wCaption(description);
  labels_.description.set_visible(true);
}

void WindowViews::ShowChangeButton(const std::string& caption) {
  SetChangeCaption(caption);
  labels_.change.set_visible(true);
}

void WindowViews::SetChangeCaption(const std::string& caption) {
  // The button sizes itself around its caption and keeps its centre.
  labels_.change.wCaption(caption);
}

void WindowViews::HideChangeButton() { labels_.change.set_visible(false); }

void WindowViews::ShowModelPicture(int index, int page) {
  PictureView& view = labels_.model_picture;
  // Fitted to the view's current size each time, from the full decoded picture rather than the
  // cell copy.
  view.picture = fitted(catalogue_.picture(index, page), view.width(), view.height());
  view.invalidate();
}

void WindowViews::SetModelTexts(const std::string& caption, const std::string& name) {
  labels_.model_caption.wCaption(caption);
  labels_.model_name.wCaption(name);
  // An empty name hides the caption as well.
  labels_.model_caption.set_visible(!name.empty());
  labels_.model_name.set_visible(!name.empty());
  centre_model_texts();
}

// Centres caption, gap and name as one block on model_centre. A caption 60 wide and a name 40 wide
// give a total of 104, so the caption starts 52 left of the centre and the name starts 64 right of
// the caption's left.
void WindowViews::centre_model_texts() {
  controls::KestLabelColor& caption = labels_.model_caption;
  controls::KestLabelColor& name = labels_.model_name;
  const int total = caption.width() + kCaptionGap + name.width();
  caption.set_left(labels_.model_centre - total / 2);
  name.set_left(caption.left() + caption.width() + kCaptionGap);
}

}  // namespace varnel::app
