#include "actions/gta_delete_sa.h"

#include "actions/action_steps.h"
#include "actions/archives/img_entry.h"
#include "engine/action_manager.h"

namespace varnel::actions {

TRVActionGTADeleteSA::TRVActionGTADeleteSA(platform::FileSystem& files)
    : TRVGameArchiveDelete(gta_delete_sa_record_kind(), files) {}

base::Status TRVActionGTADeleteSA::OpenIMG(const std::string& path) { return open_through_manager(*this, open_, path); }

std::optional<size_t> TRVActionGTADeleteSA::FindFileToIMG(std::string_view name) {
  return open_.find(name, archives::NameMatch::kExact);
}

base::Status TRVActionGTADeleteSA::RemoveFile(std::string_view name, archives::NameMatch match) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  std::optional<size_t> last = open_.find_last(name, match);
  if (!last) return {};
  return open_.remove(*last);
}

RemovalEnd TRVActionGTADeleteSA::remove_entry(engine::TRVActionManager& m, const ArchiveEntryBlock& block,
                                              const FormerPlace* place) {
  // The name as the name field keeps it: what the archive install wrote under a longer one.
  const std::string name = archives::img_field_name(block.entry_name);
  if (auto s = check_entry_name(name); !s) return fail(m, RemovalEnd::kNext, s.error());
  auto file = open_.open_below(m, block.archive_path);
  if (!file) return fail(m, RemovalEnd::kStop, named(block.archive_path, file.error()));
  if (m.WritingUninstaller()) {
    // The entry removed is the last of the name, so it is the one saved, with its index.
    // Without one, the state saved is that of the name in any letter case: a removal record
    // must never meet an entry of the game when the uninstall matches it without regard to case.
    const std::optional<size_t> last = open_.find_last(name, archives::NameMatch::kExact);
    const std::optional<size_t> saved = last ? last : open_.find_ignoring_case(name);
    const EntryPlace entry{block.archive_path, name};
    if (auto s = save_entry_state(m, *this, entry, open_, saved, last.has_value()); !s) {
      return fail(m, RemovalEnd::kNext, s.error());
    }
  }
  // An undo record names an entry that was missing in every letter case before the
  // install, so any spelling of it now is the install's own.
  const archives::NameMatch match = m.Installator ? archives::NameMatch::kExact : archives::NameMatch::kIgnoreCase;
  const std::optional<size_t> found = open_.find_last(name, match);
  base::Status removed = found ? open_.remove(*found) : base::Status();
  if (removed && place) removed = tidy_after_undo(open_.archive(), *place);
  if (!removed) {
    // Read again for the next entry: the failed write may have left the object behind.
    (void)open_.close();
    return fail(m, RemovalEnd::kNext, named(block.archive_path, removed.error()));
  }
  return RemovalEnd::kNext;
}

}  // namespace varnel::actions
