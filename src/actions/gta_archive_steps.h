#pragma once
// Steps the San Andreas archive actions share: the archive kept open across the entries of
// a record, and saving an entry's state before it changes.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "actions/archives/img_v2.h"
#include "base/result.h"
#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/files.h"

namespace varnel::actions {

// The archive an action keeps open while consecutive entries target it: its directory is
// read once and kept, not read again for every entry.
class OpenImgArchive {
 public:
  // Makes `full_path` the open archive unless it already is (paths compared ignoring
  // case): the other one is closed, this one opened for reading and writing with others
  // allowed to read and write, and its directory read and checked. An archive that does
  // not exist, cannot be opened or is broken fails, and then none is open.
  base::Status open(platform::FileSystem& files, const std::string& full_path);
  void close();
  bool is_open() const { return archive_.has_value(); }

  archives::ImgV2Archive& archive() { return *archive_; }

  // The first entry named `name` without regard to case. The names are indexed at the
  // second look-up and the index kept while the archive stays open, so that each entry of
  // a record costs the same whatever the archive holds.
  std::optional<size_t> find_ignoring_case(std::string_view name);
  // Changes through the archive that keep the index.
  base::Status add(std::string_view name, base::ByteSource& data, uint64_t size);
  base::Status replace(size_t index, std::string_view name, base::ByteSource& data, uint64_t size);
  base::Status remove(size_t index);

 private:
  void index_entry(size_t index);

  std::string path_;
  std::unique_ptr<platform::File> file_;
  std::optional<archives::ImgV2Archive> archive_;
  // Names in upper case -> the entries that carry them, in directory order. Names equal
  // without regard to case always share a key; the few entries under a key are compared.
  std::unordered_map<std::string, std::vector<size_t>> by_name_;
  bool indexed_ = false;
  bool looked_up_ = false;
};

// One entry of one archive as an action handles it.
struct EntryPlace {
  std::string archive_path;  // relative to the game folder, as undo records hold it
  std::string archive_file;  // the full path
  std::string entry_name;    // as the name field keeps it
};

// Saves the entry's state before its first change in this run: when the archive holds it
// (at `found`), an "N3" undo record with its data under its own name, else an "N4" undo
// record that removes it again. Nothing is written when the entry, or the whole archive
// file, was saved earlier in the run: the earliest record already brings back the state
// before the install.
base::Status save_entry_state(engine::TRVActionManager& manager, const engine::TRVAction& action,
                              const EntryPlace& place, archives::ImgV2Archive& archive, std::optional<size_t> found);

}  // namespace varnel::actions
