#pragma once
// TRVActionGTADeleteSA ("N4"): removes entries from the archives of GTA San Andreas. Its
// records come from a package's own step and from the "N4" undo records of the archive
// install, which take added entries out again. While installing it saves each entry it
// removes as an "N3" undo record. Names compare exactly, case included; an uninstall takes
// out what the install added whatever spelling it ended under. It does nothing in a manual
// install and adds nothing to the readme.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "actions/archive_payload.h"
#include "actions/gta_archive_steps.h"
#include "actions/gta_archive_vc_iv.h"
#include "base/result.h"
#include "platform/files.h"

namespace varnel::actions {

class TRVActionGTADeleteSA : public TRVGameArchiveDelete {
 public:
  explicit TRVActionGTADeleteSA(platform::FileSystem& files = platform::native_file_system());

  // Makes the archive at `path` (a full path) the open one; see OpenImgArchive::open.
  base::Status OpenIMG(const std::string& path);
  // The first entry of the open archive named exactly `name`.
  std::optional<size_t> FindFileToIMG(std::string_view name);
  // Takes the last entry named `name` out of the open archive's directory.
  base::Status RemoveFile(std::string_view name, archives::NameMatch match = archives::NameMatch::kExact);

 private:
  RemovalEnd remove_entry(engine::TRVActionManager& manager, const ArchiveEntryBlock& block,
                          const FormerPlace* place) override;
  void begin_record(engine::TRVActionManager& manager) override { open_.begin_record(manager); }
  void end_record(engine::TRVActionManager& manager) override {
    if (base::Status written = open_.end_record(manager, *this); !written) {
      (void)fail(manager, RemovalEnd::kStop, written.error());
    }
  }

  OpenImgArchive open_;
};

}  // namespace varnel::actions
