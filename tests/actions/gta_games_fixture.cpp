#include "gta_games_fixture.h"

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "actions/gta_archive_vc_iv.h"
#include "actions/gta_install_iv.h"
#include "base/md5.h"
#include "base/text.h"

namespace varnel::actions::testing {

namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

bool has_extension(std::string_view path, std::string_view extension) {
  return path.size() > extension.size() &&
         base::equal_ignoring_case(path.substr(path.size() - extension.size()), extension);
}

uint32_t game_number(GtaArchiveGame game) {
  for (const GtaGameInfo& info : gta_archive_games()) {
    if (info.game == game) return info.number;
  }
  return 0;
}

std::unique_ptr<platform::File> open_file(platform::FileSystem& files, const std::string& path, bool write) {
  auto file = files.open(path, write ? platform::Access::kReadWrite : platform::Access::kRead,
                         write ? platform::share::kNone : platform::share::kRead, platform::Disposition::kOpenExisting);
  EXPECT_TRUE(file) << "cannot open " << path;
  return file ? std::move(*file) : nullptr;
}

template <class Archive>
std::vector<ArchiveFile> entries_with_data(Archive& archive) {
  std::vector<ArchiveFile> entries;
  for (size_t i = 0; i < archive.entries().size(); ++i) {
    auto data = archive.read(i);
    EXPECT_TRUE(data) << data.error().message;
    entries.push_back({archive.entries()[i].name, data ? std::string(data->begin(), data->end()) : "<unreadable>"});
  }
  return entries;
}

}  // namespace

archives::ArchiveKey test_archive_key() {
  archives::ArchiveKey key{};
  for (size_t i = 0; i < key.size(); ++i) key[i] = static_cast<uint8_t>(0x5A ^ (i * 29));
  return key;
}

GameInstaller::GameInstaller(platform::FileSystem& files, GtaArchiveGame game,
                             const std::optional<archives::ArchiveKey>& key)
    : base(files), archive_actions(make_gta_archive_actions(game, files)) {
  if (auto* install = dynamic_cast<TRVActionGTAInstallIV*>(archive_actions.front().get())) install->wArchiveKey(key);
  for (auto& action : archive_actions) {
    action->wActionManager(&base.manager);
    action->OnError = base.manager.OnError;
  }
}

void GameArchiveRun::put_vc_archive(std::string_view relative, const std::vector<ArchiveFile>& entries) {
  const std::string path = game_file(relative);
  const std::string directory = archives::img_v1_directory_path(path);
  ASSERT_TRUE(platform::testing::write_file(files_, path, ""));
  ASSERT_TRUE(platform::testing::write_file(files_, directory, ""));
  auto data = open_file(files_, path, true);
  auto dir = open_file(files_, directory, true);
  ASSERT_TRUE(data && dir);
  auto archive = archives::ImgV1Archive::open(*data, *dir);
  ASSERT_TRUE(archive);
  for (const ArchiveFile& entry : entries) {
    base::MemorySource source(bytes_of(entry.data));
    ASSERT_TRUE(archive->add(entry.name, source, entry.data.size()));
  }
}

void GameArchiveRun::put_iv_img(std::string_view relative, const std::vector<ArchiveFile>& entries, bool enciphered) {
  const std::string path = game_file(relative);
  ASSERT_TRUE(platform::testing::write_file(files_, path, ""));
  auto file = open_file(files_, path, true);
  ASSERT_TRUE(file);
  ASSERT_TRUE(archives::ImgV3Archive::create(*file));
  auto archive = archives::ImgV3Archive::open(*file);
  ASSERT_TRUE(archive);
  for (const ArchiveFile& entry : entries) {
    base::MemorySource source(bytes_of(entry.data));
    ASSERT_TRUE(archive->add(entry.name, source, entry.data.size()));
  }
  if (!enciphered) return;
  // As the game ships them: the header's first 16 bytes and the table.
  std::vector<uint8_t> table(archives::img_v3::kHeaderSize + archive->entries().size() * archives::img_v3::kEntrySize);
  ASSERT_TRUE(archives::read_at(*file, 0, table));
  table.resize(archives::img_v3::kHeaderSize + base::load_u32le(table.data() + archives::img_v3::kTableSizeAt));
  ASSERT_TRUE(archives::read_at(*file, 0, table));
  auto cipher = archives::ArchiveCipher::create(test_archive_key());
  ASSERT_TRUE(cipher);
  cipher->encrypt(std::span(table).first(archives::img_v3::kEncipheredHeaderBytes));
  cipher->encrypt(std::span(table).subspan(archives::img_v3::kHeaderSize));
  ASSERT_TRUE(archives::write_at(*file, 0, table));
}

void GameArchiveRun::put_rpf(std::string_view relative, int version, const std::vector<ArchiveFile>& entries,
                             bool enciphered) {
  const std::string path = game_file(relative);
  ASSERT_TRUE(platform::testing::write_file(files_, path, ""));
  auto file = open_file(files_, path, true);
  ASSERT_TRUE(file);
  ASSERT_TRUE(archives::TRPFWriter::create(*file, version));
  auto writer = archives::TRPFWriter::open(*file);
  ASSERT_TRUE(writer);
  for (const ArchiveFile& entry : entries) {
    base::MemorySource source(bytes_of(entry.data));
    ASSERT_TRUE(writer->add_or_replace(entry.name, source, static_cast<uint32_t>(entry.data.size())));
  }
  if (!enciphered) return;
  std::vector<uint8_t> header(archives::rpf::kHeaderSize);
  ASSERT_TRUE(archives::read_at(*file, 0, header));
  std::vector<uint8_t> table(base::load_u32le(header.data() + archives::rpf::kTableSizeAt));
  ASSERT_TRUE(archives::read_at(*file, archives::rpf::kTableAt, table));
  auto cipher = archives::ArchiveCipher::create(test_archive_key());
  ASSERT_TRUE(cipher);
  cipher->encrypt(table);
  base::store_u32le(header.data() + archives::rpf::kEncryptedAt, 1);
  ASSERT_TRUE(archives::write_at(*file, archives::rpf::kTableAt, table));
  ASSERT_TRUE(archives::write_at(*file, 0, header));
}

std::vector<ArchiveFile> GameArchiveRun::archive_entries(std::string_view relative) {
  const std::string path = game_file(relative);
  auto file = open_file(files_, path, false);
  if (!file) return {{"<missing>", ""}};
  if (has_extension(path, ".rpf")) {
    auto writer = archives::TRPFWriter::open(*file, test_archive_key());
    EXPECT_TRUE(writer) << writer.error().message;
    if (!writer) return {{"<broken>", writer.error().message}};
    std::vector<ArchiveFile> entries;
    for (size_t i = 0; i < writer->entries().size(); ++i) {
      const archives::TRPFFile& entry = writer->entries()[i];
      if (entry.directory) {
        entries.push_back({"<dir> " + entry.name + " children=" + std::to_string(entry.last), ""});
        continue;
      }
      auto data = writer->read(i);
      EXPECT_TRUE(data);
      entries.push_back({entry.name, data ? std::string(data->begin(), data->end()) : "<unreadable>"});
    }
    return entries;
  }
  const std::string directory = archives::img_v1_directory_path(path);
  if (files_.file_exists(directory)) {
    auto dir = open_file(files_, directory, false);
    if (!dir) return {{"<missing directory>", ""}};
    auto archive = archives::ImgV1Archive::open(*file, *dir);
    EXPECT_TRUE(archive) << archive.error().message;
    if (!archive) return {{"<broken>", archive.error().message}};
    return entries_with_data(*archive);
  }
  auto archive = archives::ImgV3Archive::open(*file, test_archive_key());
  EXPECT_TRUE(archive) << archive.error().message;
  if (!archive) return {{"<broken>", archive.error().message}};
  return entries_with_data(*archive);
}

platform::testing::FolderHash GameArchiveRun::contents() {
  platform::testing::FolderHash hash = snapshot();
  platform::testing::FolderHash described;
  for (auto& [path, value] : hash) {
    const bool archive = has_extension(path, ".img") || has_extension(path, ".rpf");
    if (has_extension(path, ".dir") || value == "folder" || value == "link" || !archive) {
      // A ".dir" is described with its ".img".
      if (!has_extension(path, ".dir") || !files_.file_exists(game_file(path.substr(0, path.size() - 4) + ".img"))) {
        described[path] = value;
      }
      continue;
    }
    std::string text = "archive:";
    for (const ArchiveFile& entry : archive_entries(path)) text += " " + entry.name + "=" + base::MD5Hex(entry.data);
    described[path] = text;
  }
  return described;
}

std::unique_ptr<GameInstaller> GameArchiveRun::run_install(GtaArchiveGame game, const std::vector<Record>& records,
                                                           const GtaRunOptions& options) {
  const RunOptions& run = options.run;
  const std::string file = temp_.join(run.installer_name);
  std::string bytes;
  for (uint8_t b : records::testing::build_package(
           {{"V1", records::testing::mod_description(records::testing::installer_header(game_number(game)))}},
           records)) {
    bytes.push_back(static_cast<char>(b));
  }
  EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), file, bytes));
  auto installer = std::make_unique<GameInstaller>(files_, game, key_);
  engine::TRVActionManager& m = installer->manager();
  m.wFileName(file);
  m.LoadData();
  EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  EXPECT_EQ(m.game_number, game_number(game));
  m.wCurrentLanguage(run.language);
  m.AutoInstall = run.automatic;
  m.wGamePath(game_);
  m.uninstall_file_name = uninstaller_;
  m.create_uninstaller = !run.reinstall;
  m.silent = run.silent;
  if (options.prepare) options.prepare(m);
  m.Start();
  return installer;
}

std::unique_ptr<GameInstaller> GameArchiveRun::run_uninstall(GtaArchiveGame game) {
  auto installer = std::make_unique<GameInstaller>(files_, game, key_);
  engine::TRVActionManager& m = installer->manager();
  m.wFileName(uninstaller_);
  m.LoadData();
  EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  EXPECT_FALSE(m.Installator);
  m.AutoInstall = true;
  m.wGamePath(game_);
  m.Start();
  return installer;
}

std::vector<std::string> GameArchiveRun::undo_ids() {
  auto file = platform::native_file_system().open(uninstaller_, platform::Access::kRead, platform::share::kRead,
                                                  platform::Disposition::kOpenExisting);
  if (!file) return {"<no uninstall package>"};
  auto index = engine::walk_package(**file, [](std::string_view id) -> const engine::RecordKind* {
    if (id == "V1") return &records::mod_description_record_kind();
    if (id == "N3") return &gta_install_vc_record_kind();
    if (id == "N4") return &gta_delete_vc_record_kind();
    return nullptr;
  });
  EXPECT_TRUE(index) << index.error().message;
  if (!index) return {"<invalid uninstall package>"};
  std::vector<std::string> ids;
  for (const engine::RecordEntry& entry : index->install) ids.push_back(entry.identifier);
  return ids;
}

}  // namespace varnel::actions::testing
