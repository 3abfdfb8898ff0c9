#pragma once
// TRVActionGTADeleteVC ("N4"): removes entries from the archives of GTA Vice City. Its
// records come from a package's own step and from the "N4" undo records of the Vice City
// install, which take added entries out again. The last entry named exactly like the
// record's entry is removed: the directory is written anew, without it, into a new file
// that then replaces the ".dir" file, so an interruption never leaves it emptied. While
// installing it saves each entry it removes as an "N3" undo record. Nothing happens in a
// manual install.
#include <optional>
#include <string>
#include <string_view>

#include "actions/gta_install_vc.h"

namespace varnel::actions {

class TRVActionGTADeleteVC : public TRVGameArchiveDelete {
 public:
  explicit TRVActionGTADeleteVC(platform::FileSystem& files = platform::native_file_system());

  base::Status OpenIMG(const std::string& path);
  // The first entry of the open archive named exactly `name`.
  std::optional<size_t> FindFileToIMG(std::string_view name);
  // Takes the last entry named exactly `name` out of the open archive's directory.
  base::Status RemoveFile(std::string_view name);

 private:
  RemovalEnd remove_entry(engine::TRVActionManager& manager, const ArchiveEntryBlock& block,
                          const FormerPlace* place) override;
  // Takes entry `index` out of the open archive's directory.
  base::Status remove_at(size_t index);
  // Each record opens its archives anew and closes them at its end.
  void begin_record(engine::TRVActionManager& /*manager*/) override { open_.close(); }
  void end_record(engine::TRVActionManager& /*manager*/) override { open_.close(); }

  OpenImgV1Archive open_;
};

}  // namespace varnel::actions
