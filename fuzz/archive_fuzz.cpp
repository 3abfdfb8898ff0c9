/*
 * Each entry point opens the input as one archive version and reads every entry whose claimed size
 * fits in the input. If every entry's claimed end also fits within kLargestClaimedEnd, it applies
 * a fixed series of changes to the same in-memory file and then opens that file again. A change
 * refused for lack of room ends the series quietly through changed(); any other failed change, and
 * any failed reopen, aborts through require. Version 3 and RPF archives that open read-only with
 * the fuzz key are deciphered in place and reopened without a key before any change.
 */
#include "archive_fuzz.h"

#include <algorithm>
#include <cstdlib>
#include <span>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/memory_file.h"
#include "actions/archives/rpf.h"

namespace varnel::fuzz {

namespace {

using namespace varnel::archives;
using archives::testing::MemoryFile;

// The two leading version 1 bytes that encode the split; they belong to neither file.
constexpr size_t kSplitBytes = 2;
constexpr uint8_t kKeyByte = 0x42;

// Aborting is how a broken rule shows up to the fuzzer as a crash.
void require(bool condition) {
  if (!condition) std::abort();
}

// A change may be refused only because the archive cannot grow: entries from other tools
// may claim sectors up to the end of what the offsets can hold. False when it was.
bool changed(uint32_t code) {
  require(code == 0 || code == base::error::kDiskFull);
  return code == 0;
}

// Data an entry claims past the end of the file reads as zeros: entries that claim more
// than the input holds are not read, so that a claim of terabytes costs nothing here.
bool worth_reading(uint64_t claimed, size_t input_size) { return claimed <= input_size; }

// New data goes past every claimed byte: past a claim of terabytes the file in memory would
// grow as large, so such archives are only read.
constexpr uint64_t kLargestClaimedEnd = 64 * 1024 * 1024;

// `end` maps an entry to the end of the data it claims; an archive with no entries passes.
template <class Entries, class End>
bool claims_fit_memory(const Entries& entries, End end) {
  return std::all_of(entries.begin(), entries.end(), [&](const auto& entry) { return end(entry) <= kLargestClaimedEnd; });
}

ArchiveKey fuzz_key() {
  ArchiveKey key{};
  key.fill(kKeyByte);
  return key;
}

template <class Archive>
void read_all(Archive& archive, size_t input_size) {
  // Results are discarded: only crashes and aborts count here.
  for (size_t i = 0; i < archive.entries().size(); ++i) {
    if (worth_reading(archive.entries()[i].data_bytes(), input_size)) (void)archive.read(i);
  }
}

template <class Archive>
void change_img(Archive& archive, const Bytes& data, size_t input_size) {
  read_all(archive, input_size);
  // Oversized claims still get read above, but such an archive is never changed.
  if (!claims_fit_memory(archive.entries(), [](const ImgEntry& entry) { return entry.data_end(); })) return;
  base::MemorySource added(data);
  // Entry 0 exists from here on even if the archive opened empty, so replacing and renaming entry
  // 0 always have a target, and the final remove takes whichever entry is last after the marker.
  if (!changed(archive.add("fuzz.dff", added, data.size()).code())) return;
  base::MemorySource replaced(data);
  if (!changed(archive.replace(0, "FUZZ.TXD", replaced, data.size()).code())) return;
  require(archive.rename(0, "renamed.dff").ok());
  if (!changed(archive.add_marker().code())) return;
  require(archive.remove(archive.entries().size() - 1).ok());
}

}  // namespace

Bytes fuzz_data(const Bytes& input) {
  // Rounds down: an input of 5 bytes gives 2 bytes of data, and an input of 1 byte gives none.
  return Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(input.size() / 2));
}

void fuzz_img_v1(const Bytes& input, const Bytes& data) {
  if (input.size() < kSplitBytes) return;
  // The modulus keeps the split within the bytes after the first two. For example, bytes 0x05 0x01
  // give 261, and with 100 input bytes 261 % 99 = 62, so the directory gets 62 bytes and the
  // contents get the other 36.
  const size_t split = (input[0] | (input[1] << 8)) % (input.size() - kSplitBytes + 1);
  MemoryFile directory(Bytes(input.begin() + kSplitBytes, input.begin() + kSplitBytes + split));
  MemoryFile contents(Bytes(input.begin() + kSplitBytes + split, input.end()));
  base::Result<ImgV1Archive> archive = ImgV1Archive::open(contents, directory);
  if (!archive) return;
  change_img(*archive, data, input.size());
  // Reopens the two memory files as the changes left them.
  require(ImgV1Archive::open(contents, directory).ok());
}

void fuzz_img_v2(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  base::Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  if (!archive) return;
  change_img(*archive, data, input.size());
  require(ImgV2Archive::open(file).ok());
}

void fuzz_img_v3(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  base::Result<ImgV3Archive> archive = ImgV3Archive::open(file, fuzz_key());
  if (!archive) return;
  for (size_t i = 0; i < archive->entries().size(); ++i) {
    const ImgV3Entry& entry = archive->entries()[i];
    // Version 3 entries give their claimed size as the distance from data_begin to data_end.
    if (worth_reading(entry.data_end() - entry.data_begin(), input.size())) (void)archive->read(i);
  }
  // The key given to open is kept for reading only. Changes need the file deciphered in place and
  // opened again without the key.
  if (archive->read_only()) {
    require(ImgV3Archive::decrypt(file, fuzz_key()).ok());
    archive = ImgV3Archive::open(file);
    require(archive.ok());
  }
  // Checked on the entries of the archive as it stands now, after any reopen.
  if (!claims_fit_memory(archive->entries(), [](const ImgV3Entry& entry) { return entry.data_end(); })) return;
  base::MemorySource added(data);
  if (!changed(archive->add("fuzz.wdr", added, data.size()).code())) return;
  base::MemorySource replaced(data);
  if (!changed(archive->replace(0, replaced, data.size()).code())) return;
  if (!changed(archive->add_marker().code())) return;
  require(archive->remove(*archive->find("FUZZ.WDR")).ok());
  require(ImgV3Archive::open(file).ok());
}

void fuzz_rpf(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  base::Result<TRPFWriter> writer = TRPFWriter::open(file, fuzz_key());
  if (!writer) return;
  for (size_t i = 0; i < writer->entries().size(); ++i) {
    if (worth_reading(writer->entries()[i].size, input.size())) (void)writer->read(i);
  }
  if (writer->read_only()) {
    require(TRPFWriter::decrypt(file, fuzz_key()).ok());
    writer = TRPFWriter::open(file);
    require(writer.ok());
  }
  // A directory holds no data and counts as ending at 0. The offset is widened before adding, so a
  // 32-bit offset plus a 32-bit size cannot wrap.
  const auto end = [](const TRPFFile& entry) { return entry.directory ? 0 : uint64_t{entry.offset} + entry.size; };
  if (!claims_fit_memory(writer->entries(), end)) return;
  // The second name differs from the first only in letter case.
  for (const char* name : {"fuzz.wdr", "FUZZ.WDR", "other.dat"}) {
    base::MemorySource source(data);
    if (!changed(writer->add_or_replace(name, source, static_cast<uint32_t>(data.size())).code())) return;
  }
  // The loop only reaches this line after all three calls succeeded, so "other.dat" was the last
  // name written.
  require(writer->remove(*writer->find("other.dat")).ok());
  require(TRPFWriter::open(file).ok());
}

}  // namespace varnel::fuzz
