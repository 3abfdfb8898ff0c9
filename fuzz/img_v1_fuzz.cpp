// Opens arbitrary bytes as one archive version only (archive_fuzz.h), so that the fuzzer
// spends all its time on that reader.
#include "archive_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* raw, size_t size) {
  const varnel::fuzz::Bytes input(raw, raw + size);
  varnel::fuzz::fuzz_img_v1(input, varnel::fuzz::fuzz_data(input));
  return 0;
}
