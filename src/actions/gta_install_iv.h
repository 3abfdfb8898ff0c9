#pragma once
// TRVActionGTAInstallIV ("N3"): puts files into the archives of GTA IV, chosen by the
// archive path's extension: IMG version 3 (".img"; names compared without regard to case,
// data placed by TCompressor) and RPF (".rpf", through TRPFWriter). The game may ship
// either with an enciphered table; it is deciphered in place before the first change,
// with the archive key, a setting without a built-in value: without it such an archive
// is refused ("cannot decrypt"). Undo records, renaming, manual install and readme as
// for the other games' archives; an entry of another archive kind fails the install.
//
// No delete action understands these archives, so this action also carries out the "N4"
// undo records of its own additions: TRVActionGTARemoveAddedIV, linked beside it, hands
// each such record's entries back to RemoveAddedEntry.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "actions/archives/aes.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "actions/gta_archive_vc_iv.h"

namespace varnel::actions {

class TRVActionGTAInstallIV : public TRVGameArchiveInstall {
 public:
  explicit TRVActionGTAInstallIV(platform::FileSystem& files = platform::native_file_system());

  void wArchiveKey(const std::optional<archives::ArchiveKey>& key) { key_ = key; }
  const std::optional<archives::ArchiveKey>& rArchiveKey() const { return key_; }

  // Deciphers the IMG version 3 archive at `path` in place; a plain one is left unchanged.
  base::Status DecryptIMG(const std::string& path);
  // Makes the (plain) IMG version 3 archive at `path` the open one, shared for reading and
  // writing, unless it already is.
  base::Status OpenIMG(const std::string& path);
  // The first entry of the open archive named `name`, without regard to case.
  std::optional<size_t> FindFileToIMG(std::string_view name);
  base::Status WriteNewFile(std::string_view name, base::ByteSource& data, uint64_t size);
  base::Status ReplaseFile(size_t index, base::ByteSource& data, uint64_t size);
  static uint32_t GetResID(std::string_view name) { return archives::ImgV3Archive::resource_type(name); }
  static uint32_t GetPadding(uint64_t size) { return archives::ImgV3Archive::padding(size); }
  // Adds the marker entry to the archive at `path` (deciphered first), opened without
  // sharing. True when added; false when present or the archive cannot be used.
  bool WriteMetka(const std::string& path);

  // Takes out the entry an addition put into the archive at `archive_path` (relative to
  // the game folder), in any letter case; nothing when it is not there.
  base::Status RemoveAddedEntry(engine::TRVActionManager& manager, std::string_view archive_path,
                                std::string_view entry_name, const FormerPlace* place = nullptr);
  // The box for an archive that cannot be decrypted or opened (nothing when silent).
  void ShowCannotOpen();

 private:
  EntryEnd write_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveTarget& target,
                       uint64_t data_size, const FormerPlace* place) override;
  void close_archive() override;
  std::string stored_name(std::string_view name) const override { return std::string(name); }

  EntryEnd write_img_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveTarget& target,
                           const std::string& file, uint64_t data_size, const FormerPlace* place);
  EntryEnd write_rpf_entry(engine::TRVActionManager& manager, engine::PackageSource& in, const ArchiveTarget& target,
                           const std::string& file, uint64_t data_size, const FormerPlace* place);
  // The entry an undo record names: the one at its former index when the name matches
  // there, else the first of that name.
  std::optional<size_t> img_entry_at(const FormerPlace& place, std::string_view name) const;
  std::optional<size_t> rpf_entry_at(const FormerPlace& place, std::string_view name) const;
  // The undo record of entry `found` (none: an entry to be added) of the open archive.
  base::Status save_img_entry(engine::TRVActionManager& manager, std::string_view archive_path, const std::string& file,
                              std::string_view name, std::optional<size_t> found);
  base::Status save_rpf_entry(engine::TRVActionManager& manager, std::string_view archive_path, const std::string& file,
                              std::string_view name, std::optional<size_t> found);
  // An RPF archive opened without sharing and deciphered; none when it cannot be used.
  base::Status open_rpf(platform::FileSystem& files, const std::string& file);

  std::optional<archives::ArchiveKey> key_;
  std::string img_path_;
  std::unique_ptr<platform::File> img_file_;
  std::optional<archives::ImgV3Archive> img_;
  std::unique_ptr<platform::File> rpf_file_;
  std::optional<archives::TRPFWriter> rpf_;
};

// "N4" beside the GTA IV install: carries out the undo records that take the install's
// additions out again. A package's own "N4" record (while installing) is refused: no
// action removes entries from GTA IV archives.
class TRVActionGTARemoveAddedIV : public engine::TRVAction {
 public:
  TRVActionGTARemoveAddedIV(TRVActionGTAInstallIV& install,
                            platform::FileSystem& files = platform::native_file_system());
  void InstallMod() override;
  void GetLinks() override;

 private:
  TRVActionGTAInstallIV& install_;
};

}  // namespace varnel::actions
