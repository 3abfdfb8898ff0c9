/*
 * Finds embedded skin pictures by name with a binary search over the generated, name-sorted table,
 * and decodes them as PNG.
 */
#include "assets_embed/skin_assets.h"

#include <algorithm>
#include <string>

#include "ui/picture_codec.h"

namespace varnel::assets {

// Defined in the source that the build generates from assets/skin.
extern const EmbeddedAsset kSkinAssets[];
extern const size_t kSkinAssetCount;

std::span<const EmbeddedAsset> skin_assets() { return {kSkinAssets, kSkinAssetCount}; }

std::span<const uint8_t> skin_asset_bytes(std::string_view name) {
  const std::span<const EmbeddedAsset> all = skin_assets();
  // lower_bound relies on the table being sorted by name. The equality check then turns a near
  // miss into an empty span.
  const auto found = std::lower_bound(all.begin(), all.end(), name,
                                      [](const EmbeddedAsset& asset, std::string_view key) { return asset.name < key; });
  if (found == all.end() || found->name != name) return {};
  return found->bytes;
}

base::Result<ui::Picture> skin_picture(std::string_view name) {
  const std::span<const uint8_t> bytes = skin_asset_bytes(name);
  // An empty span counts as missing, so an asset with no bytes also reports kFileNotFound.
  if (bytes.empty()) {
    return base::make_error(base::error::kFileNotFound, "no skin picture named \"" + std::string(name) + "\"");
  }
  return ui::decode_png(bytes);
}

}  // namespace varnel::assets
