/*
 * Builds an installer package from test records, runs it through the action manager together with
 * the archive actions of one game, and replays the uninstaller it leaves, either whole or one undo
 * record at a time. run_install writes the package to a temporary file, loads it, sets language,
 * mode, game folder and uninstaller path, then starts the run. run_uninstall and
 * run_undo_records_newest_first read the uninstaller at uninstaller_, so they need a run_install
 * before them. expect_rollback_at_every_fault repeats run_install under one injected fault after
 * another. Every GameInstaller gets key_, which only the GTA IV install action takes.
 */
#include "gta_games_fixture.h"

#include "actions/gta_archive_vc_iv.h"
#include "actions/gta_install_iv.h"
#include "engine/package_format.h"
#include "platform/testing/test_files.h"

namespace varnel::actions::testing {

namespace {

// The game's number from gta_archive_games(), or 0 when no entry matches. run_install writes it
// into the package header and checks that the manager reads the same value back.
uint32_t game_number(GtaArchiveGame game) {
  for (const GtaGameInfo& info : gta_archive_games()) {
    if (info.game == game) return info.number;
  }
  return 0;
}

}  // namespace

// The record removes an entry from an archive no test creates, so opening it fails. Listed after
// other records, it makes the run roll back what they did.
Record failing_record() { return delete_sa_record({{"models\\missing.img", "x.dff", ""}}); }

// For example, seed 'a' gives 'a', 'b', ... up to 'a' + 22, then starts again at 'a' on byte 23.
std::string pattern(size_t size, char seed) {
  std::string data(size, '\0');
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<char>(seed + i % 23);
  return data;
}

GameInstaller::GameInstaller(platform::FileSystem& files, GtaArchiveGame game,
                             const std::optional<archives::ArchiveKey>& key)
    : base(files), archive_actions(make_gta_archive_actions(game, files)) {
  // Only a front action that is the GTA IV install takes the key. Other games' actions get none.
  if (auto* install = dynamic_cast<TRVActionGTAInstallIV*>(archive_actions.front().get())) install->wArchiveKey(key);
  for (auto& action : archive_actions) {
    action->wActionManager(&base.manager);
    // Each action reports errors through the manager's own handler, and gets the manager so it can
    // reach the run.
    action->OnError = base.manager.OnError;
  }
}

void GameArchiveRun::put_vc_archive(std::string_view relative, const std::vector<StoredEntry>& entries) {
  write_vc_archive(files_, game_file(relative), entries);
}

void GameArchiveRun::put_iv_img(std::string_view relative, const std::vector<StoredEntry>& entries, bool enciphered) {
  write_iv_img(files_, game_file(relative), entries, enciphered);
}

void GameArchiveRun::put_rpf(std::string_view relative, int version, const std::vector<StoredEntry>& entries,
                             bool enciphered) {
  write_rpf(files_, game_file(relative), version, entries, enciphered);
}

std::vector<StoredEntry> GameArchiveRun::archive_entries(std::string_view relative) {
  return read_archive_entries(files_, game_file(relative));
}

platform::testing::FolderHash GameArchiveRun::contents() { return describe_game_folder(files_, game_); }

std::unique_ptr<GameInstaller> GameArchiveRun::run_install(GtaArchiveGame game, const std::vector<Record>& records,
                                                           const GtaRunOptions& options) {
  const RunOptions& run = options.run;
  const std::string file = temp_.join(run.installer_name);
  std::string bytes;
  // The package holds a V1 description whose installer header carries the game number, followed by
  // the given records. Its bytes are copied into a string for write_file.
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
  // LoadError() holds a result that converts to true on success. On failure its message is
  // printed.
  EXPECT_TRUE(m.LoadError()) << m.LoadError().error().message;
  EXPECT_EQ(m.game_number, game_number(game));
  m.wCurrentLanguage(run.language);
  m.AutoInstall = run.automatic;
  m.wGamePath(game_);
  m.uninstall_file_name = uninstaller_;
  // A reinstall run writes no uninstaller, so the uninstaller from the earlier run stays in place.
  m.create_uninstaller = !run.reinstall;
  m.silent = run.silent;
  // The prepare hook can change any manager setting after the defaults above and before Start().
  if (options.prepare) options.prepare(m);
  m.Start();
  return installer;
}

std::unique_ptr<GameInstaller> GameArchiveRun::run_uninstall(GtaArchiveGame game) {
  auto installer = std::make_unique<GameInstaller>(files_, game, key_);
  run_uninstaller(installer->manager(), uninstaller_, game_);
  return installer;
}

void GameArchiveRun::run_undo_records_newest_first(GtaArchiveGame game) {
  platform::FileSystem& native = platform::native_file_system();
  // The whole uninstaller is read first. Its bytes are sliced below, while the opened file is only
  // walked to find where each record lies.
  auto bytes = platform::testing::read_file(native, uninstaller_);
  ASSERT_TRUE(bytes);
  auto file = native.open(uninstaller_, platform::Access::kRead, platform::share::kRead,
                          platform::Disposition::kOpenExisting);
  ASSERT_TRUE(file);
  // The walk knows only V1, N3 and N4. Any other id gets no kind.
  auto index = engine::walk_package(**file, [](std::string_view id) -> const engine::RecordKind* {
    if (id == "V1") return &records::mod_description_record_kind();
    if (id == "N3") return &gta_install_sa_record_kind();
    return id == "N4" ? &gta_delete_sa_record_kind() : nullptr;
  });
  ASSERT_TRUE(index) << index.error().message;
  // Releases the read handle before new files are written and uninstallers run.
  file->reset();
  // Walks index->install from the end, so the newest record runs first.
  for (auto record = index->install.rbegin(); record != index->install.rend(); ++record) {
    // Each one-record package is the bytes before the install count, a count of 1, that record's
    // header and payload, and a fresh trailer carrying the program size.
    std::string one = bytes->substr(0, index->install_count_offset);
    base::MemorySink tail;
    ASSERT_TRUE(engine::write_count(tail, 1));
    one.append(reinterpret_cast<const char*>(tail.bytes().data()), tail.bytes().size());
    one += bytes->substr(record->offset, engine::kRecordHeaderSize + record->payload_size);
    base::MemorySink trailer;
    ASSERT_TRUE(engine::write_trailer(trailer, index->program_size));
    one.append(reinterpret_cast<const char*>(trailer.bytes().data()), trailer.bytes().size());
    // Named by the record's identifier. A later record with the same id overwrites a file that has
    // already been run.
    const std::string path = temp_.join("Undo " + record->identifier + ".exe");
    ASSERT_TRUE(platform::testing::write_file(native, path, one));
    GameInstaller undo(files_, game, key_);
    run_uninstaller(undo.manager(), path, game_);
  }
}

void GameArchiveRun::expect_rollback_at_every_fault(GtaArchiveGame game, const std::function<void()>& put_archives,
                                                    std::string_view path_part, const std::vector<Record>& records) {
  using platform::testing::Fault;
  using platform::testing::Operation;
  // Past the first entries of a table, into what an addition shifts.
  constexpr size_t kShortWrite = 40;
  for (Operation operation : {Operation::kWrite, Operation::kRename, Operation::kOpen}) {
    // nth counts matching calls from 1. Each pass starts from freshly built archives.
    for (uint64_t nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(platform::testing::operation_name(operation)) + " " + std::to_string(nth));
      put_archives();
      const auto before = contents();
      // The fault hits only the nth call of this operation on a path containing path_part. A
      // failing write first lets kShortWrite bytes through.
      files_.add_fault(Fault::nth_call(operation, nth).on_paths_containing(std::string(path_part)).writing_first(kShortWrite));
      const uint64_t injected = files_.injected();
      auto run = run_install(game, records);
      files_.clear_faults();
      // An unchanged injected count means no nth call happened. That run finished without a fault,
      // so it is not checked, and the next operation begins.
      if (files_.injected() == injected) break;  // past the last such call: the install went through
      EXPECT_TRUE(run->manager().rollback_started);
      EXPECT_EQ(platform::testing::describe_changes(before, contents()), "");
    }
  }
}

// Lists the uninstaller's record ids, reading them with the V1 kind and the Vice City install and
// delete kinds.
std::vector<std::string> GameArchiveRun::undo_ids() {
  return undo_record_ids(uninstaller_, {&records::mod_description_record_kind(), &gta_install_vc_record_kind(),
                                        &gta_delete_vc_record_kind()});
}

}  // namespace varnel::actions::testing
