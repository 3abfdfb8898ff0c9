#pragma once
// Builds an installer: a copy of the stub, the package written from a manifest with each
// record kind's pack function, and the trailer. The installer is written under a temporary
// name beside the output and renamed into place only when everything succeeded, so a bad
// manifest leaves nothing behind.
#include <string_view>

#include "base/result.h"
#include "platform/files.h"
#include "tools/pack/manifest.h"
#include "tools/pack/record_kinds.h"

namespace varnel::pack {

base::Status build_installer(const Manifest& manifest, const KindTable& kinds, std::string_view stub_path,
                             std::string_view out_path, platform::FileSystem& files);

}  // namespace varnel::pack
