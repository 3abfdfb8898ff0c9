#pragma once
// The skin pictures of assets/skin, embedded into the program at build time, by file name
// without ".png" ("check_box", "PngImage_1", ...).
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"
#include "ui/picture.h"

namespace varnel::assets {

struct EmbeddedAsset {
  std::string_view name;
  std::span<const uint8_t> bytes;  // the PNG file as it is
};

// Every embedded picture, sorted by name.
std::span<const EmbeddedAsset> skin_assets();

// The PNG bytes of one picture; empty when there is none of that name.
std::span<const uint8_t> skin_asset_bytes(std::string_view name);

// One picture decoded; kFileNotFound when there is none of that name.
base::Result<ui::Picture> skin_picture(std::string_view name);

}  // namespace varnel::assets
