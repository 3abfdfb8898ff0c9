// Opens arbitrary bytes as a game archive. A broken archive must be refused cleanly; one that
// opens must survive every change and still open afterwards.
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "actions/archives/img_v2.h"
#include "actions/archives/memory_file.h"

namespace {

using varnel::archives::ImgV2Archive;
using varnel::archives::testing::MemoryFile;

void require(bool condition) {
  if (!condition) std::abort();
}

void change_img_v2(const std::vector<uint8_t>& bytes) {
  MemoryFile file(bytes);
  varnel::base::Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  if (!archive) return;
  for (size_t i = 0; i < archive->entries().size(); ++i) require(archive->read(i).ok());
  const std::vector<uint8_t> data(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(bytes.size() / 2));
  varnel::base::MemorySource added(data);
  require(archive->add("fuzz.dff", added, data.size()).ok());
  varnel::base::MemorySource replaced(data);
  require(archive->replace(0, "FUZZ.TXD", replaced, data.size()).ok());
  require(archive->rename(0, "renamed.dff").ok());
  require(archive->add_marker().ok());
  require(archive->remove(archive->entries().size() - 1).ok());
  MemoryFile after(file.bytes());
  require(ImgV2Archive::open(after).ok());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<uint8_t> bytes(data, data + size);
  change_img_v2(bytes);
  return 0;
}
