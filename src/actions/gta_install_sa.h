#pragma once
// TRVActionGTAInstallSA ("N3"): puts files into the archives of GTA San Andreas (IMG
// version 2, "models\gta3.img" and the like). An entry of the same name, compared without
// regard to case, is replaced; otherwise the entry is added. In an automatic install each
// entry's state before its first change becomes an undo record ("N3" puts saved data back,
// "N4" removes an added entry); in an uninstall or rollback its "N3" undo records put the
// saved data back. In a manual install it unpacks the files for an archive tool and adds
// instructions to the readme. The user's choice of model to replace renames entries on
// the way in. It also owns the marker entry that tells whether it has seen an archive.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archive_payload.h"
#include "actions/gta_archive_steps.h"
#include "actions/gta_archive_vc_iv.h"
#include "actions/gta_entry_names.h"
#include "base/result.h"
#include "engine/link_dialog.h"
#include "engine/package_source.h"
#include "platform/files.h"

namespace varnel::actions {

// The action's phrases in English, Russian and German.
const std::vector<std::string>& gta_install_sa_phrase_table();

class TRVActionGTAInstallSA : public TRVGameArchiveInstall {
 public:
  explicit TRVActionGTAInstallSA(platform::FileSystem& files = platform::native_file_system());

  // Makes the archive at `path` (a full path) the open one; see OpenImgArchive::open.
  base::Status OpenIMG(const std::string& path);
  // The first entry of the open archive named `name`, without regard to case.
  std::optional<size_t> FindFileToIMG(std::string_view name);
  // Adds an entry to the open archive with `size` bytes from `data`.
  base::Status WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size);
  // Points the entry at `index` of the open archive, now named `name`, at new data.
  base::Status ReplaseFile(size_t index, std::string_view name, base::ByteSource& data, uint64_t size);
  // Adds the marker entry to the archive at `archive_file` (a full path), opened without
  // sharing. True when it was added; false when the archive carries it already or cannot
  // be opened or written.
  bool WriteMetka(const std::string& archive_file);

  // The Skin Selector notice (nothing when silent or no dialog is set).
  void ShowLinkDialog();
  // The error box text for a system error code.
  std::string ErrorText(uint32_t code) const override;
  // The window side of the Skin Selector notice; null shows nothing.
  void wLinkDialog(engine::LinkDialog* dialog) { link_dialog_ = dialog; }

 private:
  // The renaming by the chosen model, or the Skin Selector's archive; nothing when that
  // archive is needed but missing.
  std::optional<ArchiveTarget> target_of(engine::TRVActionManager& manager, const ArchiveEntryBlock& block) override;
  // target_of without reporting a missing Skin Selector archive.
  std::optional<ArchiveTarget> chosen_target(engine::TRVActionManager& manager, const ArchiveEntryBlock& block);
  // The entries the record replaces in its first archive are saved, and its adds there
  // are saved as one record (save_adds); it stops at an entry of another archive.
  void save_entries_ahead(engine::TRVActionManager& manager) override;
  EntryEnd write_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveTarget& target,
                       uint64_t data_size, const FormerPlace* place) override;
  // An undo record's entry back at its former place.
  base::Status restore_entry(const ArchiveTarget& target, engine::PackageSource& in, uint64_t data_size,
                             const FormerPlace& place);
  void close_archive() override { (void)open_.close(); }
  void begin_record(engine::TRVActionManager& manager) override { open_.begin_record(manager); }
  void entries_ahead(uint32_t count) override { open_.expect_look_ups(count); }
  // The new entries' slots are written here at the latest: a failure fails the record.
  void end_record(engine::TRVActionManager& manager) override {
    if (base::Status written = open_.end_record(manager, *this); !written) (void)fail_record(manager, written.code());
  }
  std::string stored_name(std::string_view name) const override;
  void skin_selector_missing(engine::TRVActionManager& manager);

  OpenImgArchive open_;
  engine::LinkDialog* link_dialog_ = nullptr;
};

}  // namespace varnel::actions
