#include "actions/gta_delete_vc.h"

#include <vector>

#include "actions/action_steps.h"

namespace varnel::actions {

TRVActionGTADeleteVC::TRVActionGTADeleteVC(platform::FileSystem& files)
    : TRVGameArchiveDelete(gta_delete_vc_record_kind(), files) {}

base::Status TRVActionGTADeleteVC::OpenIMG(const std::string& path) { return open_through_manager(*this, open_, path); }

std::optional<size_t> TRVActionGTADeleteVC::FindFileToIMG(std::string_view name) {
  return open_.is_open() ? open_.archive().find(name, archives::NameMatch::kExact) : std::nullopt;
}

base::Status TRVActionGTADeleteVC::RemoveFile(std::string_view name) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || !open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  std::optional<size_t> last = open_.archive().find_last(name, archives::NameMatch::kExact);
  if (!last) return {};
  std::vector<archives::ImgEntry> remaining = open_.archive().entries();
  remaining.erase(remaining.begin() + static_cast<std::ptrdiff_t>(*last));
  const std::string directory = open_.directory_path();
  // The open handles would keep the replaced directory: the next entry opens the new one.
  open_.close();
  return archives::replace_img_v1_directory(manager->files(), directory, remaining);
}

RemovalEnd TRVActionGTADeleteVC::remove_entry(engine::TRVActionManager& m, const ArchiveEntryBlock& block) {
  // The name as the name field keeps it: what the archive install wrote under a longer one.
  const std::string name = archives::img_field_name(block.entry_name);
  if (!check_entry_name(name)) return fail(m, RemovalEnd::kNext);
  auto file = target_in_game(m, block.archive_path);
  if (!file) return fail(m, RemovalEnd::kStop);
  reset_attributes(m.files(), *file);
  if (!OpenIMG(*file)) return fail(m, RemovalEnd::kStop);
  const std::optional<size_t> found = FindFileToIMG(name);
  if (m.WritingUninstaller()) {
    const GameEntryPlace place{block.archive_path, {*file, open_.directory_path()}, exact_entry_key(*file, name), name};
    std::optional<SavedEntry> saved;
    // The last entry of the name is the one removed, so it is the one saved.
    if (std::optional<size_t> last = open_.archive().find_last(name, archives::NameMatch::kExact)) {
      const archives::ImgEntry& entry = open_.archive().entries()[*last];
      saved = SavedEntry{entry.name, entry.data_bytes(),
                         [this, index = *last](base::ByteSink& out) { return open_.archive().read(index, out); }};
    }
    if (!save_game_entry_state(m, *this, place, saved)) return fail(m, RemovalEnd::kNext);
  }
  if (!found) return RemovalEnd::kNext;
  if (!RemoveFile(name)) {
    open_.close();
    return fail(m, RemovalEnd::kNext);
  }
  return RemovalEnd::kNext;
}

}  // namespace varnel::actions
