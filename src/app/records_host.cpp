/*
 * Connects the installed-mod records to the application and to an action manager. AppRecordsHost
 * answers the records' requests through a file system and an optional marker writer, taken from
 * the first archive install action in the manager's install list. RunRecords builds the host and
 * the records together and forwards the manager's OnSetAccount to them. After a successful run it
 * saves or removes the mod's records in one batch of registry changes.
 */
#include "app/records_host.h"

#include <locale>

#include "actions/gta_install_sa.h"
#include "app/helpers.h"
#include "app/peer_codes.h"
#include "platform/peer.h"
#include "platform/shell.h"

namespace varnel::app {

AppRecordsHost::AppRecordsHost(platform::FileSystem& files, MarkerWriter write_metka)
    : files_(files), write_metka_(std::move(write_metka)) {}

bool AppRecordsHost::WriteMetka(const std::string& archive_path) { return write_metka_ && write_metka_(archive_path); }

std::string AppRecordsHost::CommonProgramsFolder() { return platform::shell_folder(platform::ShellFolder::kCommonPrograms); }

void AppRecordsHost::DeleteFolderTree(const std::string& folder) { app::DeleteFolderTree(folder, files_); }

std::string user_decimal_separator() {
  try {
    // locale("") names the user's environment locale and throws when that name is not available.
    return std::string(1, std::use_facet<std::numpunct<char>>(std::locale("")).decimal_point());
  } catch (const std::exception&) {
    return ".";  // a locale the environment names but the system does not have
  }
}

RunRecords::RunRecords(engine::TRVActionManager& manager, platform::Registry& registry)
    : manager_(manager),
      registry_(registry),
      host_(manager.files(), archive_marker_of(manager)),
      records_(registry, manager, host_) {
  records_.decimal_separator = user_decimal_separator();
  manager.OnSetAccount = [this](engine::TRVActionManager& sender, std::string& path, std::string& data) {
    records_.kxActionManagerSetAccount(sender, path, data);
  };
}

base::Status RunRecords::write_after_success() {
  // The records of a run reach the store together, in one write of its file.
  platform::RegistryChanges changes(registry_);
  base::Status written;
  if (!manager_.Installator) {
    written = records_.RemoveModRecords();
  } else if (auto recorded = records_.SaveModInfo(); !recorded) {
    written = recorded.error();
  }
  // The batch is committed even when the records failed, and a records error is returned ahead of
  // a commit error.
  base::Status kept = changes.commit();
  return written ? kept : written;
}

AppRecordsHost::MarkerWriter archive_marker_of(engine::TRVActionManager& manager) {
  // The first archive install action found in the install list supplies the writer.
  for (engine::TRVAction* action : manager.rInstallList()) {
    if (auto* archive_install = dynamic_cast<actions::TRVActionGTAInstallSA*>(action)) {
      return [archive_install](const std::string& archive_path) { return archive_install->WriteMetka(archive_path); };
    }
  }
  return {};
}

void notify_mod_manager() {
  // Nobody listening is the usual case; a manager that does not answer in time is left be.
  (void)platform::send_peer_message({std::string(peer::kModManagerClass), std::nullopt},
                                    {peer::kMessage, peer::kModsChanged, 0}, peer::kSendTimeout);
}

}  // namespace varnel::app
