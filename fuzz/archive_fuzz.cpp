#include "archive_fuzz.h"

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

constexpr size_t kSplitBytes = 2;
constexpr uint8_t kKeyByte = 0x42;

void require(bool condition) {
  if (!condition) std::abort();
}

ArchiveKey fuzz_key() {
  ArchiveKey key{};
  key.fill(kKeyByte);
  return key;
}

template <class Archive>
void read_all(Archive& archive) {
  for (size_t i = 0; i < archive.entries().size(); ++i) (void)archive.read(i);
}

template <class Archive>
void change_img(Archive& archive, const Bytes& data) {
  read_all(archive);
  base::MemorySource added(data);
  require(archive.add("fuzz.dff", added, data.size()).ok());
  base::MemorySource replaced(data);
  require(archive.replace(0, "FUZZ.TXD", replaced, data.size()).ok());
  require(archive.rename(0, "renamed.dff").ok());
  require(archive.add_marker().ok());
  require(archive.remove(archive.entries().size() - 1).ok());
}

}  // namespace

Bytes fuzz_data(const Bytes& input) {
  return Bytes(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(input.size() / 2));
}

void fuzz_img_v1(const Bytes& input, const Bytes& data) {
  if (input.size() < kSplitBytes) return;
  const size_t split = (input[0] | (input[1] << 8)) % (input.size() - kSplitBytes + 1);
  MemoryFile directory(Bytes(input.begin() + kSplitBytes, input.begin() + kSplitBytes + split));
  MemoryFile contents(Bytes(input.begin() + kSplitBytes + split, input.end()));
  base::Result<ImgV1Archive> archive = ImgV1Archive::open(contents, directory);
  if (!archive) return;
  change_img(*archive, data);
  require(ImgV1Archive::open(contents, directory).ok());
}

void fuzz_img_v2(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  base::Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  if (!archive) return;
  change_img(*archive, data);
  require(ImgV2Archive::open(file).ok());
}

void fuzz_img_v3(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  base::Result<ImgV3Archive> archive = ImgV3Archive::open(file, fuzz_key());
  if (!archive) return;
  read_all(*archive);
  if (archive->read_only()) {
    require(ImgV3Archive::decrypt(file, fuzz_key()).ok());
    archive = ImgV3Archive::open(file);
    require(archive.ok());
  }
  base::MemorySource added(data);
  require(archive->add("fuzz.wdr", added, data.size()).ok());
  base::MemorySource replaced(data);
  require(archive->replace(0, replaced, data.size()).ok());
  require(archive->add_marker().ok());
  require(archive->remove(*archive->find("FUZZ.WDR")).ok());
  require(ImgV3Archive::open(file).ok());
}

void fuzz_rpf(const Bytes& input, const Bytes& data) {
  MemoryFile file(input);
  base::Result<TRPFWriter> writer = TRPFWriter::open(file, fuzz_key());
  if (!writer) return;
  for (size_t i = 0; i < writer->entries().size(); ++i) (void)writer->read(i);
  if (writer->read_only()) {
    require(TRPFWriter::decrypt(file, fuzz_key()).ok());
    writer = TRPFWriter::open(file);
    require(writer.ok());
  }
  for (const char* name : {"fuzz.wdr", "FUZZ.WDR", "other.dat"}) {
    base::MemorySource source(data);
    require(writer->add_or_replace(name, source, static_cast<uint32_t>(data.size())).ok());
  }
  require(writer->remove(*writer->find("other.dat")).ok());
  require(TRPFWriter::open(file).ok());
}

}  // namespace varnel::fuzz
