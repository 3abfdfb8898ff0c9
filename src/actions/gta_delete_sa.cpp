#include "actions/gta_delete_sa.h"

#include "actions/action_steps.h"
#include "actions/archives/img_entry.h"
#include "engine/action_manager.h"

namespace varnel::actions {

namespace {

constexpr uint32_t kLinkRestore = 3;
constexpr uint32_t kLinkRemove = 4;

// The action has no phrase table: its one message is this plain text.
constexpr std::string_view kErrorText = "error";

}  // namespace

TRVActionGTADeleteSA::TRVActionGTADeleteSA(platform::FileSystem& files)
    : TRVAction("N4", &gta_delete_sa_record_kind(), files) {
  GetLinks();
}

void TRVActionGTADeleteSA::GetLinks() { links = {kLinkRestore, kLinkRemove}; }

void TRVActionGTADeleteSA::ShowErrorMessage() {
  if (engine::TRVActionManager* manager = rActionManager()) manager->ShowErrorBox("", std::string(kErrorText));
}

base::Status TRVActionGTADeleteSA::OpenIMG(const std::string& path) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return base::make_error(base::error::kInvalidHandle, "the action has no manager");
  return open_.open(manager->files(), path);
}

std::optional<size_t> TRVActionGTADeleteSA::FindFileToIMG(std::string_view name) {
  return open_.find(name, archives::NameMatch::kExact);
}

base::Status TRVActionGTADeleteSA::RemoveFile(std::string_view name, archives::NameMatch match) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  std::optional<size_t> last = open_.find_last(name, match);
  if (!last) return {};
  return open_.remove(*last);
}

void TRVActionGTADeleteSA::InstallMod() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  engine::PackageSource& in = m.RecordPayload();
  open_.begin_record(m);
  // The package was checked when it was loaded: a read that fails now is a failing step.
  auto count = read_archive_count(in);
  if (!count) (void)fail(m, EntryEnd::kStop);
  for (uint32_t i = 0; count && i < *count; ++i) {
    auto block = read_archive_entry_block(in);
    if (!block) {
      (void)fail(m, EntryEnd::kStop);
      break;
    }
    if (!m.AutoInstall) continue;
    if (remove_entry(m, *block) == EntryEnd::kStop) {
      // The rest of the record is passed over, so that progress counts it.
      if (!m.rollback_pending) (void)in.skip(in.left());
      break;
    }
  }
  open_.end_record(m, *this);
}

TRVActionGTADeleteSA::EntryEnd TRVActionGTADeleteSA::remove_entry(engine::TRVActionManager& m,
                                                                 const ArchiveEntryBlock& block) {
  // The name as the name field keeps it: what the archive install wrote under a longer one.
  const std::string name = archives::img_field_name(block.entry_name);
  if (!check_entry_name(name)) return fail(m, EntryEnd::kNext);
  auto file = open_.open_below(m, block.archive_path);
  if (!file) return fail(m, EntryEnd::kStop);
  // An undo record names an entry that was missing in every letter case before the
  // install (see below), so any spelling of it now is the install's own.
  const archives::NameMatch match = m.Installator ? archives::NameMatch::kExact : archives::NameMatch::kIgnoreCase;
  const std::optional<size_t> found = open_.find(name, match);
  if (m.WritingUninstaller()) {
    // The state saved is that of the name in any letter case: a removal record must never
    // meet an entry of the game when the uninstall matches it without regard to case.
    const std::optional<size_t> saved = found ? found : open_.find_ignoring_case(name);
    const EntryPlace place{block.archive_path, *file, name};
    if (!save_entry_state(m, *this, place, open_.archive(), saved)) return fail(m, EntryEnd::kNext);
  }
  if (!found) return EntryEnd::kNext;
  if (!RemoveFile(name, match)) {
    // Read again for the next entry: the failed write may have left the object behind.
    open_.close();
    return fail(m, EntryEnd::kNext);
  }
  return EntryEnd::kNext;
}

// `end`: what follows when the run goes on (kStop when the archive cannot be used).
TRVActionGTADeleteSA::EntryEnd TRVActionGTADeleteSA::fail(engine::TRVActionManager& m, EntryEnd end) {
  if (report_failure(*this, m, [this] { ShowErrorMessage(); }) == FailureResponse::kRollback) return EntryEnd::kStop;
  return end;
}

}  // namespace varnel::actions
