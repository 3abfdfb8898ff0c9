/*
 * Reads the V6 replacement-model catalogue, fills the optional catalogue and view, and turns a
 * chosen model into mod data store entries and an outgoing payload. ReadReplace reads the header
 * and then each category and its models, keeping every model in models_. When the store's XTags
 * name a model that was read, DefaultModel selects it. Both a click and DefaultModel go through
 * ImageClick, which builds payload_, records the choice in the store and merges the model's
 * sections. GetDataSize and GetData hand payload_ back to the engine. Every use of the view,
 * catalogue and link dialog is behind a null check.
 */
#include "records/replase_model.h"

#include <algorithm>
#include <array>

#include "base/path_text.h"
#include "engine/action_manager.h"
#include "inifiles/ini_text.h"
#include "inifiles/mem_ini_file.h"
#include "records/payload_fields.h"
#include "records/xteg_data.h"

namespace varnel::records {

namespace {

// Entry numbers in the phrase table ("1=", "2=" and so on) that Phrase looks up.
constexpr size_t kPhraseReplaces = 1;
constexpr size_t kPhraseChange = 2;
constexpr size_t kPhraseNotInstalled = 3;
constexpr size_t kPhraseSkinSelector = 4;
constexpr size_t kPhraseSkinSelectorPage = 5;
constexpr size_t kPhraseAttention = 6;
constexpr size_t kPhraseAfterLink = 7;

// Shown when the phrase table has nothing for the language.
constexpr std::string_view kReplacesFallback = "Replaced";
constexpr std::string_view kChangeFallback = "Change";

// Model names fall back to this key when the current language has none, and REPLASE_MODEL_NAME is
// always read from it.
constexpr std::string_view kFallbackLanguage = "en";
// File-name sections are named after install records: "[N3]".
constexpr std::string_view kInstallSectionOpening = "[N";
// When the Skin Selector is the default model, keys 0 and 1 of this section and its DEFAULT_ copy
// are written as kNoFile.
constexpr std::string_view kSkinSelectorSection = "N3";
constexpr std::array<std::string_view, 2> kSkinSelectorKeys = {"0", "1"};
constexpr std::string_view kNoFile = "null";

}  // namespace

// Built once, as "[lang]" section lines followed by "n=text" entries.
const std::vector<std::string>& replase_model_phrase_table() {
  // Phrase 5 is the path of the Skin Selector's page on the maker's site, whose address is a
  // setting of the manager.
  static const std::vector<std::string> table = {
      "[en]", "1=Replaces:", "2=Change", "3=You have not installed", "4=Skin Selector",
      "5=/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html", "6=Attention!", "7=",
      "[ru]", "1=Заменяет:", "2=Изменить", "3=У вас не установлен", "4=Skin Selector",
      "5=/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html", "6=Внимание!", "7=",
      "[de]", "1=Ersetzt:", "2=Veraendern", "3=Sie haben nicht den", "4=Skin Selektor",
      "5=/gta-san-andreas/gta-sa-cleo-scripts/8940-skin-selector-v21.html", "6=Hinweis!", "7=installiert",
      "[fr]", "1=Заменяет:", "2=",
  };
  return table;
}

// Appends an empty separator line and then the text's lines, and writes everything back. Nothing
// is removed, so repeated section names accumulate.
void merge_into_store(inifiles::TSPMemIniFile& store, std::string_view text) {
  inifiles::StringList lines;
  store.GetStrings(lines);
  lines.emplace_back();
  for (std::string& line : inifiles::SplitLines(text)) lines.push_back(std::move(line));
  store.SetStrings(lines);
}

// Copies byte by byte. At "[N" or "[n" it writes "[DEFAULT_N" and skips the letter, so "[n3]"
// becomes "[DEFAULT_N3]" with the letter uppercased.
std::string default_sections(std::string_view data) {
  std::string out;
  out.reserve(data.size());
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == '[' && i + 1 < data.size() && (data[i + 1] == 'N' || data[i + 1] == 'n')) {
      out.append("[").append(kDefaultSectionPrefix).append("N");
      ++i;
    } else {
      out.push_back(data[i]);
    }
  }
  return out;
}

// The phrase table is registered at construction, before any record is read.
TRVReplaseModel::TRVReplaseModel(platform::FileSystem& files, platform::Registry* registry)
    : TRVAction("V6", &replase_model_record_kind(), files), registry_(registry) {
  wLangList(replase_model_phrase_table());
  GetLinks();
}

platform::Registry& TRVReplaseModel::registry() const {
  return registry_ != nullptr ? *registry_ : platform::native_registry();
}

// The fallback is returned when there is no manager and when the language has no text for `n`.
// With the default empty fallback, the result can be "".
std::string TRVReplaseModel::Phrase(size_t n, std::string_view fallback) const {
  engine::TRVActionManager* manager = rActionManager();
  std::string phrase = manager ? rLangPhrase(n, manager->rCurrentLanguage()) : std::string();
  return phrase.empty() ? std::string(fallback) : phrase;
}

void TRVReplaseModel::ReadData() {
  ReadReplace();
  SetDataToControls();
}

void TRVReplaseModel::ReadReplace() {
  engine::TRVActionManager* manager = rActionManager();
  // Returning here, before the clears, keeps the state of any previous reading.
  if (manager == nullptr) return;
  engine::PackageSource& in = manager->RecordPayload();
  const std::string language = manager->rCurrentLanguage();
  // A rollback reads the record again: what is kept is that reading alone.
  models_.clear();
  payload_.clear();
  chosen_id_ = 0;
  chosen_data_.clear();
  selection_made_ = false;
  read_ = false;
  auto header = read_replace_header(in);
  // A failed header leaves read_ false, so GetDataSize reports 0.
  if (!header) return;
  read_ = true;
  marker_ = header->marker;
  category_count_ = header->category_count;
  // The Change button is shown only for the changeable marker.
  if (marker_ == kChangeableMarker && view_ != nullptr) view_->ShowChangeButton(Phrase(kPhraseChange, kChangeFallback));

  // Once the "all" category has been seen, models of later categories are also added to its page.
  // Models of categories read before it are not.
  int all_page = -1;
  for (uint32_t c = 0; c < category_count_; ++c) {
    auto head = read_category_head(in);
    // A category that fails to read ends the walk, and whatever was read so far is kept.
    if (!head) break;
    auto text = read_text(in, head->text_length);
    if (!text) break;
    // Without a catalogue, the page number is the category index c.
    const int page = catalogue_ ? catalogue_->AddPage(*text, head->kind, language) : static_cast<int>(c);
    if (head->kind == kAllCategoryKind) all_page = page;
    for (uint32_t m = 0; m < head->model_count; ++m) {
      auto model_head = read_model_head(in);
      if (!model_head) break;
      auto picture = read_block(in, model_head->picture_length);
      if (!picture) break;
      auto data = read_text(in, model_head->data_length);
      if (!data) break;
      KeptModel model{model_head->id, std::move(*data), std::move(*picture)};
      if (catalogue_ != nullptr) {
        const std::string name = GetModelName(model.data, model.id);
        catalogue_->AddImage(name, page, model.picture, true, "", model.data, model.id);
        if (all_page >= 0 && head->kind != kAllCategoryKind) {
          catalogue_->AddImage(name, all_page, model.picture, true, "", model.data, model.id);
        }
      }
      models_.push_back(std::move(model));
      // The tag is checked for every model. If several models match, each one is selected in turn
      // and the last is kept.
      const std::optional<uint32_t> replaced = ReplacedModelTag();
      if (replaced && *replaced == models_.back().id) DefaultModel(models_.back(), static_cast<int>(m), page);
    }
  }
  // Without a selection nothing is chosen: the uninstall package then carries an empty
  // catalogue rather than one that announces categories it does not hold.
  if (!selection_made_) payload_ = empty_replace_payload();
  if (catalogue_ != nullptr) catalogue_->SetLanguage(language);
}

std::optional<uint32_t> TRVReplaseModel::ReplacedModelTag() const {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return std::nullopt;
  // A missing or unparsable value gives nothing.
  const auto id = xtag_value_from_text(manager->ModData().ReadString(kXTagsSection, xtag_value_key(kTagReplacedModel), ""));
  // "0" names no model.
  if (!id || *id == 0) return std::nullopt;
  return id;
}

void TRVReplaseModel::DefaultModel(const KeptModel& model, int index, int page) {
  // ReadReplace calls this only after ReplacedModelTag returned a value, which requires a manager.
  engine::TRVActionManager& manager = *rActionManager();
  inifiles::TSPMemIniFile& store = manager.ModData();
  if (view_ != nullptr) view_->ShowModelPicture(index, page);
  chosen_id_ = model.id;
  chosen_data_ = model.data;
  // The sections are merged under the DEFAULT_ prefix, so the unprefixed sections that ImageClick
  // merges afterwards do not collide with them.
  merge_into_store(store, default_sections(model.data));
  if (catalogue_ != nullptr) catalogue_->SetActiveTab(page);
  // These "null" values are written after the merge, for both DEFAULT_N3 and N3.
  if (model.id == kSkinSelectorModelId) {
    const std::string default_section = std::string(kDefaultSectionPrefix) + std::string(kSkinSelectorSection);
    for (std::string_view key : kSkinSelectorKeys) {
      store.WriteString(default_section, key, kNoFile);
      store.WriteString(kSkinSelectorSection, key, kNoFile);
    }
  }
  // `model` lives in models_, which the selection does not touch.
  ImageClick("", model.data, index, "", model.id);
  SetDataToControls();
}

// Also counts as missing when there is no manager or the game path is empty.
bool TRVReplaseModel::SkinSelectorMissing() const {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || manager->rGamePath().empty()) return true;
  return !manager->files().file_exists(base::join_path(manager->rGamePath(), kSkinSelectorArchive));
}

void TRVReplaseModel::ImageClick(const std::string& name, const std::string& data, int index, const std::string& tab_name,
                                 uint32_t id) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  // The refusal applies only with auto-install and only after a selection exists. During reading,
  // selection_made_ is still false, so a default Skin Selector model is accepted.
  if (id == kSkinSelectorModelId && manager->AutoInstall && selection_made_ && SkinSelectorMissing()) {
    ShowLinkDialog();
    return;
  }
  // Setting this before building the payload stops ReadReplace from replacing payload_ with the
  // empty catalogue.
  selection_made_ = true;
  if (catalogue_ != nullptr) catalogue_->Select(name, index, tab_name);
  auto payload = chosen_model_payload(id, PictureOf(id, data), data);
  // A payload that cannot be built falls back to the empty catalogue.
  payload_ = payload ? std::move(*payload) : empty_replace_payload();
  if (view_ != nullptr) view_->ShowModelPicture(index, catalogue_ ? catalogue_->ActiveTabIndex() : 0);
  inifiles::TSPMemIniFile& store = manager->ModData();
  chosen_id_ = id;
  // Storing the id as the replaced-model tag makes the next reading of the record pick this model
  // as its default.
  store.WriteString(kXTagsSection, xtag_value_key(kTagReplacedModel), std::to_string(id));
  chosen_data_ = data;
  SetDataToControls();
  // Merged after the controls update, so these sections are the latest and win. The name is then
  // read from section `id`, key "en", of the merged store.
  merge_into_store(store, data);
  store.WriteString(kReplaceSection, kReplaceModelKey, std::to_string(id));
  store.WriteString(kReplaceSection, kReplaceModelNameKey, store.ReadString(std::to_string(id), kFallbackLanguage, ""));
}

// Prefers the model whose id and data both match, then the first with the same id, then an empty
// span. The span points into models_ and is valid until models_ is cleared.
std::span<const uint8_t> TRVReplaseModel::PictureOf(uint32_t id, std::string_view data) const {
  const KeptModel* found = nullptr;
  for (const KeptModel& model : models_) {
    if (model.id != id) continue;
    if (model.data == data) return model.picture;
    if (found == nullptr) found = &model;
  }
  return found != nullptr ? std::span<const uint8_t>(found->picture) : std::span<const uint8_t>();
}

// Parses the model's data as INI text and reads section `id`; for example, section "42", key "de",
// then key "en".
std::string TRVReplaseModel::GetModelName(std::string_view data, uint32_t id) const {
  engine::TRVActionManager* manager = rActionManager();
  inifiles::TSPMemIniFile names;
  names.SetDataString(data);
  const std::string section = std::to_string(id);
  const std::string language = manager ? manager->rCurrentLanguage() : std::string();
  std::string name = language.empty() ? std::string() : names.ReadString(section, language, "");
  return name.empty() ? names.ReadString(section, kFallbackLanguage, "") : name;
}

void TRVReplaseModel::SetDataToControls() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  if (view_ != nullptr) {
    // No name is shown until a model's data has been chosen.
    const std::string name = chosen_data_.empty() ? std::string() : GetModelName(chosen_data_, chosen_id_);
    view_->SetModelTexts(Phrase(kPhraseReplaces, kReplacesFallback), name);
  }
  if (catalogue_ != nullptr) catalogue_->SetLanguage(manager->rCurrentLanguage());
}

void TRVReplaseModel::SetLanguage() {
  if (view_ != nullptr) view_->SetChangeCaption(Phrase(kPhraseChange, kChangeFallback));
  SetDataToControls();
}

void TRVReplaseModel::Finish() {
  if (view_ != nullptr && catalogue_ != nullptr) view_->HideChangeButton();
}

// Reports 0 until ReadReplace has read a header.
uint32_t TRVReplaseModel::GetDataSize() { return read_ ? static_cast<uint32_t>(payload_.size()) : 0; }

void TRVReplaseModel::GetData(std::span<uint8_t> buffer) {
  // Copies at most the buffer's size. A smaller buffer gets a truncated payload, and a larger one
  // keeps its tail untouched.
  std::copy_n(payload_.begin(), std::min(payload_.size(), buffer.size()), buffer.begin());
}

void TRVReplaseModel::SetAccount(const std::string& name, const std::string& key) {
  std::vector<std::string> replaced;
  // Any other name passes an empty list, which clears the disabled names.
  if (name == kInstalledModelsName) replaced = GetInstalledModsInfo(key, name);
  if (catalogue_ != nullptr) catalogue_->SetDisabledNames(replaced);
}

std::vector<std::string> TRVReplaseModel::GetInstalledModsInfo(const std::string& key, const std::string& name) {
  std::vector<std::string> lines;
  auto subkeys = registry().list_subkeys(platform::RegistryRoot::kLocalMachine, key);
  if (!subkeys) return lines;
  for (const std::string& subkey : *subkeys) {
    auto value = registry().read_string(platform::RegistryRoot::kLocalMachine, base::join_path(key, subkey), name);
    // Values that cannot be read, or are empty, are skipped.
    if (value && !value->empty()) lines.push_back(subkey + "=" + *value);
  }
  return lines;
}

void TRVReplaseModel::ShowLinkDialog() {
  engine::TRVActionManager* manager = rActionManager();
  // Nothing is shown in silent runs or without a dialog.
  if (manager == nullptr || manager->silent || link_dialog_ == nullptr) return;
  // Trailing slashes are stripped so that joining with the page phrase, which begins with "/",
  // leaves a single slash. An empty page phrase gives no link.
  std::string site = manager->site_address;
  while (!site.empty() && site.back() == '/') site.pop_back();
  const std::string page = Phrase(kPhraseSkinSelectorPage);
  link_dialog_->ShowLinkDialog(engine::LinkDialogText{Phrase(kPhraseAttention), Phrase(kPhraseNotInstalled),
                                                   Phrase(kPhraseSkinSelector),
                                                   page.empty() ? std::string() : site + page, Phrase(kPhraseAfterLink)});
}

}  // namespace varnel::records
