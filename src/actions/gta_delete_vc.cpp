/*
 * Removes entries from Vice City archives, whose directory is kept in a file apart from the data.
 * remove_entry checks the name, finds the archive in the game folder and opens it, and while an
 * uninstaller is written it saves the entry's former state before the removal. remove_at builds
 * the directory without the entry, closes the handles, replaces the directory file and reopens the
 * archive through OpenIMG, so the archive is read again after each removal. FindFileToIMG and
 * RemoveFile only act on an archive that is open.
 */
#include "actions/gta_delete_vc.h"

#include <vector>

#include "actions/action_steps.h"

namespace varnel::actions {

TRVActionGTADeleteVC::TRVActionGTADeleteVC(platform::FileSystem& files)
    : TRVGameArchiveDelete(gta_delete_vc_record_kind(), files) {}

base::Status TRVActionGTADeleteVC::OpenIMG(const std::string& path) { return open_through_manager(*this, open_, path); }

std::optional<size_t> TRVActionGTADeleteVC::FindFileToIMG(std::string_view name) {
  // With no archive open there is simply no match, not an error.
  return open_.is_open() ? open_.archive().find(name, archives::NameMatch::kExact) : std::nullopt;
}

base::Status TRVActionGTADeleteVC::RemoveFile(std::string_view name) {
  if (!open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  std::optional<size_t> last = open_.archive().find_last(name, archives::NameMatch::kExact);
  // A name that is not there is no failure: the empty status counts as success.
  if (!last) return {};
  return remove_at(*last);
}

base::Status TRVActionGTADeleteVC::remove_at(size_t index) {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr || !open_.is_open()) return base::make_error(base::error::kInvalidHandle, "no archive is open");
  // The entry is erased from a separate directory value, so the open archive is untouched until
  // the new directory is written.
  archives::ImgDirectory remaining = open_.archive().directory();
  remaining.erase(index);
  // Both paths are read before the close: the data path reopens the archive and the directory path
  // receives the new directory.
  const std::string data = open_.data_path();
  const std::string directory = open_.directory_path();
  // The open handles would keep the replaced directory: the next entry opens the new one.
  open_.close();
  if (auto s = archives::replace_img_v1_directory(manager->files(), directory, remaining); !s) return s;
  // When the replacement fails the archive stays closed.
  return OpenIMG(data);
}

RemovalEnd TRVActionGTADeleteVC::remove_entry(engine::TRVActionManager& m, const ArchiveEntryBlock& block,
                                              const FormerPlace* place) {
  // The name as the name field keeps it: what the archive install wrote under a longer one.
  const std::string name = archives::img_field_name(block.entry_name);
  if (auto s = check_entry_name(name); !s) return fail(m, RemovalEnd::kNext, s.error());
  auto file = target_in_game(m, block.archive_path);
  if (!file) return fail(m, RemovalEnd::kStop, named(block.archive_path, file.error()));
  reset_attributes(m.files(), *file);
  if (auto s = OpenIMG(*file); !s) return fail(m, RemovalEnd::kStop, named(block.archive_path, s.error()));
  // The last entry of the name is the one removed, so it is the one saved.
  const std::optional<size_t> found = open_.archive().find_last(name);
  if (m.WritingUninstaller()) {
    const GameEntryPlace entry_place{block.archive_path, {*file, open_.directory_path()}, exact_entry_key(*file, name),
                                     name};
    const archives::ImgV1Archive& archive = open_.archive();
    // When the name is missing the index given is the entry count, e.g. 120 for an archive of 120
    // entries; the offset is filled in below only for an entry that exists.
    FormerPlace former{found.has_value(), static_cast<uint32_t>(found.value_or(archive.entries().size())), 0, 0, 0,
                       archive.data_length(), 0, {}};
    std::optional<SavedEntry> saved;
    if (found) {
      const archives::ImgEntry& entry = archive.entries()[*found];
      former.offset = entry.offset;
      // The reader reads from open_ later, inside save_game_entry_state, which runs before
      // remove_at, so the index still points at this entry.
      saved = SavedEntry{entry.name, entry.data_bytes(),
                         [this, index = *found](base::ByteSink& out) { return open_.archive().read(index, out); }};
    }
    if (auto s = save_game_entry_state(m, *this, entry_place, saved, former); !s) {
      return fail(m, RemovalEnd::kNext, s.error());
    }
  }
  // A missing entry is still saved above (as a removal record) and counts as success here.
  base::Status removed = found ? remove_at(*found) : base::Status();
  // Only with an undo record's former place is the archive's unused end cut back to the length it
  // held before.
  if (removed && place && open_.is_open()) removed = open_.archive().cut_unused_end(place->length);
  if (!removed) {
    // Closed so that the next entry opens the archive from disk; the run goes on with that entry.
    open_.close();
    return fail(m, RemovalEnd::kNext, named(block.archive_path, removed.error()));
  }
  return RemovalEnd::kNext;
}

}  // namespace varnel::actions
