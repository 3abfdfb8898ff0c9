// Opens arbitrary bytes as a game archive of every version. A broken archive must be
// refused cleanly; one that opens must survive every change and still open afterwards.
// The first byte picks the version; version 1 splits the rest into directory and data.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "actions/archives/memory_file.h"

namespace {

using namespace varnel::archives;
using testing::MemoryFile;
using Bytes = std::vector<uint8_t>;

enum Version : uint8_t { kV1, kV2, kV3, kRpf, kVersions };

constexpr size_t kSplitBytes = 2;

void require(bool condition) {
  if (!condition) std::abort();
}

ArchiveKey fuzz_key() {
  ArchiveKey key{};
  key.fill(0x42);
  return key;
}

template <class Archive>
void read_all(Archive& archive, size_t count) {
  for (size_t i = 0; i < count; ++i) (void)archive.read(i);
}

template <class Archive>
void change_img(Archive& archive, const Bytes& data) {
  read_all(archive, archive.entries().size());
  varnel::base::MemorySource added(data);
  require(archive.add("fuzz.dff", added, data.size()).ok());
  varnel::base::MemorySource replaced(data);
  require(archive.replace(0, "FUZZ.TXD", replaced, data.size()).ok());
  require(archive.rename(0, "renamed.dff").ok());
  require(archive.add_marker().ok());
  require(archive.remove(archive.entries().size() - 1).ok());
}

void fuzz_v1(const Bytes& input, const Bytes& data) {
  if (input.size() < kSplitBytes) return;
  const size_t split = (input[0] | (input[1] << 8)) % (input.size() - kSplitBytes + 1);
  MemoryFile directory(Bytes(input.begin() + kSplitBytes, input.begin() + kSplitBytes + split));
  MemoryFile contents(Bytes(input.begin() + kSplitBytes + split, input.end()));
  varnel::base::Result<ImgV1Archive> archive = ImgV1Archive::open(contents, directory);
  if (!archive) return;
  change_img(*archive, data);
  require(ImgV1Archive::open(contents, directory).ok());
}

void fuzz_v2(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  varnel::base::Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  if (!archive) return;
  change_img(*archive, data);
  require(ImgV2Archive::open(file).ok());
}

void fuzz_v3(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  varnel::base::Result<ImgV3Archive> archive = ImgV3Archive::open(file, fuzz_key());
  if (!archive) return;
  read_all(*archive, archive->entries().size());
  if (archive->read_only()) {
    require(ImgV3Archive::decrypt(file, fuzz_key()).ok());
    archive = ImgV3Archive::open(file);
    require(archive.ok());
  }
  varnel::base::MemorySource added(data);
  require(archive->add("fuzz.wdr", added, data.size()).ok());
  varnel::base::MemorySource replaced(data);
  require(archive->replace(0, replaced, data.size()).ok());
  require(archive->add_marker().ok());
  require(ImgV3Archive::open(file).ok());
}

void fuzz_rpf(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  varnel::base::Result<TRPFWriter> writer = TRPFWriter::open(file, fuzz_key());
  if (!writer) return;
  for (size_t i = 0; i < writer->entries().size(); ++i) (void)writer->read(i);
  if (writer->read_only()) {
    require(TRPFWriter::decrypt(file, fuzz_key()).ok());
    writer = TRPFWriter::open(file);
    require(writer.ok());
  }
  for (const char* name : {"fuzz.wdr", "FUZZ.WDR", "other.dat"}) {
    varnel::base::MemorySource source(data);
    require(writer->add_or_replace(name, source, static_cast<uint32_t>(data.size())).ok());
  }
  require(TRPFWriter::open(file).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  if (size == 0) return 0;
  const Bytes input(raw + 1, raw + size);
  const Bytes data(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(input.size() / 2));
  switch (raw[0] % kVersions) {
    case kV1: fuzz_v1(input, data); break;
    case kV2: fuzz_v2(input, data); break;
    case kV3: fuzz_v3(input, data); break;
    case kRpf: fuzz_rpf(input, data); break;
  }
  return 0;
}
