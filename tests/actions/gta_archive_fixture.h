#pragma once
// Installs, uninstalls and rollbacks of the San Andreas archive actions through the real run
// cycle, into a game folder whose archives the test builds.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "action_fixture.h"
#include "actions/gta_delete_sa.h"
#include "actions/gta_install_sa.h"

namespace varnel::actions::testing {

struct ArchiveFile {
  std::string name;
  std::string data;
  bool operator==(const ArchiveFile&) const = default;
};

struct PackedEntry {
  std::string archive;
  std::string name;
  std::string data;  // not used by "N4"
};

Record install_sa_record(const std::vector<PackedEntry>& entries);
Record delete_sa_record(const std::vector<PackedEntry>& entries);

// The installer program with the archive actions linked after the copy and delete actions.
struct GtaInstaller {
  explicit GtaInstaller(platform::FileSystem& files);
  Installer base;
  TRVActionGTAInstallSA install_sa;
  TRVActionGTADeleteSA delete_sa;
  engine::TRVActionManager& manager() { return base.manager; }
};

struct GtaRunOptions {
  RunOptions run;
  // Called after the package is loaded and before the run: the mod data store, numbers.
  std::function<void(engine::TRVActionManager&)> prepare;
};

class GtaArchiveRun : public ActionRun {
 protected:
  // Writes an IMG version 2 archive holding these entries, in this order.
  void put_archive(std::string_view relative, const std::vector<ArchiveFile>& entries);
  // The entries of an archive of the game folder with their data as stored (whole sectors).
  std::vector<ArchiveFile> archive_entries(std::string_view relative);
  std::vector<std::string> archive_names(std::string_view relative);
  // The game folder with every archive described by its entries (names and data) instead
  // of its bytes: uninstall gives back the entries, while the archive keeps its length and
  // holes, and an entry put back after a removal stands last in the directory.
  platform::testing::FolderHash contents();

  std::unique_ptr<GtaInstaller> run_install(const std::vector<Record>& records, const GtaRunOptions& options = {});
  std::unique_ptr<GtaInstaller> run_uninstall();
  // The identifiers of the uninstall package's install records after a full walk.
  std::vector<std::string> undo_ids();
};

// Data as an archive stores it: padded with zeros to whole sectors.
std::string padded(std::string_view data);

}  // namespace varnel::actions::testing
