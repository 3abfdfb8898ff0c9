// Archives written by other tools: an entry that claims sectors past the end of the file,
// entries that share sectors, other bytes after a name. Installs into them keep new data
// out of every sector an untouched entry claims, change nothing of those entries, and are
// undone byte for byte by an uninstall or a rollback. Archives that cannot be trusted are
// refused before anything changes.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/listing.h"
#include "actions/archives/rpf.h"
#include "gta_games_fixture.h"

namespace varnel::actions {
namespace {

using testing::delete_sa_record;
using testing::failing_record;
using testing::install_sa_record;
using testing::pattern;
using testing::Record;
using testing::StoredEntry;

constexpr std::string_view kImg = "models\\gta3.img";
constexpr std::string_view kDir = "models\\gta3.dir";
constexpr std::string_view kIvImg = "pc\\models\\cdimages\\vehicles.img";
constexpr std::string_view kRpf = "pc\\audio\\sfx.rpf";


void add_to_u32(std::string& bytes, size_t at, uint32_t more) {
  auto* field = reinterpret_cast<uint8_t*>(bytes.data() + at);
  base::store_u32le(field, base::load_u32le(field) + more);
}

void add_to_u16(std::string& bytes, size_t at, uint16_t more) {
  auto* field = reinterpret_cast<uint8_t*>(bytes.data() + at);
  base::store_u16le(field, static_cast<uint16_t>(base::load_u16le(field) + more));
}

// IMG versions 1 and 2 of entries a, b, c written one after another: a reaches one sector
// into b, c claims three sectors past the end, and the names of b and c carry 0xFF bytes
// after them. (Not a's: the run removes it, and its undo record keeps the name, not the
// bytes after it, so that it comes back zero-padded.)
void spoil_img_directory(std::string& bytes, size_t directory_at) {
  for (size_t i = 1; i < 3; ++i) {
    const size_t entry = directory_at + i * archives::img_entry::kSize;
    const size_t name_end = bytes.find('\0', entry + archives::img_entry::kNameAt);
    std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(name_end) + 1,
              bytes.begin() + static_cast<std::ptrdiff_t>(entry + archives::img_entry::kSize), '\xFF');
  }
  add_to_u32(bytes, directory_at + archives::img_entry::kSectorsAt, 1);
  add_to_u32(bytes, directory_at + 2 * archives::img_entry::kSize + archives::img_entry::kSectorsAt, 3);
}

struct Case {
  std::string name;
  GtaArchiveGame game;
  std::vector<std::string> files;  // the data file first
  std::function<void(platform::FileSystem&, const std::string& data_path)> write;
  std::function<void(std::string& bytes)> spoil;  // of the file holding the directory
  Record record;
  std::vector<std::string> untouched;  // entries the record leaves alone
};

const std::vector<StoredEntry> kEntries{{"a.wdr", pattern(3000, 'a')}, {"b.wdr", pattern(5000, 'b')},
                                        {"c.wdr", pattern(100, 'c')}};

std::vector<Case> cases() {
  const std::string img(kImg), iv(kIvImg), rpf(kRpf);
  const Record img_changes = install_sa_record({{img, "c.wdr", pattern(9000, 'x')}, {img, "new.wdr", pattern(7000, 'n')}});
  const Record removal = delete_sa_record({{img, "a.wdr", ""}});
  return {
      {"IMG 2", GtaArchiveGame::kSanAndreas, {img},
       [](platform::FileSystem& files, const std::string& path) { testing::write_sa_archive(files, path, kEntries); },
       [](std::string& bytes) { spoil_img_directory(bytes, archives::img_v2::kHeaderSize); }, img_changes, {"b.wdr"}},
      {"IMG 1", GtaArchiveGame::kViceCity, {img, std::string(kDir)},
       [](platform::FileSystem& files, const std::string& path) { testing::write_vc_archive(files, path, kEntries); },
       [](std::string& bytes) { spoil_img_directory(bytes, 0); }, img_changes, {"b.wdr"}},
      {"IMG 3", GtaArchiveGame::kGta4, {iv},
       [](platform::FileSystem& files, const std::string& path) { testing::write_iv_img(files, path, kEntries, false); },
       [](std::string& bytes) {
         const size_t table = archives::img_v3::kHeaderSize;
         add_to_u16(bytes, table + archives::img_v3::kBlocksAt, 1);
         add_to_u16(bytes, table + 2 * archives::img_v3::kEntrySize + archives::img_v3::kBlocksAt, 3);
       },
       install_sa_record({{iv, "c.wdr", pattern(9000, 'x')}, {iv, "a.wdr", "less"}, {iv, "new.wdr", pattern(7000, 'n')}}),
       {"b.wdr"}},
      {"RPF 2", GtaArchiveGame::kGta4, {rpf},
       [](platform::FileSystem& files, const std::string& path) { testing::write_rpf(files, path, 2, kEntries, false); },
       [](std::string& bytes) {
         // Entry 0 is the root; the files follow in order, a, b, then c last in the file.
         const size_t a = archives::rpf::kTableAt + archives::rpf::kEntrySize;
         add_to_u32(bytes, a + archives::rpf::kSizeAt, 2000);
         add_to_u32(bytes, a + 2 * archives::rpf::kEntrySize + archives::rpf::kSizeAt, 5000);
       },
       install_sa_record({{rpf, "c.wdr", pattern(9000, 'x')}, {rpf, "a.wdr", "less"}, {rpf, "new.wdr", pattern(7000, 'n')}}),
       {"b.wdr"}},
  };
}

// "" when the files are equal, else where the first of them differs.
std::string difference(const std::vector<std::string>& now, const std::vector<std::string>& before) {
  for (size_t i = 0; i < now.size(); ++i) {
    if (now[i] == before[i]) continue;
    size_t at = 0;
    while (at < now[i].size() && at < before[i].size() && now[i][at] == before[i][at]) ++at;
    return "file " + std::to_string(i) + " (" + std::to_string(now[i].size()) + " bytes, was " +
           std::to_string(before[i].size()) + ") differs from byte " + std::to_string(at);
  }
  return "";
}

struct Claimed {
  uint64_t begin = 0;
  uint64_t end = 0;
  bool operator==(const Claimed&) const = default;
};

class TolerableArchive : public testing::GameArchiveRun {
 protected:
  void put_spoiled(const Case& c) {
    c.write(files_, game_file(c.files.front()));
    std::string bytes = get(c.files.back());
    c.spoil(bytes);
    put(c.files.back(), bytes);
  }

  std::vector<std::string> bytes_of(const Case& c) {
    std::vector<std::string> bytes;
    for (const std::string& file : c.files) bytes.push_back(get(file));
    return bytes;
  }

  archives::ArchiveListing listing(const Case& c) {
    auto listed = archives::list_archive(files_, game_file(c.files.front()), std::nullopt);
    EXPECT_TRUE(listed.ok()) << listed.error().message;
    return listed.ok() ? std::move(*listed) : archives::ArchiveListing{};
  }

  static std::map<std::string, Claimed> claims(const archives::ArchiveListing& listing) {
    std::map<std::string, Claimed> claimed;
    for (const archives::ListedEntry& entry : listing.entries) {
      if (entry.directory) continue;
      claimed[entry.name] = {entry.offset * listing.unit, (entry.offset + entry.size) * listing.unit};
    }
    return claimed;
  }
};

TEST_F(TolerableArchive, InstallKeepsClearOfClaimedDataAndIsUndoneByteForByte) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    put_spoiled(c);
    const std::vector<std::string> before = bytes_of(c);
    const archives::ArchiveListing listed = listing(c);
    ASSERT_EQ(listed.consistency.count(archives::FindingKind::kPastEnd), 1u) << archives::format_listing(listed);
    ASSERT_EQ(listed.consistency.count(archives::FindingKind::kOverlap), 1u) << archives::format_listing(listed);
    const std::map<std::string, Claimed> claimed_before = claims(listed);

    std::vector<Record> records{c.record};
    if (c.game != GtaArchiveGame::kGta4) records.push_back(delete_sa_record({{c.files.front(), "a.wdr", ""}}));
    auto installed = run_install(c.game, records);
    ASSERT_FALSE(installed->manager().rollback_started);

    const std::map<std::string, Claimed> claimed_after = claims(listing(c));
    const std::string data_after = get(c.files.front());
    for (const std::string& name : c.untouched) {
      const Claimed kept = claimed_before.at(name);
      EXPECT_EQ(claimed_after.at(name), kept) << name;
      const auto held = [&](const std::string& data) {
        return data.substr(kept.begin, std::min<uint64_t>(kept.end, before.front().size()) - kept.begin);
      };
      EXPECT_EQ(held(data_after), held(before.front())) << name << "'s data was written over";
    }
    for (const auto& [name, range] : claimed_after) {
      if (claimed_before.contains(name) && claimed_before.at(name) == range) continue;
      for (const std::string& untouched : c.untouched) {
        const Claimed kept = claimed_before.at(untouched);
        EXPECT_TRUE(range.end <= kept.begin || kept.end <= range.begin)
            << name << " landed in sectors " << untouched << " claims";
      }
    }

    run_uninstall(c.game);
    EXPECT_EQ(difference(bytes_of(c), before), "") << "after the uninstall";

    put_spoiled(c);
    records.push_back(failing_record());
    auto rolled_back = run_install(c.game, records);
    EXPECT_TRUE(rolled_back->manager().rollback_started);
    EXPECT_EQ(difference(bytes_of(c), before), "") << "after the rollback";
  }
}

TEST_F(TolerableArchive, AFatalArchiveIsRefusedBeforeAnyChangeAndTheRunRollsBack) {
  const std::string img(kImg);
  put("data\\first.txt", "first");
  std::string bytes = "VER2";
  bytes += std::string("\xC8\0\0\0", 4);  // 200 entries in one sector
  bytes.resize(archives::kSectorSize, '\0');
  put(img, bytes);
  auto installed = run_install(GtaArchiveGame::kSanAndreas, {install_sa_record({{img, "a.dff", "data"}})});
  EXPECT_TRUE(installed->manager().rollback_started);
  EXPECT_EQ(get(img), bytes);
  ASSERT_EQ(installed->base.boxes.size(), 1u);
  EXPECT_NE(installed->base.boxes[0].find("\"models\\gta3.img\": broken archive: a directory of 200 entries runs past "
                                          "the end of the file (2048 bytes)"),
            std::string::npos)
      << installed->base.boxes[0];
}

}  // namespace
}  // namespace varnel::actions
