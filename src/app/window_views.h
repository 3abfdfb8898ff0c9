#pragma once
// The window's side of the presentation records: the small views through which the records
// fill the main window (the mod's name and description, the author and uploader rows, the
// model card), the catalogue adapter of the model picker, and a plain picture element.
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "controls/kest_label.h"
#include "controls/kest_label_color.h"
#include "controls/kest_page_graphic_control.h"
#include "controls/kest_stech_button.h"
#include "records/mod_description_data.h"
#include "records/replase_model_screen.h"
#include "records/xtag_display.h"
#include "ui/control.h"
#include "ui/picture.h"

namespace varnel::app {

// A picture element of a window (a background, a frame, the model's picture): draws its
// picture at its top left corner over an optional fill.
class PictureView final : public ui::Control {
 public:
  ui::Picture picture;
  ui::Color fill = ui::kTransparent;
  void paint(ui::Canvas& canvas) override;
};

// The model catalogue control as the replacement-model record sees it: every model picture
// is shown at the cell size. Keeps each model's picture as decoded, so that the main window
// can show the chosen one at its own size.
class CatalogueAdapter final : public records::ModelCatalogue {
 public:
  CatalogueAdapter(controls::KestPageGraphicControl& control, int cell_width, int cell_height)
      : control_(control), cell_width_(cell_width), cell_height_(cell_height) {}
  int AddPage(const std::string& category_text, uint16_t kind, const std::string& language) override;
  void AddImage(const std::string& name, int page, std::span<const uint8_t> picture, bool enabled,
                const std::string& hint, const std::string& data, uint32_t id) override;
  void SetActiveTab(int page) override;
  int ActiveTabIndex() const override;
  void SetLanguage(const std::string& language) override;
  void SetDisabledNames(const std::vector<std::string>& names) override;
  void Select(const std::string& name, int index, const std::string& tab_name) override;

  // The decoded picture of the model shown at `index` on page `page`, in the catalogue's
  // order (which sorts by name); empty when there is none.
  const ui::Picture& picture(int index, int page) const;

 private:
  struct Model {
    int page = 0;
    uint32_t id = 0;
    ui::Picture picture;
  };
  controls::KestPageGraphicControl& control_;
  int cell_width_;
  int cell_height_;
  std::vector<Model> models_;
};

// A caption label and its value label side by side: the value starts 4 pixels right of the
// caption, both shown once they have their texts.
class CaptionedLabels final : public records::CaptionedText {
 public:
  CaptionedLabels(controls::KestLabelColor& caption, controls::KestLabelColor& value)
      : caption_(caption), value_(value) {}
  void show(const std::string& caption, const std::string& text) override;

 private:
  controls::KestLabelColor& caption_;
  controls::KestLabelColor& value_;
};

// The labels of the main window the records fill.
struct MainWindowLabels {
  controls::KestLabelColor& name;
  controls::KestLabel& description;
  controls::KestLabelColor& model_caption;
  controls::KestLabelColor& model_name;
  controls::KestStechButton& change;
  PictureView& model_picture;
  int model_centre = 0;  // the model card's centre line, which the model texts keep
};

class WindowViews final : public records::ModDescriptionView, public records::ReplaceModelView {
 public:
  WindowViews(MainWindowLabels labels, const CatalogueAdapter& catalogue) : labels_(labels), catalogue_(catalogue) {}

  void set_name(const std::string& name) override;
  void set_description(const std::string& description) override;
  void ShowChangeButton(const std::string& caption) override;
  void SetChangeCaption(const std::string& caption) override;
  void HideChangeButton() override;
  void ShowModelPicture(int index, int page) override;
  void SetModelTexts(const std::string& caption, const std::string& name) override;

 private:
  void centre_model_texts();

  MainWindowLabels labels_;
  const CatalogueAdapter& catalogue_;
};

}  // namespace varnel::app
