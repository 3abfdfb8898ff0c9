#pragma once
// Steps the San Andreas archive actions share: the archive kept open across the entries of
// a record, and saving an entry's state before it changes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/action_steps.h"
#include "actions/archives/img_v2.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"

namespace varnel::actions {

// The archive an action keeps open while consecutive entries target it: its directory is
// read once and kept, not read again for every entry. Data that goes to the archive's end
// is held and written in pieces of many entries (see ImgV2Archive::hold_appends), at the
// latest when the archive is closed or a record ends.
class OpenImgArchive {
 public:
  OpenImgArchive() = default;
  OpenImgArchive(const OpenImgArchive&) = delete;
  OpenImgArchive& operator=(const OpenImgArchive&) = delete;
  // Writes what is still held; each action closes its archive before this, and reports.
  ~OpenImgArchive() { (void)close(); }

  // Makes `full_path` the open archive unless it already is (paths compared ignoring
  // case): the other one is closed, this one opened for reading and writing with others
  // allowed to read and write, and its directory read and checked. An archive that does
  // not exist, cannot be opened or is broken fails, and then none is open; so does writing
  // what the other one held. With `undo_holder`, every write to the archive first writes
  // the undo records that manager holds.
  base::Status open(platform::FileSystem& files, const std::string& full_path,
                    engine::TRVActionManager* undo_holder = nullptr);
  // Places the archive at `relative` below the manager's game folder (see target_below),
  // resets its attributes and opens it as `open` does; returns its full path. While the
  // archive stays open, the same relative path leads to it again without any of that.
  // The manager holds the undo records of the step from now on (see HoldUndoRecords):
  // the archive writes them before anything of its own.
  base::Result<std::string> open_below(engine::TRVActionManager& manager, std::string_view relative);
  // Writes what is held, then closes; the archive is closed even when that fails.
  base::Status close();
  bool is_open() const { return archive_.has_value(); }

  // Records of one action that follow each other in the package keep its archive open
  // from one to the next, as the entries of one record do: nothing else runs between
  // them. Called first in a record's InstallMod: closes the archive unless this record is
  // the one `end_record` kept it for.
  void begin_record(engine::TRVActionManager& manager);
  // Called last in a record's InstallMod: writes what is held (a failure is the record's),
  // then keeps the archive open only when the package's next record is again this
  // action's and no rollback is due; otherwise closes it, so that other steps can open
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
  base::Status replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size);
  base::Status remove(size_t index);

 private:
  std::optional<size_t> look_up(std::string_view name, archives::NameMatch match, bool last);
  void build_index();
  size_t position_of(size_t id) const;
  uint32_t& bucket_of(uint64_t hash);
  void link(size_t id, uint64_t hash);
  void unlink(size_t id);
  void forget_index();

  std::string path_;
  std::string relative_;  // the relative path open_below reached it by, as given
  std::string saved_key_prefix_;
  bool file_saved_ = false;
  std::unique_ptr<platform::File> file_;
  std::optional<archives::ImgV2Archive> archive_;
  // Every entry has an id that stays while it exists; ids grow in directory order, since
  // entries are only appended or taken out. ids_ holds them by position (so it is sorted).
  // The names are hashed without regard to case into buckets_, each the head of a chain
  // through chain_ (by id; 0 ends a chain, else the next id + 1); names equal without
  // regard to case always share a chain, and the few entries on it are compared. Flat
  // arrays, so that building, changing and dropping the index allocate next to nothing,
  // of 32-bit ids (the index is built again before ids outgrow twice the entries), those
  // by id left unset until the build writes them.
  std::vector<uint32_t, archives::UninitializedAllocator<uint32_t>> ids_;
  std::vector<uint32_t> buckets_;
  std::vector<uint32_t, archives::UninitializedAllocator<uint32_t>> chain_;
  std::vector<uint64_t, archives::UninitializedAllocator<uint64_t>> hashes_;  // by id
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
// "N4" undo record that removes it again. Nothing is written when the entry, or the whole
// archive file, was saved earlier in the run: the earliest record already brings back the
// state before the install.
base::Status save_entry_state(engine::TRVActionManager& manager, const engine::TRVAction& action,
                              const EntryPlace& place, OpenImgArchive& open, std::optional<size_t> found);

}  // namespace varnel::actions
