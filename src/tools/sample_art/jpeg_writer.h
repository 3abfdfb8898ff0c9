#pragma once
// Baseline JPEG files of our pictures (the sample's screenshots), through libjpeg.
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "ui/picture.h"

namespace varnel::tools::sample_art {

// Alpha is dropped. `quality` runs from 1 to 100 as in libjpeg.
base::Result<std::vector<uint8_t>> encode_jpeg(const ui::Picture& picture, int quality);

}  // namespace varnel::tools::sample_art
