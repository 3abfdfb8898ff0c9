#pragma once
// What the replacement-model record needs of the screen, as small interfaces the window
// implements: the paged picture catalogue of the picker window, the main window's model
// labels, picture and "Change" button (the notice with a link is engine/link_dialog.h).
// Records hold no pictures of their own: they hand over the picture file's bytes and let
// the screen decode them.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace varnel::records {

class ModelCatalogue {
 public:
  virtual ~ModelCatalogue() = default;
  // Appends a page and returns its index. Its caption comes from the category text
  // (section: the kind in decimal; key: the language in lower case, else "en", else "All").
  virtual int AddPage(const std::string& category_text, uint16_t kind, const std::string& language) = 0;
  // Appends a model to a page. `picture` holds a PNG file's bytes and is valid only during
  // the call; a picture that does not decode leaves the model without one.
  virtual void AddImage(const std::string& name, int page, std::span<const uint8_t> picture, bool enabled,
                        const std::string& hint, const std::string& data, uint32_t id) = 0;
  virtual void SetActiveTab(int page) = 0;
  virtual int ActiveTabIndex() const = 0;
  // Re-texts captions and names in the language and sorts each page's models.
  virtual void SetLanguage(const std::string& language) = 0;
  // Lines "model id=name of the mod that replaced it": those models are shown as replaced.
  virtual void SetDisabledNames(const std::vector<std::string>& names) = 0;
  // Raises the catalogue's OnSelect; the picker window closes on it.
  virtual void Select(const std::string& name, int index, const std::string& tab_name) = 0;
};

class ReplaceModelView {
 public:
  virtual ~ReplaceModelView() = default;
  // Makes the "Change" button visible with this caption.
  virtual void ShowChangeButton(const std::string& caption) = 0;
  virtual void SetChangeCaption(const std::string& caption) = 0;
  virtual void HideChangeButton() = 0;
  // The main picture shows the catalogue's prepared (not raw) picture of the model at
  // `index` on page `page`.
  virtual void ShowModelPicture(int index, int page) = 0;
  // The caption ("Replaces:") and the model's name; both labels stay hidden while the name
  // is empty. Shortening a name that does not fit the frame is the window's part.
  virtual void SetModelTexts(const std::string& caption, const std::string& name) = 0;
};

}  // namespace varnel::records
