/*
 * Test doubles for the model catalogue control, the replacement-model view and the link dialog.
 * Each one records the calls it gets in public fields that tests read and reset directly.
 * FakeCatalogue numbers its pages by insertion order and keeps only images that are enabled and
 * have no hint, so its image list holds only the models that can be selected. FakeMainWindow
 * tracks whether the change button is shown and what caption and model texts it carries.
 * FakeNoticeBox collects every notice it is shown.
 */
#pragma once
// The screen side of the replacement-model record as tests see it: a catalogue, a main
// window and a notice box that remember what they were told.
#include <string>
#include <vector>

#include "engine/link_dialog.h"
#include "records/replase_model_screen.h"

namespace varnel::records::testing {

class FakeCatalogue : public ModelCatalogue {
 public:
  struct Page {
    std::string text;
    uint16_t kind = 0;
    std::string language;
  };
  struct Image {
    std::string name;
    int page = 0;
    std::string picture;
    std::string data;
    uint32_t id = 0;
  };
  struct Selection {
    std::string name;
    int index = 0;
    std::string tab_name;
  };

  // A page's index is its position in `pages`, so the first AddPage returns 0.
  int AddPage(const std::string& category_text, uint16_t kind, const std::string& language) override {
    pages.push_back({category_text, kind, language});
    return static_cast<int>(pages.size()) - 1;
  }
  void AddImage(const std::string& name, int page, std::span<const uint8_t> picture, bool enabled, const std::string& hint,
                const std::string& data, uint32_t id) override {
    // Images that are disabled or carry a hint are dropped, so ids_on and `images` see only
    // selectable models.
    if (enabled && hint.empty()) images.push_back({name, page, std::string(picture.begin(), picture.end()), data, id});
  }
  // The active tab is only stored and handed back; no check is made that the page exists.
  void SetActiveTab(int page) override { active = page; }
  int ActiveTabIndex() const override { return active; }
  void SetLanguage(const std::string& language) override { languages.push_back(language); }
  // The list is replaced, not appended to, so a value seeded before a call shows whether the call
  // happened.
  void SetDisabledNames(const std::vector<std::string>& names) override { disabled = names; }
  void Select(const std::string& name, int index, const std::string& tab_name) override {
    selections.push_back({name, index, tab_name});
  }

  // The ids on a page, in the order they were added.
  std::vector<uint32_t> ids_on(int page) const {
    std::vector<uint32_t> ids;
    for (const Image& image : images) {
      if (image.page == page) ids.push_back(image.id);
    }
    return ids;
  }

  std::vector<Page> pages;
  std::vector<Image> images;
  int active = 0;
  std::vector<std::string> languages;
  std::vector<std::string> disabled;
  std::vector<Selection> selections;
};

class FakeMainWindow : public ReplaceModelView {
 public:
  // Showing sets both the flag and the caption. SetChangeCaption changes only the caption, and
  // hiding keeps the last caption.
  void ShowChangeButton(const std::string& caption) override {
    button_visible = true;
    button_caption = caption;
  }
  void SetChangeCaption(const std::string& caption) override { button_caption = caption; }
  void HideChangeButton() override { button_visible = false; }
  // Each entry is a pair (index, page), in call order.
  void ShowModelPicture(int index, int page) override { pictures.push_back({index, page}); }
  void SetModelTexts(const std::string& new_caption, const std::string& new_name) override {
    caption = new_caption;
    name = new_name;
  }

  bool button_visible = false;
  std::string button_caption;
  std::vector<std::pair<int, int>> pictures;
  std::string caption;
  std::string name;
};

class FakeNoticeBox : public engine::LinkDialog {
 public:
  // Notices pile up until a test clears them.
  void ShowLinkDialog(const engine::LinkDialogText& notice) override { notices.push_back(notice); }
  std::vector<engine::LinkDialogText> notices;
};

}  // namespace varnel::records::testing
