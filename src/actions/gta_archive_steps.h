#pragma once
// Steps the San Andreas archive actions share: the archive kept open across the entries of
// a record, and saving an entry's state before it changes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "actions/action_steps.h"
#include "actions/archive_payload.h"
#include "actions/archives/img_v2.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"

namespace varnel::actions {

// The archive an action keeps open while consecutive entries target it: its directory is
// read once and kept, not read again for every entry. The directory slots of added entries
// are written together (see ImgV2Archive::defer_new_entries), at the latest when the
// archive is closed or a record ends.
class OpenImgArchive {
 public:
  OpenImgArchive() = default;
  OpenImgArchive(const OpenImgArchive&) = delete;
  OpenImgArchive& operator=(const OpenImgArchive&) = delete;
  // Writes what is still unwritten; each action closes its archive before this, and reports.
  ~OpenImgArchive() { (void)close(); }

  // Makes `full_path` the open archive unless it already is (paths compared ignoring
  // case): the other one is closed, this one opened for reading and writing with others
  // allowed to read and write, and its directory read and checked. An archive that does
  // not exist, cannot be opened or is broken fails, and then none is open; so does writing
  // what the other one left unwritten.
  base::Status open(platform::FileSystem& files, const std::string& full_path);
  // Places the archive at `relative` below the manager's game folder (see target_below),
  // resets its attributes and opens it as `open` does; returns its full path. While the
  // archive stays open, the same relative path leads to it again without any of that.
  base::Result<std::string> open_below(engine::TRVActionManager& manager, std::string_view relative);
  // Writes the new entries' slots, then closes; the archive is closed even when that fails.
  base::Status close();
  bool is_open() const { return archive_.has_value(); }

  // Records of one action that follow each other in the package keep its archive open
  // from one to the next, as the entries of one record do: nothing else runs between
  // them. Called first in a record's InstallMod: closes the archive unless this record is
  // the one `end_record` kept it for.
  void begin_record(engine::TRVActionManager& manager);
  // Called last in a record's InstallMod: writes the new entries' slots (a failure is the
  // record's), then keeps the archive open only when the package's next record is again
  // this action's and no rollback is due; otherwise closes it, so that other steps can open
  // the file without sharing.
  base::Status end_record(engine::TRVActionManager& manager, const engine::TRVAction& action);

  archives::ImgV2Archive& archive() { return *archive_; }
  // Whether the whole archive file was saved earlier in the run (known once open_below
  // opened it), and the saved-files key of one of its entries.
  bool file_saved() const { return file_saved_; }
  std::string saved_key_of(std::string_view entry_name) const { return saved_key_prefix_ + saved_key(entry_name); }

  // The first (or last) entry named `name`. The names are indexed at the third look-up (or
  // the first, when more are expected) and the index kept while the archive stays open,
  // so that each entry of a record costs the same whatever the archive holds.
  std::optional<size_t> find(std::string_view name, archives::NameMatch match);
  std::optional<size_t> find_last(std::string_view name, archives::NameMatch match);
  std::optional<size_t> find_ignoring_case(std::string_view name) {
    return find(name, archives::NameMatch::kIgnoreCase);
  }
  // The look-ups the running record will ask for, at most: with more than a few to come,
  // the first one builds the index. Until the record's end.
  void expect_look_ups(size_t count) { expected_look_ups_ = count; }
  // Changes through the archive that keep the index.
  base::Status add(std::string_view name, base::ByteSource& data, uint64_t size);
  base::Status replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size,
                       std::optional<uint32_t> at = std::nullopt);
  base::Status insert(size_t index, std::string_view name, base::ByteSource& data, uint64_t size, uint32_t at);
  base::Status remove(size_t index);
  // The entry an undo record names: the one at its former index when the name matches
  // there without regard to case (of two entries of one name, the right one), else the
  // first of that name.
  std::optional<size_t> find_at(const FormerPlace& place, std::string_view name);
  // An entry the run added under the name of one it took out: named exactly so, at or
  // after that one's index (those before were there already).
  std::optional<size_t> find_added(const FormerPlace& place, std::string_view name) const;

 private:
  using IndexEntry = std::pair<std::string, uint32_t>;
  using SortedPart = std::vector<IndexEntry>;

  std::optional<size_t> look_up(std::string_view name, archives::NameMatch match, bool last);
  // The entries of the sorted part indexed under `key`.
  std::pair<SortedPart::iterator, SortedPart::iterator> sorted_range(const std::string& key);

  void build_index();
  void forget_index();
  // Where the entry with this id stands in the directory.
  size_t position_of(uint32_t id) const;
  // Puts the entry at `index` into the index under its name.
  void index_entry(size_t index);
  // Takes the entry with this id, named `name`, out of the index.
  void unindex(std::string_view name, uint32_t id);

  std::string path_;
  std::string relative_;  // the relative path open_below reached it by, as given
  std::string saved_key_prefix_;
  bool file_saved_ = false;
  std::unique_ptr<platform::File> file_;
  std::optional<archives::ImgV2Archive> archive_;
  // Entry ids by the upper case of their names (archives::img_name_key): those of the
  // directory the index was made from in one vector sorted by name (one allocation, where
  // a hash map makes one per entry), those indexed since in a hash map. An entry taken out
  // of the sorted part stays there with kNoId. An entry keeps its id while it exists, and
  // ids grow in directory order, since entries are only appended or taken out: ids_ lists
  // them by position, so that a removal moves only ids_.
  SortedPart sorted_;
  std::unordered_multimap<std::string, uint32_t> since_;
  std::vector<uint32_t> ids_;
  uint32_t next_id_ = 0;
  bool indexed_ = false;
  int scans_ = 0;
  size_t expected_look_ups_ = 0;
  // The package and payload offset of the record the archive is kept open for.
  std::string kept_for_package_;
  uint64_t kept_for_payload_ = 0;
};

// One entry of one archive as an action handles it.
struct EntryPlace {
  std::string archive_path;  // relative to the game folder, as undo records hold it
  std::string entry_name;    // as the name field keeps it
};

// Saves the entry's state before its first change in this run: when the open archive
// holds it (at `found`), an "N3" undo record with its data under its own name, else an
// "N4" undo record that removes it again; both with its former place (`taken_out`: the
// change takes it out of the directory). Nothing is written when the entry, or the whole
// archive file, was saved earlier in the run: the earliest record already brings back the
// state before the install.
base::Status save_entry_state(engine::TRVActionManager& manager, const engine::TRVAction& action,
                              const EntryPlace& place, OpenImgArchive& open, std::optional<size_t> found,
                              bool taken_out = false);
// Before an entry is added: the entries the add moves to the end to make room in the
// directory are saved with their places, so that an undo moves them back.
base::Status save_entries_in_way(engine::TRVActionManager& manager, const engine::TRVAction& action,
                                 std::string_view archive_path, OpenImgArchive& open);
// Before the entries a record adds to the open archive (`names`, as the name fields keep
// them, none of them in the archive yet) are written: the entries those adds will move
// out of the directory's way are saved, then one "N4" undo record takes all the added
// entries out again, newest first, each with the directory slot it will take and the
// bytes that slot is written over. Names saved earlier in the run are left out.
base::Status save_adds(engine::TRVActionManager& manager, const engine::TRVAction& action,
                       std::string_view archive_path, OpenImgArchive& open, const std::vector<std::string>& names);
// After an undo record's change: the saved bytes go back where nothing uses them, and the
// file is cut after its last byte in use, not below its former length.
template <class Archive>
base::Status tidy_after_undo(Archive& archive, const FormerPlace& place) {
  if (auto s = archive.put_back_unused(place.saved_at, place.saved); !s) return s;
  return archive.cut_unused_end(place.length);
}

}  // namespace varnel::actions
