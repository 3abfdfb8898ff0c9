#pragma once
// TRVReplaseModel ("V6"): reads the catalogue of models the mod may replace, fills the
// picker window's catalogue, puts the mod's default model on the main window, and records
// the user's choice in the mod data store, where the archive install finds the chosen
// model's file names. It writes back a payload holding only the chosen model, marks models
// other installed mods already replaced, and refuses the Skin Selector entry with a notice
// while that mod is missing from the game folder.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/action.h"
#include "engine/link_dialog.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "records/replase_model_payload.h"
#include "records/replase_model_screen.h"

namespace varnel::inifiles {
class TSPMemIniFile;
}

namespace varnel::records {

// The choice in the mod data store.
inline constexpr std::string_view kReplaceSection = "RPM";
inline constexpr std::string_view kReplaceModelKey = "REPLASE_MODEL";
inline constexpr std::string_view kReplaceModelNameKey = "REPLASE_MODEL_NAME";
// The default model's file-name sections are kept under this prefix ("DEFAULT_N3").
inline constexpr std::string_view kDefaultSectionPrefix = "DEFAULT_";
// The archive the Skin Selector entry installs into, below the game folder.
inline constexpr std::string_view kSkinSelectorArchive = "cleo\\skin.img";
// The account name under which SetAccount receives the installed-models key.
inline constexpr std::string_view kInstalledModelsName = "name";

const std::vector<std::string>& replase_model_phrase_table();

// Appends `text` to the store as later sections: of repeated names the last one wins, so
// the most recent merge decides what the install actions read.
void merge_into_store(inifiles::TSPMemIniFile& store, std::string_view text);
// Every "[N" (any case) becomes "[DEFAULT_N": the default model's file-name sections.
std::string default_sections(std::string_view data);

class TRVReplaseModel : public engine::TRVAction {
 public:
  // Without a registry the machine's own is used.
  explicit TRVReplaseModel(platform::FileSystem& files = platform::native_file_system(),
                           platform::Registry* registry = nullptr);

  void ReadData() override;
  void GetData(std::span<uint8_t> buffer) override;
  uint32_t GetDataSize() override;
  // With the name "name": marks the models recorded below the registry key `key`.
  void SetAccount(const std::string& name, const std::string& key) override;
  void SetLanguage() override;
  // Hides the "Change" button at the end of a run.
  void Finish() override;

  void ReadReplace();
  // The selection: the catalogue calls it for a clicked model, reading for the default one.
  void ImageClick(const std::string& name, const std::string& data, int index, const std::string& tab_name, uint32_t id);
  // The model's name in the current language, else in "en", else "".
  std::string GetModelName(std::string_view data, uint32_t id) const;
  void SetDataToControls();
  void RefreshDataControls() { SetDataToControls(); }
  // Lines "subkey=value" for the subkeys of `key` (below HKEY_LOCAL_MACHINE) whose string
  // value `name` is not empty; empty when the key cannot be read.
  std::vector<std::string> GetInstalledModsInfo(const std::string& key, const std::string& name);
  void ShowLinkDialog();

  ModelCatalogue* rPageGraphicControl() const { return catalogue_; }
  void wPageGraphicControl(ModelCatalogue* catalogue) { catalogue_ = catalogue; }
  void wView(ReplaceModelView* view) { view_ = view; }
  void wLinkDialog(engine::LinkDialog* dialog) { link_dialog_ = dialog; }

  uint32_t marker() const { return marker_; }
  uint16_t category_count() const { return category_count_; }
  uint32_t chosen_model_id() const { return chosen_id_; }
  const std::string& chosen_model_data() const { return chosen_data_; }
  bool selection_made() const { return selection_made_; }

 private:
  struct KeptModel {
    uint32_t id = 0;
    std::string data;
    std::vector<uint8_t> picture;
  };

  void DefaultModel(const KeptModel& model, int index, int page);
  // The picture of the chosen model as read from the package.
  std::span<const uint8_t> PictureOf(uint32_t id, std::string_view data) const;
  // The model the mod names in "XTags"/"10_ID"; nothing when it names none.
  std::optional<uint32_t> ReplacedModelTag() const;
  std::string Phrase(size_t n, std::string_view fallback = {}) const;
  bool SkinSelectorMissing() const;
  platform::Registry& registry() const;

  platform::Registry* registry_;
  ModelCatalogue* catalogue_ = nullptr;
  ReplaceModelView* view_ = nullptr;
  engine::LinkDialog* link_dialog_ = nullptr;
  uint32_t marker_ = 0;
  uint16_t category_count_ = 0;
  uint32_t chosen_id_ = 0;
  std::string chosen_data_;
  bool selection_made_ = false;
  bool read_ = false;
  std::vector<KeptModel> models_;
  std::vector<uint8_t> payload_;
};

}  // namespace varnel::records
