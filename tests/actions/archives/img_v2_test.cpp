/*
 * Tests the one-file archive form: a header with a tag and an entry count, directory records after
 * it, and sector-aligned data later in the same file. build_v2 writes such a file by hand, while
 * open_ok, add_bytes, replace_bytes and read_named wrap the archive calls; tests reopen the same
 * MemoryFile to check what reached the bytes. Covered are read-back, case rules in lookup, reuse
 * of holes left by replacements, and an archive kept open placing data exactly where a freshly
 * opened one would. Also covered are data moving out of a growing directory's way, removal and its
 * rollback on a failed write, deferred new-entry slots, the marker, the name field width, refusal
 * of broken headers, and cut-off writes leaving a readable archive.
 */
#include "actions/archives/img_v2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "actions/archives/memory_file.h"

namespace varnel::archives {
namespace {

using testing::MemoryFile;

// One hand-placed entry: offset and size in sectors, a name, and the byte that fills its sectors.
struct Placed {
  uint32_t offset;
  uint32_t size;
  std::string name;
  uint8_t fill;
};

// Lays out an archive by hand: header, directory, each entry's sectors filled with its byte.
std::vector<uint8_t> build_v2(const std::vector<Placed>& entries, uint64_t length_sectors) {
  // length_sectors fixes the file size; the tag and count go at the start and record i at
  // kHeaderSize + i * img_entry::kSize.
  std::vector<uint8_t> bytes(length_sectors * kSectorSize, 0);
  std::copy(img_v2::kTag.begin(), img_v2::kTag.end(), bytes.begin());
  base::store_u32le(bytes.data() + img_v2::kCountAt, static_cast<uint32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    const Placed& p = entries[i];
    ImgEntryBytes raw = encode_img_entry({p.offset, p.size, p.name});
    std::copy(raw.begin(), raw.end(), bytes.begin() + img_v2::kHeaderSize + i * img_entry::kSize);
    // Data is only written when it fits inside the file, so records pointing past the end (the
    // "largest offset" case) stay in the directory without any data; the uint64_t sum keeps an
    // offset of 0xFFFFFFFF from wrapping around.
    if (p.size > 0 && uint64_t{p.offset} + p.size <= length_sectors) {
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(p.offset * kSectorSize), p.size * kSectorSize, p.fill);
    }
  }
  return bytes;
}

// Same idea as the other tests' pattern, with a step of 7: seed, seed + 7, and on, wrapping at
// 256.
std::vector<uint8_t> pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(seed + i * 7);
  return data;
}

// Expected read-back: the data zero-filled up to a whole number of sectors.
std::vector<uint8_t> padded(std::vector<uint8_t> data) {
  data.resize(round_up_units(data.size(), kSectorSize) * kSectorSize, 0);
  return data;
}

// Wraps the vector in a MemorySource of exactly data.size() bytes.
Status add_bytes(ImgV2Archive& archive, std::string_view name, const std::vector<uint8_t>& data) {
  base::MemorySource source(data);
  return archive.add(name, source, data.size());
}

Status replace_bytes(ImgV2Archive& archive, size_t index, std::string_view name, const std::vector<uint8_t>& data) {
  base::MemorySource source(data);
  return archive.replace(index, name, source, data.size());
}

ImgV2Archive open_ok(MemoryFile& file) {
  Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  EXPECT_TRUE(archive.ok()) << archive.error().message;
  return std::move(archive).value();
}

// Uses find's default rule and its first match; a missing name or a failed read gives an empty
// vector, which also stands for "no such entry" in InterruptedCase.
std::vector<uint8_t> read_named(ImgV2Archive& archive, std::string_view name) {
  std::optional<size_t> index = archive.find(name);
  if (!index) return {};
  Result<std::vector<uint8_t>> data = archive.read(*index);
  return data ? *data : std::vector<uint8_t>{};
}

TEST(ImgV2Test, WrittenEntriesReadBackAfterReopening) {
  MemoryFile file;
  // create writes an empty archive that open then accepts.
  ASSERT_TRUE(ImgV2Archive::create(file));
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> written = {
      {"one.dff", pattern(1, 1)},
      {"two.txd", pattern(kSectorSize, 2)},
      {"three.col", pattern(5000, 3)},
      {"four.ifp", pattern(128 * 1024 + 5, 4)}};  // passes the copy buffer twice, ends inside it
  {
    ImgV2Archive archive = open_ok(file);
    for (const auto& [name, data] : written) ASSERT_TRUE(add_bytes(archive, name, data));
  }
  ImgV2Archive archive = open_ok(file);
  EXPECT_EQ(std::vector<uint8_t>(file.bytes().begin(), file.bytes().begin() + 4),
            std::vector<uint8_t>(img_v2::kTag.begin(), img_v2::kTag.end()));
  ASSERT_EQ(archive.entries().size(), written.size());
  for (size_t i = 0; i < written.size(); ++i) {
    EXPECT_EQ(archive.entries()[i].name, written[i].first);
    // data_bytes is the entry's size in whole sectors, so it equals the padded length rather than
    // the written one.
    EXPECT_EQ(archive.entries()[i].data_bytes(), padded(written[i].second).size());
    EXPECT_EQ(*archive.read(i), padded(written[i].second)) << written[i].first;
  }
  // Every add keeps the file a whole number of sectors long.
  EXPECT_EQ(file.bytes().size() % kSectorSize, 0u);
}

TEST(ImgV2Test, NamesAreFoundWithoutRegardToCaseUnlessExactIsAsked) {
  // Two entries differ only in case, in sectors 1 and 2 of a three-sector file.
  MemoryFile file(build_v2({{1, 1, "bmyri.dff", 0xA1}, {2, 1, "BMYRI.DFF", 0xA2}}, 3));
  ImgV2Archive archive = open_ok(file);
  // find ignores case by default and returns the first match, while find_last returns the last;
  // with kExact only the matching spelling counts, and a name without its extension never matches.
  EXPECT_EQ(archive.find("Bmyri.Dff"), 0u);
  EXPECT_EQ(archive.find_last("bmyri.dff"), 1u);
  EXPECT_EQ(archive.find("BMYRI.DFF", NameMatch::kExact), 1u);
  EXPECT_EQ(archive.find_last("bmyri.dff", NameMatch::kExact), 0u);
  EXPECT_FALSE(archive.find("Bmyri.Dff", NameMatch::kExact));
  EXPECT_FALSE(archive.find("bmyri"));
}

TEST(ImgV2Test, ReplacedEntryTakesThePackageSpellingAndItsOldSectorsBecomeAHole) {
  // Layout: a.dff in sector 1, bmyri.dff in sectors 2 to 5, c.dff in sector 6; the file is seven
  // sectors long.
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}, {2, 4, "bmyri.dff", 0xB2}, {6, 1, "c.dff", 0xC3}}, 7));
  ImgV2Archive archive = open_ok(file);
  std::vector<uint8_t> bigger = pattern(5 * kSectorSize, 9);
  // The replaced entry takes the name as spelled in this call.
  ASSERT_TRUE(replace_bytes(archive, 1, "BMYRI.DFF", bigger));
  EXPECT_EQ(archive.entries()[1], (ImgEntry{7, 5, "BMYRI.DFF"}));  // no hole fits: the end

  std::vector<uint8_t> small = pattern(2 * kSectorSize, 4);
  ASSERT_TRUE(add_bytes(archive, "d.dff", small));
  // Two sectors go to offset 2, the first fit inside the four sectors bmyri.dff left.
  EXPECT_EQ(archive.entries()[3].offset, 2u);  // into the old four sectors

  ImgV2Archive reread = open_ok(file);
  // The lookup ignores case, so the new spelling "BMYRI.DFF" is still found under "bmyri.dff".
  EXPECT_EQ(read_named(reread, "bmyri.dff"), bigger);
  EXPECT_EQ(read_named(reread, "d.dff"), small);
  EXPECT_EQ(read_named(reread, "a.dff"), std::vector<uint8_t>(kSectorSize, 0xA1));
  EXPECT_EQ(read_named(reread, "c.dff"), std::vector<uint8_t>(kSectorSize, 0xC3));
}

TEST(ImgV2Test, ReplacementOfTheSameSizeAlsoMovesWhenTheHoleIsAnExactFit) {
  // The old sectors of the replaced entry still count as used during its own replacement.
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}, {2, 2, "b.dff", 0xB2}, {4, 1, "c.dff", 0xC3}}, 5));
  ImgV2Archive archive = open_ok(file);
  // b.dff's own two sectors are the only hole that fits, and they still count as used, so the
  // same-sized data goes to the file end, sector 5.
  ASSERT_TRUE(replace_bytes(archive, 1, "b.dff", pattern(2 * kSectorSize, 5)));
  EXPECT_EQ(archive.entries()[1].offset, 5u);
}

// One scripted run, comparing an archive kept open against one reopened before every step.
struct PlacementCase {
  const char* what;
  std::vector<uint8_t> archive;
  size_t first_sectors;    // the first two adds take this many sectors
  size_t most_sectors;     // later ones 1 to this many
  // When set, every step adds; otherwise later steps may also replace or remove.
  bool only_adds;
  int steps;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(PlacementTest, AnArchiveKeptOpenPlacesDataWhereAFreshlyOpenedOneWould) {
  // A freshly opened archive places its first write in one pass over all entries; one kept
  // open works from what it kept (a bound on its holes, then a finder) and must agree.
  const PlacementCase& c = GetParam();
  MemoryFile kept_file(c.archive);
  ImgV2Archive kept = open_ok(kept_file);
  MemoryFile fresh_file(c.archive);
  std::mt19937 generator(11);
  // The fixed seed makes each run repeat the same choices.
  const auto pick = [&](size_t count) { return static_cast<size_t>(generator() % count); };
  for (int step = 0; step < c.steps; ++step) {
    // Reopened from its file at every step, so its placement can draw only on what the bytes hold.
    ImgV2Archive fresh = open_ok(fresh_file);
    const size_t sectors = step < 2 ? c.first_sectors : 1 + pick(c.most_sectors);
    // 1 + (sectors - 1) * kSectorSize bytes round up to exactly `sectors` sectors: sectors = 3
    // gives 2 * kSectorSize + 1 bytes, which is three sectors.
    const std::vector<uint8_t> data = pattern(1 + (sectors - 1) * kSectorSize, static_cast<uint8_t>(step));
    const std::string name = "n" + std::to_string(step) + ".dff";
    const size_t count = kept.count();
    // Adds only while the archive is empty, during the first two steps, or when only_adds is set;
    // otherwise pick(5) gives an add for 0 to 2, a replace for 3 and a remove for 4.
    switch (count == 0 || step < 2 || c.only_adds ? 0 : pick(5)) {
      case 0:
      case 1:
      case 2:
        ASSERT_TRUE(add_bytes(kept, name, data));
        ASSERT_TRUE(add_bytes(fresh, name, data));
        break;
      case 3: {
        const size_t index = pick(count);
        ASSERT_TRUE(replace_bytes(kept, index, name, data));
        ASSERT_TRUE(replace_bytes(fresh, index, name, data));
        break;
      }
      default: {
        const size_t index = pick(count);
        ASSERT_TRUE(kept.remove(index));
        ASSERT_TRUE(fresh.remove(index));
      }
    }
    // Entries are compared after every step, so the first step where the two disagree is the one
    // reported.
    ASSERT_EQ(kept.entries(), fresh.entries()) << c.what << ", step " << step;
  }
  EXPECT_EQ(kept_file.bytes(), fresh_file.bytes()) << c.what;
}

std::vector<uint8_t> with_trailing_bytes(std::vector<uint8_t> bytes, size_t count) {
  // 700 bytes of 0x5A, not a whole sector, follow the last sector.
  bytes.resize(bytes.size() + count, 0x5A);
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlacementTest,
    ::testing::Values(
        // Twelve sectors past the last data open a hole in front of the first add at the end,
        // which the second add takes. The first data lies right behind the directory: as the
        // directory grows, the lowest data moves to the end again and again.
        PlacementCase{"random changes",
                      with_trailing_bytes(build_v2({{1, 3, "a.dff", 1}, {9, 1, "b.dff", 2}, {12, 6, "c.dff", 3}}, 30), 700),
                      5, 6, false, 300},
        // The lowest data also covers the start of the next: when it moves out of the
        // directory's way, a hole opens behind the next, which a later add takes.
        PlacementCase{"adds only, the lowest data reaching over the next",
                      build_v2({{1, 8, "a.dff", 1}, {4, 1, "b.dff", 2}, {9, 2, "c.dff", 3}}, 11), 2, 2, true, 90}));

// Entries whose directory ends `room` bytes before the first data at sector 1.
std::vector<Placed> directory_with_room(size_t room) {
  // How many records fit in the first sector after the header while leaving at least `room` bytes
  // free; entry i takes one sector at 1 + i, filled with i.
  size_t count = (kSectorSize - img_v2::kHeaderSize - room) / img_entry::kSize;
  std::vector<Placed> entries;
  for (size_t i = 0; i < count; ++i) {
    entries.push_back({static_cast<uint32_t>(1 + i), 1, "e" + std::to_string(i) + ".dff", static_cast<uint8_t>(i)});
  }
  return entries;
}

struct GrowthCase {
  const char* what;
  size_t room;
  bool first_moves;
};

class DirectoryGrowthTest : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(DirectoryGrowthTest, DataInTheWayOfTheDirectoryMovesToTheEnd) {
  const GrowthCase& c = GetParam();
  std::vector<Placed> entries = directory_with_room(c.room);
  // The header sector plus one sector per entry; this is also where a moved entry is expected to
  // land.
  const uint32_t end = static_cast<uint32_t>(entries.size() + 1);
  // Both an ordinary add and the marker add a record, so each must move data the directory would
  // grow into.
  for (bool marker : {false, true}) {
    MemoryFile file(build_v2(entries, end));
    ImgV2Archive archive = open_ok(file);
    if (marker) {
      ASSERT_TRUE(*archive.add_marker());
    } else {
      ASSERT_TRUE(add_bytes(archive, "new.dff", pattern(100, 1)));
    }
    // With 24 bytes left, one more record does not fit and e0 moves to the end; with 56 bytes it
    // fits and e0 stays at sector 1.
    EXPECT_EQ(archive.entries()[0].offset, c.first_moves ? end : 1u) << c.what << (marker ? " (marker)" : "");
    ImgV2Archive reread = open_ok(file);
    for (const Placed& p : entries) {
      // Every entry must read its own fill after reopening, whether it moved or not.
      EXPECT_EQ(read_named(reread, p.name), std::vector<uint8_t>(kSectorSize, p.fill)) << p.name;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DirectoryGrowthTest,
                         ::testing::Values(GrowthCase{"24 bytes of room", 24, true},
                                           GrowthCase{"56 bytes of room", 56, false}));

TEST(ImgV2Test, GrowingTheDirectoryMovesEveryEntryInItsWay) {
  // Two entries share the first data sector; moving only one would let the directory
  // overwrite the other's data.
  std::vector<Placed> entries = directory_with_room(24);
  // The last entry is turned into twin.dff, sharing e0's sector 1 and fill byte; the file keeps
  // its length, leaving that entry's old sector unused.
  entries.back() = {1, 1, "twin.dff", entries[0].fill};
  MemoryFile file(build_v2(entries, entries.size() + 1));
  ImgV2Archive archive = open_ok(file);
  ASSERT_TRUE(add_bytes(archive, "new.dff", pattern(10, 1)));
  ImgV2Archive reread = open_ok(file);
  for (const Placed& p : entries) {
    EXPECT_EQ(read_named(reread, p.name), std::vector<uint8_t>(kSectorSize, p.fill)) << p.name;
  }
}

TEST(ImgV2Test, RemovingAnEntryKeepsTheOthersInOrderAndLeavesTheDataAlone) {
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}, {2, 1, "b.dff", 0xB2}, {3, 1, "c.dff", 0xC3}}, 4));
  const std::vector<uint8_t> before = file.bytes();
  ImgV2Archive archive = open_ok(file);
  ASSERT_TRUE(archive.remove(1));
  ImgV2Archive reread = open_ok(file);
  ASSERT_EQ(reread.entries().size(), 2u);
  EXPECT_EQ(reread.entries()[0], (ImgEntry{1, 1, "a.dff"}));
  EXPECT_EQ(reread.entries()[1], (ImgEntry{3, 1, "c.dff"}));
  // Removal leaves the file length alone, and everything from sector 1 onward is unchanged; only
  // the header and directory differ.
  EXPECT_EQ(file.bytes().size(), before.size());
  EXPECT_TRUE(std::equal(before.begin() + kSectorSize, before.end(), file.bytes().begin() + kSectorSize));
}

TEST(ImgV2Test, RemovingTheOnlyEntryLeavesAnEmptyDirectory) {
  MemoryFile file(build_v2({{1, 2, "only.dff", 0x11}}, 3));
  ImgV2Archive archive = open_ok(file);
  ASSERT_TRUE(archive.remove(0));
  EXPECT_TRUE(open_ok(file).entries().empty());
  // The file keeps its three sectors; only the directory becomes empty.
  EXPECT_EQ(file.bytes().size(), 3 * kSectorSize);
}

// One run of changes, each checked on the spot, while the added entries' slots may wait.
struct RunStep {
  const char* what;
  // Runs the change on the given archive and returns its status.
  std::function<Status(ImgV2Archive&)> change;
};

// Steps run in this order on both archives; each index refers to the entries as they stand at that
// point.
std::vector<RunStep> run_steps() {
  const auto add = [](std::string name, size_t size, uint8_t seed) {
    return [=](ImgV2Archive& a) { return add_bytes(a, name, pattern(size, seed)); };
  };
  const auto read_back = [](std::string name, size_t size, uint8_t seed) {
    return [=](ImgV2Archive& a) -> Status {
      // A mismatch is turned into an error status, so the test fails on the step that reads wrong.
      if (read_named(a, name) != padded(pattern(size, seed))) return base::make_error(13, name + " reads wrong");
      return {};
    };
  };
  // b.dff starts in sectors 2 to 4; the replacement at step three moves it to the end and leaves
  // that hole for hole.dff. By the last step there are eight entries, so index 7 is n4.dff, added
  // the step before.
  return {
      {"adds at the end", add("n1.dff", 100, 1)},
      {"more adds", add("n2.dff", 3 * kSectorSize + 1, 2)},
      {"replacement at the end", [](ImgV2Archive& a) { return replace_bytes(a, 1, "B.DFF", pattern(5000, 3)); }},
      {"read of an entry not listed yet", read_back("n2.dff", 3 * kSectorSize + 1, 2)},
      {"read of replaced data", read_back("b.dff", 5000, 3)},
      {"add after it", add("n3.dff", 10, 5)},
      {"add into the hole b.dff left", add("hole.dff", kSectorSize, 6)},
      {"removal", [](ImgV2Archive& a) { return a.remove(0); }},
      {"rename", [](ImgV2Archive& a) { return a.rename(2, "renamed.dff"); }},
      {"replacement of an added entry", [](ImgV2Archive& a) { return replace_bytes(a, 3, "n3.dff", pattern(20, 7)); }},
      {"marker", [](ImgV2Archive& a) { return a.add_marker().ok() ? Status() : base::make_error(13, "marker"); }},
      {"add last, larger than any hole", add("n4.dff", 10 * kSectorSize, 8)},
      {"replacement of an entry not listed yet", [](ImgV2Archive& a) { return replace_bytes(a, 7, "n4.dff", pattern(30, 9)); }},
  };
}

TEST(ImgV2Test, DeferredNewEntriesLeaveTheSameBytesAsWritingThroughAndAReadableFileMeanwhile) {
  const std::vector<uint8_t> original =
      build_v2({{1, 1, "a.dff", 0xA1}, {2, 3, "b.dff", 0xB2}, {5, 1, "c.dff", 0xC3}}, 6);
  MemoryFile through(original);
  MemoryFile deferred(original);
  ImgV2Archive writing = open_ok(through);
  ImgV2Archive deferring = open_ok(deferred);
  // From here on this archive holds back the directory slots of new entries until
  // write_new_entries.
  deferring.defer_new_entries();
  for (const RunStep& step : run_steps()) {
    ASSERT_TRUE(step.change(writing)) << step.what;
    ASSERT_TRUE(step.change(deferring)) << step.what;
    ASSERT_EQ(deferring.entries(), writing.entries()) << step.what;
    // The file lists fewer entries, yet reads correctly: every entry it names holds its bytes.
    MemoryFile meanwhile(deferred.bytes());
    ImgV2Archive file_now = open_ok(meanwhile);
    for (const ImgEntry& entry : file_now.entries()) {
      EXPECT_EQ(read_named(file_now, entry.name), read_named(writing, entry.name)) << step.what << ": " << entry.name;
    }
  }
  // Before the flush the files must differ; otherwise nothing was held back and the test would
  // prove nothing.
  EXPECT_NE(deferred.bytes(), through.bytes()) << "nothing was deferred";
  ASSERT_TRUE(deferring.write_new_entries());
  // Once written, the deferred slots leave exactly the same bytes as writing each slot at once.
  EXPECT_EQ(deferred.bytes(), through.bytes());
}

// Passes calls to a memory file and fails one write, as a passing lock by another program does.
class OneFailingWrite final : public platform::File {
 public:
  // left_ counts writes down to the one numbered failing_write.
  OneFailingWrite(MemoryFile& file, int failing_write) : file_(file), left_(failing_write) {}
  Result<size_t> read_some(std::span<uint8_t> out) override { return file_.read_some(out); }
  Status write_all(std::span<const uint8_t> data) override {
    // Only that write fails, without touching the memory file; after it, left_ goes negative and
    // never reaches zero again, so every later write passes through.
    if (--left_ == 0) return base::make_error(base::error::kLockViolation, "locked");
    return file_.write_all(data);
  }
  Result<uint64_t> seek(int64_t offset, platform::SeekFrom from) override { return file_.seek(offset, from); }
  Result<uint64_t> position() override { return file_.position(); }
  Result<uint64_t> size() override { return file_.size(); }
  Status truncate_here() override { return file_.truncate_here(); }
  Status flush() override { return file_.flush(); }

 private:
  MemoryFile& file_;
  int left_;
};

TEST(ImgV2Test, RemovalThatFailsPartWayPutsTheDirectoryBack) {
  // The first write shifts the entries, the second sets the count.
  for (int failing_write : {1, 2}) {
    MemoryFile memory(build_v2({{1, 1, "a.dff", 0xA1}, {2, 1, "b.dff", 0xB2}, {3, 1, "c.dff", 0xC3}}, 4));
    const std::vector<uint8_t> before = memory.bytes();
    OneFailingWrite file(memory, failing_write);
    Result<ImgV2Archive> archive = ImgV2Archive::open(file);
    ASSERT_TRUE(archive.ok());
    // Whichever write fails, the file ends up byte for byte as before and the archive still lists
    // all three entries.
    EXPECT_FALSE(archive->remove(0)) << failing_write;
    EXPECT_EQ(memory.bytes(), before) << failing_write;
    EXPECT_EQ(archive->entries().size(), 3u) << failing_write;
  }
}

TEST(ImgV2Test, RenamedEntryKeepsItsData) {
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}, {2, 1, "b.dff", 0xB2}}, 3));
  ImgV2Archive archive = open_ok(file);
  ASSERT_TRUE(archive.rename(1, "renamed.txd"));
  ImgV2Archive reread = open_ok(file);
  EXPECT_FALSE(reread.find("b.dff"));
  EXPECT_EQ(read_named(reread, "renamed.txd"), std::vector<uint8_t>(kSectorSize, 0xB2));
}

TEST(ImgV2Test, MarkerIsAddedOnceAsOneZeroSectorAtTheEnd) {
  // The file is three sectors long, so the marker is expected at sector 3.
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}, {2, 1, "QTZ.DFF", 0xB2}}, 3));
  ImgV2Archive archive = open_ok(file);
  ASSERT_EQ(archive.add_marker().value(), true);  // the name compares exactly
  EXPECT_EQ(archive.entries().back(), (ImgEntry{3, 1, std::string(img_v2::kMarkerName)}));
  const std::vector<uint8_t> marked = file.bytes();
  // The marker's one sector at the end of the file is all zeros.
  EXPECT_EQ(std::vector<uint8_t>(marked.begin() + 3 * kSectorSize, marked.end()), std::vector<uint8_t>(kSectorSize, 0));

  ImgV2Archive reread = open_ok(file);
  // A reopened archive finds the marker and adds nothing, leaving the bytes unchanged.
  EXPECT_EQ(reread.add_marker().value(), false);
  EXPECT_EQ(file.bytes(), marked);
}

TEST(ImgV2Test, NamesAreBoundedByTheirField) {
  // A name exactly as wide as the field is stored without a terminator and still read back and
  // found.
  const std::string exact(img_entry::kNameWidth, 'n');
  const std::string longer = std::string(img_entry::kNameWidth, 'm') + ".dff";
  MemoryFile file;
  ASSERT_TRUE(ImgV2Archive::create(file));
  ImgV2Archive archive = open_ok(file);
  ASSERT_TRUE(add_bytes(archive, exact, pattern(10, 1)));
  ASSERT_TRUE(add_bytes(archive, longer, pattern(10, 2)));
  ImgV2Archive reread = open_ok(file);
  EXPECT_EQ(reread.find(exact), 0u);
  // The longer name is stored cut to the field width.
  EXPECT_EQ(reread.entries()[1].name, longer.substr(0, img_entry::kNameWidth));
  // Cut to its field, a longer name never matches again and is added anew each time.
  EXPECT_FALSE(reread.find(longer));
}

TEST(ImgV2Test, DataNeverGoesOverTheHeaderOfAnArchiveWithoutSectors) {
  // A file holding only the header, shorter than one sector.
  std::vector<uint8_t> header(img_v2::kTag.begin(), img_v2::kTag.end());
  header.resize(img_v2::kHeaderSize, 0);
  MemoryFile file(header);
  ImgV2Archive archive = open_ok(file);
  ASSERT_TRUE(add_bytes(archive, "a.dff", pattern(3, 7)));
  ImgV2Archive reread = open_ok(file);
  // The data goes to sector 1, not sector 0 where the header lies.
  EXPECT_EQ(reread.entries()[0].offset, 1u);
  EXPECT_EQ(reread.read(0).value(), padded(pattern(3, 7)));
}

TEST(ImgV2Test, ShortDataSourceFailsAndLeavesTheDirectoryAsItWas) {
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}}, 2));
  ImgV2Archive archive = open_ok(file);
  std::vector<uint8_t> data = pattern(100, 1);
  base::MemorySource source(data);
  // The source holds 100 bytes but 5000 are promised, so the add fails with kHandleEof.
  EXPECT_EQ(archive.add("b.dff", source, 5000).code(), base::error::kHandleEof);
  ImgV2Archive reread = open_ok(file);
  EXPECT_EQ(reread.entries().size(), 1u);
  // Neither the file nor the archive's own list gains the entry.
  EXPECT_EQ(archive.entries().size(), 1u);
}

TEST(ImgV2Test, IndexOutsideTheDirectoryIsRefused) {
  MemoryFile file(build_v2({{1, 1, "a.dff", 0xA1}}, 2));
  ImgV2Archive archive = open_ok(file);
  // Index 1 is one past the only entry.
  EXPECT_FALSE(archive.read(1).ok());
  EXPECT_FALSE(archive.remove(1));
  EXPECT_FALSE(archive.rename(5, "x"));
  EXPECT_FALSE(replace_bytes(archive, 1, "x", pattern(1, 1)));
}

struct BrokenCase {
  const char* what;
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> with_count(std::vector<uint8_t> bytes, uint32_t count) {
  // Overwrites only the count field, leaving the records as they were.
  base::store_u32le(bytes.data() + img_v2::kCountAt, count);
  return bytes;
}

class BrokenImgV2Test : public ::testing::TestWithParam<BrokenCase> {};

TEST_P(BrokenImgV2Test, IsRefusedAsInvalidData) {
  // Each case must fail to open with kInvalidData and a message that contains "broken archive".
  MemoryFile file(GetParam().bytes);
  Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  ASSERT_FALSE(archive.ok());
  EXPECT_EQ(archive.code(), base::error::kInvalidData);
  EXPECT_NE(archive.error().message.find("broken archive"), std::string::npos) << archive.error().message;
}

// Short headers, counts whose records run past the file or overflow, an offset that runs past the
// end, and data in sector 0 lying over the header and directory.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenImgV2Test,
    ::testing::Values(BrokenCase{"empty file", {}}, BrokenCase{"tag only", {'V', 'E', 'R', '2'}},
                      BrokenCase{"header cut short", {'V', 'E', 'R', '2', 1, 0, 0}},
                      BrokenCase{"count beyond the file", with_count(build_v2({{1, 1, "a", 1}}, 2), 64)},
                      BrokenCase{"largest count", with_count(build_v2({}, 1), 0xFFFFFFFF)},
                      BrokenCase{"largest offset", build_v2({{0xFFFFFFFF, 1, "a", 1}}, 1)},
                      BrokenCase{"data over the directory", build_v2({{0, 1, "a", 1}}, 1)}));

struct InterruptedCase {
  const char* what;
  std::function<Status(ImgV2Archive&)> change;
  std::string changed_name;           // the one entry the change touches
  std::vector<uint8_t> data_before;   // empty: the entry did not exist
  std::vector<uint8_t> data_after;    // empty: the entry no longer exists
  std::vector<std::string> also_added = {};  // other entries the change adds
};

std::vector<InterruptedCase> interrupted_cases(const std::vector<Placed>& entries) {
  // 3 * kSectorSize + 5 bytes, which take four sectors.
  std::vector<uint8_t> data = pattern(3 * kSectorSize + 5, 3);
  auto sector_of = [](uint8_t fill) { return std::vector<uint8_t>(kSectorSize, fill); };
  auto marker = [](ImgV2Archive& a) -> Status {
    Result<bool> added = a.add_marker();
    if (!added) return added.error();
    return {};
  };
  return {
      {"add that grows the directory", [data](ImgV2Archive& a) { return add_bytes(a, "new.dff", data); }, "new.dff",
       {}, padded(data)},
      {"replace", [data](ImgV2Archive& a) { return replace_bytes(a, 5, "e5.dff", data); }, "e5.dff",
       sector_of(entries[5].fill), padded(data)},
      {"remove", [](ImgV2Archive& a) { return a.remove(7); }, "e7.dff", sector_of(entries[7].fill), {}},
      {"marker", marker, std::string(img_v2::kMarkerName), {}, sector_of(0)},
      {"adds whose slots are written together",
       [data](ImgV2Archive& a) {
         // Three adds whose slots are held back, then written together by write_new_entries.
         a.defer_new_entries();
         for (const char* name : {"deferred1.dff", "new.dff", "deferred2.dff"}) {
           if (Status status = add_bytes(a, name, data); !status) return status;
         }
         return a.write_new_entries();
       },
       "new.dff", {}, padded(data), {"deferred1.dff", "deferred2.dff"}},
  };
}

TEST(ImgV2Test, InterruptedChangeLeavesAReadableArchiveWithEveryOtherEntryIntact) {
  const std::vector<Placed> entries = directory_with_room(24);
  const std::vector<uint8_t> original = build_v2(entries, entries.size() + 1);
  constexpr uint64_t kStep = 97;  // lands inside and between the separate writes
  for (const InterruptedCase& c : interrupted_cases(entries)) {
    bool finished = false;
    // Each round copies the original afresh and allows 97 more bytes of writes, until the change
    // finally succeeds.
    for (uint64_t budget = 0; !finished; budget += kStep) {
      MemoryFile file(original);
      ImgV2Archive archive = open_ok(file);
      file.fail_writes_after(budget);
      finished = c.change(archive).ok();
      // A copy of the bytes, opened without the write fault.
      MemoryFile after(file.bytes());
      Result<ImgV2Archive> reread = ImgV2Archive::open(after);
      ASSERT_TRUE(reread.ok()) << c.what << " cut after " << budget << ": " << reread.error().message;
      for (const Placed& p : entries) {
        // The changed entry is checked separately below; every other entry must keep its data.
        if (p.name == c.changed_name) continue;
        EXPECT_EQ(read_named(*reread, p.name), std::vector<uint8_t>(kSectorSize, p.fill))
            << c.what << " cut after " << budget << ": " << p.name;
      }
      // No slot the directory has not written yet is counted in.
      for (const ImgEntry& entry : reread->entries()) {
        // An entry the change could not have written must never appear, such as a half-written
        // slot counted in too early.
        const bool known = entry.name == c.changed_name ||
                           std::ranges::count(c.also_added, entry.name) + std::ranges::count_if(entries, [&](const Placed& p) {
                             return p.name == entry.name;
                           }) > 0;
        EXPECT_TRUE(known) << c.what << " cut after " << budget << ": \"" << entry.name << "\"";
      }
      std::vector<uint8_t> now = read_named(*reread, c.changed_name);
      // The changed entry holds either its old data or its new data, never a mix; empty means
      // absent.
      EXPECT_TRUE(now == c.data_before || now == c.data_after) << c.what << " cut after " << budget;
      if (finished) {
        // Once the change reports success, only the new state is acceptable.
        EXPECT_EQ(now, c.data_after) << c.what;
      }
    }
  }
}

}  // namespace
}  // namespace varnel::archives
