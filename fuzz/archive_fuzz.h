#pragma once
// Arbitrary bytes opened as a game archive of one version. A broken archive must be refused
// cleanly; one that opens must survive every change (adding, replacing, removing, the
// marker) and still open afterwards. `data` is what the changes write.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace varnel::fuzz {

using Bytes = std::vector<uint8_t>;

// Version 1: the first two bytes tell where the directory ends and the data begins.
void fuzz_img_v1(const Bytes& input, const Bytes& data);
void fuzz_img_v2(const Bytes& input, const Bytes& data);
// Enciphered archives are read with a fuzz key, then deciphered in place and changed.
void fuzz_img_v3(const Bytes& input, const Bytes& data);
void fuzz_rpf(const Bytes& input, const Bytes& data);

// The changes' data: the first half of the input.
Bytes fuzz_data(const Bytes& input);

}  // namespace varnel::fuzz
