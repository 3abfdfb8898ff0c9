#pragma once
// The installer as a process sees it: the action manager and one component per record
// kind, linked in the order of the window's components, reading the package behind the
// program's own file. The archive actions ("N3", "N4") are those of the game the package's
// "V1" record names (actions/gta_games.h); GTA IV archives may need the game's archive key,
// a setting (kArchiveKeyVariable) with no built-in value.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actions/archives/aes.h"
#include "actions/gta_games.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"
#include "platform/registry.h"
#include "records/mod_description_data.h"
#include "records/replase_model.h"
#include "records/scrins_reader.h"
#include "records/xtag_display.h"

namespace varnel::app {

// The environment variable holding the GTA IV archive key as 64 hexadecimal digits; unset
// or malformed, enciphered archives are refused ("cannot decrypt").
inline constexpr const char* kArchiveKeyVariable = "VARNEL_GTA4_ARCHIVE_KEY";

// Where the presentation records show what they read; any of them may be missing.
struct InstallerViews {
  records::ModDescriptionView* description = nullptr;
  records::ReplaceModelView* model = nullptr;
  records::ModelCatalogue* catalogue = nullptr;
  records::CaptionedText* author = nullptr;
  records::CaptionedText* mail = nullptr;
  records::CaptionedText* web = nullptr;
  records::CaptionedText* uploader = nullptr;
};

class Installer {
 public:
  explicit Installer(platform::FileSystem& files = platform::native_file_system(),
                     platform::Registry& registry = platform::native_registry());
  ~Installer();
  Installer(const Installer&) = delete;
  Installer& operator=(const Installer&) = delete;

  engine::TRVActionManager& manager() { return *manager_; }

  // Sets FileName and loads the package: the check of every record, then the
  // presentation records; then links the archive actions of the package's game. The error
  // says why nothing was loaded.
  base::Status load(const std::string& path);

  // Hands the records the window's views (before load), and takes them back.
  void hook_views(const InstallerViews& views);
  void unhook_views() { hook_views({}); }
  // The screenshot record, whose OnScrinLoad receives each picture during load.
  records::TRVScrinsReader& screenshots() { return *screenshots_; }
  // The replacement-model record, which takes the clicks on the catalogue's models.
  records::TRVReplaseModel& models() { return *models_; }
  // The author and uploader rows again, in the current language.
  void refresh_author_rows();

  actions::GtaArchiveGame archive_game() const { return archive_game_; }
  // The key for GTA IV archives; by default taken from kArchiveKeyVariable.
  void set_archive_key(const std::optional<archives::ArchiveKey>& key);

 private:
  template <class T, class... Arguments>
  T* add(Arguments&&... arguments);
  // Puts the game's archive actions in the place of the present pair, keeping the
  // components' order.
  void use_archive_actions(actions::GtaArchiveGame game);

  std::unique_ptr<engine::TRVActionManager> manager_;
  std::vector<std::unique_ptr<engine::TRVAction>> components_;
  platform::FileSystem& files_;
  size_t archive_at_ = 0;
  records::TRVModDescriptionData* description_ = nullptr;
  records::TRVScrinsReader* screenshots_ = nullptr;
  records::TRVCustomHeaderData* author_ = nullptr;
  records::TRVUpploaderDescriptionData* uploader_ = nullptr;
  records::TRVReplaseModel* models_ = nullptr;
  actions::GtaArchiveGame archive_game_ = actions::GtaArchiveGame::kSanAndreas;
  std::optional<archives::ArchiveKey> archive_key_;
};

}  // namespace varnel::app
