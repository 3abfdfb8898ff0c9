#pragma once
// TRVActionGTAInstallVC ("N3"): puts files into the archives of GTA Vice City (IMG version
// 1: a ".dir" directory beside the ".img" data; packages name the ".img"). An entry of the
// same name, compared exactly, case included, is replaced in place when its data fits its
// old sectors, else at the end of the data; otherwise the entry is added at the end. Undo
// records, manual install and readme as for the San Andreas archives.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/archives/img_v1.h"
#include "actions/gta_archive_vc_iv.h"

namespace varnel::actions {

// A Vice City archive an action keeps open while consecutive entries target it.
class OpenImgV1Archive {
 public:
  // Makes the archive whose data file is `data_path` the open one unless it already is
  // (paths compared ignoring case): both files opened for reading and writing with others
  // allowed to read and write, the directory read and checked. Fails, with none open,
  // when either file is missing, cannot be opened or the archive is broken.
  base::Status open(platform::FileSystem& files, const std::string& data_path);
  void close();
  bool is_open() const { return archive_.has_value(); }
  archives::ImgV1Archive& archive() { return *archive_; }
  const std::string& data_path() const { return path_; }
  std::string directory_path() const { return archives::img_v1_directory_path(path_); }
  // The entry an undo record names: the one at its former index when named exactly so,
  // else the first of that name. An entry the run added under the name of one it took
  // out: named so, at or after that one's index (those before were there already).
  std::optional<size_t> find_at(const FormerPlace& place, std::string_view name) const;
  std::optional<size_t> find_added(const FormerPlace& place, std::string_view name) const;

 private:
  std::string path_;
  std::unique_ptr<platform::File> data_;
  std::unique_ptr<platform::File> directory_;
  std::optional<archives::ImgV1Archive> archive_;
};

class TRVActionGTAInstallVC : public TRVGameArchiveInstall {
 public:
  explicit TRVActionGTAInstallVC(platform::FileSystem& files = platform::native_file_system());

  // Makes the archive of the ".img" file at `path` (a full path) the open one.
  base::Status OpenIMG(const std::string& path);
  // The first entry of the open archive named exactly `name`.
  std::optional<size_t> FindFileToIMG(std::string_view name);
  base::Status WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size);
  base::Status ReplaseFile(size_t index, std::string_view name, base::ByteSource& data, uint64_t size);
  // Adds the marker entry to the archive of the ".img" file at `path`, both files opened
  // without sharing. True when added; false when present or the archive cannot be used.
  bool WriteMetka(const std::string& path);

 private:
  EntryEnd write_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveTarget& target,
                       uint64_t data_size, const FormerPlace* place) override;
  // An undo record's entry back at its former place, the data file cut back.
  base::Status restore_entry(const ArchiveTarget& target, engine::PackageSource& in, uint64_t data_size,
                             const FormerPlace& place);
  void close_archive() override { open_.close(); }
  std::string stored_name(std::string_view name) const override;

  OpenImgV1Archive open_;
};

}  // namespace varnel::actions
