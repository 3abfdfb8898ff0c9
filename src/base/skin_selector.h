#pragma once
// The Skin Selector: a mod that holds replacement skins in an archive of its own. Its entry
// in the replacement-model catalogue is chosen like a model, but installing for it needs
// that archive, and the picture page never shows it as replaced and sorts it first.
#include <cstdint>

namespace varnel::base {

// The Skin Selector's model id in catalogues, mod data and pictures.
inline constexpr uint32_t kSkinSelectorModelId = 43948;

}  // namespace varnel::base
