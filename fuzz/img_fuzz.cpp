// Opens arbitrary bytes as a game archive of every version (archive_fuzz.h); the first
// byte picks the version.
#include "archive_fuzz.h"

namespace {

enum Version : uint8_t { kV1, kV2, kV3, kRpf, kVersions };

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  using namespace varnel::fuzz;
  if (size == 0) return 0;
  const Bytes input(raw + 1, raw + size);
  const Bytes data = fuzz_data(input);
  switch (raw[0] % kVersions) {
    case kV1: fuzz_img_v1(input, data); break;
    case kV2: fuzz_img_v2(input, data); break;
    case kV3: fuzz_img_v3(input, data); break;
    case kRpf: fuzz_rpf(input, data); break;
  }
  return 0;
}
