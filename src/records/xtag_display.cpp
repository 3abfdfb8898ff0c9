/*
 * Drives two label groups from X-tag values. LoadXtags reads the values from the manager's mod
 * data in the X-tags section and writes them back under the fixed author or uploader keys. It then
 * calls SetDataToControls, which shows each non-empty value with a caption from the component's
 * phrase table in the current language. Both do nothing while no manager is attached.
 */
#include "records/xtag_display.h"

#include <algorithm>

#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "records/mod_description_data.h"

namespace varnel::records {

namespace {

// These phrase numbers match the keys in the tables below. The uploader table has its own
// numbering, so its phrase is also 1.
constexpr size_t kPhraseAuthor = 1;
constexpr size_t kPhraseMail = 2;
constexpr size_t kPhraseWeb = 3;
constexpr size_t kPhraseUploader = 1;

// Clamps an offset into the description component's range, so a request of 50 is stored as that
// range's maximum.
int label_offset(int value) {
  return std::clamp(value, TRVModDescriptionData::kMinLabelOffset, TRVModDescriptionData::kMaxLabelOffset);
}

// Nothing is shown when the window gave no labels or the value is empty, so those labels stay
// hidden.
void show_pair(CaptionedText* labels, const engine::TRVLangSource& phrases, size_t phrase,
               const engine::TRVActionManager& manager, const std::string& text) {
  if (labels != nullptr && !text.empty()) labels->show(phrases.rLangPhrase(phrase, manager.rCurrentLanguage()), text);
}

}  // namespace

// The lines are in INI form: a language section, then one "number=phrase" line for each caption.
const std::vector<std::string>& custom_header_phrase_table() {
  // Phrase 4 belongs to the table but this component never shows it.
  static const std::vector<std::string> table = {
      "[ru]", "1=Автор:", "2=Email:", "3=Сайт автора:",      "4=Добавил:",
      "[en]", "1=Autor:", "2=Email:", "3=Web Site to Autor:", "4=Uploader:",
      "[fr]", "1=Auteur:", "2=Email:", "3=Site:",            "4=Mis a jour par:",
      "[de]", "1=Der Autor:", "2=Email:", "3=Seite:",        "4=Uploader:",
  };
  return table;
}

const std::vector<std::string>& uploader_phrase_table() {
  static const std::vector<std::string> table = {
      "[en]", "1=Uploader:", "[ru]", "1=Добавил:", "[de]", "1=Uploader:", "[fr]", "1=Mis a jour par:",
  };
  return table;
}

// The offsets start at the minimum, so a component that is never set up still lies inside the
// allowed range.
TRVCustomHeaderData::TRVCustomHeaderData(platform::FileSystem& files)
    : TRVXTagAction(files),
      top_first_label_(TRVModDescriptionData::kMinLabelOffset),
      left_first_label_(TRVModDescriptionData::kMinLabelOffset) {
  wLangList(custom_header_phrase_table());
}

TRVCustomHeaderData::TRVCustomHeaderData(TRVXTEGData& xtag_data, platform::FileSystem& files)
    : TRVCustomHeaderData(files) {
  wXTAGData(&xtag_data);
}

void TRVCustomHeaderData::wTopFirstLabel(int value) { top_first_label_ = label_offset(value); }
void TRVCustomHeaderData::wLeftFirstLabel(int value) { left_first_label_ = label_offset(value); }

// The values are published before they are shown, so readers of the author keys get them even when
// no labels are attached. Empty values are published too.
void TRVCustomHeaderData::LoadXtags() {
  engine::TRVActionManager* manager = XTagManager();
  if (manager == nullptr) return;
  inifiles::TSPMemIniFile& store = manager->ModData();
  author_ = store.ReadString(kXTagsSection, xtag_text_key(kTagAuthorName), "");
  mail_ = store.ReadString(kXTagsSection, xtag_text_key(kTagAuthorMail), "");
  web_ = store.ReadString(kXTagsSection, xtag_text_key(kTagAuthorWeb), "");
  store.WriteString(kAuthorSection, kAuthorNameKey, author_);
  store.WriteString(kAuthorSection, kAuthorWebKey, web_);
  store.WriteString(kAuthorSection, kAuthorMailKey, mail_);
  SetDataToControls();
}

// Can be called again after a language change. Each call repeats show with the captions of the
// current language.
void TRVCustomHeaderData::SetDataToControls() {
  engine::TRVActionManager* manager = XTagManager();
  if (manager == nullptr) return;
  show_pair(author_labels_, *this, kPhraseAuthor, *manager, author_);
  show_pair(mail_labels_, *this, kPhraseMail, *manager, mail_);
  show_pair(web_labels_, *this, kPhraseWeb, *manager, web_);
}

TRVUpploaderDescriptionData::TRVUpploaderDescriptionData(platform::FileSystem& files) : TRVXTagAction(files) {
  wLangList(uploader_phrase_table());
}

TRVUpploaderDescriptionData::TRVUpploaderDescriptionData(TRVXTEGData& xtag_data, platform::FileSystem& files)
    : TRVUpploaderDescriptionData(files) {
  wXTAGData(&xtag_data);
}

void TRVUpploaderDescriptionData::LoadXtags() {
  engine::TRVActionManager* manager = XTagManager();
  if (manager == nullptr) return;
  inifiles::TSPMemIniFile& store = manager->ModData();
  uploader_ = store.ReadString(kXTagsSection, xtag_text_key(kTagUploaderName), "");
  store.WriteString(kUploaderSection, kUploaderNameKey, uploader_);
  SetDataToControls();
}

void TRVUpploaderDescriptionData::SetDataToControls() {
  engine::TRVActionManager* manager = XTagManager();
  if (manager != nullptr) show_pair(uploader_labels_, *this, kPhraseUploader, *manager, uploader_);
}

}  // namespace varnel::records
