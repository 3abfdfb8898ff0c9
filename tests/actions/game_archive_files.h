#pragma once
// Game archives of Vice City and GTA IV written and read by tests: IMG version 1 (".img"
// with its ".dir"), IMG version 3 and RPF 2/3, plain or enciphered, and a game folder
// described with every archive by its entries (names and data) instead of its bytes.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/aes.h"
#include "platform/files.h"
#include "platform/testing/folder_hash.h"

namespace varnel::actions::testing {

struct StoredEntry {
  std::string name;
  std::string data;
  bool operator==(const StoredEntry&) const = default;
};

// The key of the tests' enciphered archives (the game's own is a setting).
archives::ArchiveKey test_archive_key();
std::string test_archive_key_hex();

void write_vc_archive(platform::FileSystem& files, const std::string& img_path, const std::vector<StoredEntry>& entries);
// IMG version 2, as San Andreas keeps "models\gta3.img".
void write_sa_archive(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries);
// The same with the marker the first install into a folder leaves (it stays after an
// uninstall): a folder that starts with it is the same after install and uninstall.
void write_marked_sa_archive(platform::FileSystem& files, const std::string& path,
                             const std::vector<StoredEntry>& entries);
// Enciphered with the test key when `enciphered`, as the game ships its archives.
void write_iv_img(platform::FileSystem& files, const std::string& path, const std::vector<StoredEntry>& entries,
                  bool enciphered);
void write_rpf(platform::FileSystem& files, const std::string& path, int version,
               const std::vector<StoredEntry>& entries, bool enciphered);

// Entries in table order with their data as stored (IMG: whole sectors; RPF: the bytes;
// RPF directories as "<dir> name children=N"). An ".img" with a ".dir" beside it is read as
// version 1. Enciphered tables are read with the test key.
std::vector<StoredEntry> read_archive_entries(platform::FileSystem& files, const std::string& path);

// The folder's hash with every ".img" and ".rpf" described by its entries (sorted names
// and data hashes), ".dir" files with their ".img".
platform::testing::FolderHash describe_game_folder(platform::FileSystem& files, const std::string& folder);

}  // namespace varnel::actions::testing
