#pragma once
// varnel-pack inspect: the map of an installer or uninstall package, every payload walked
// by its kind, as text or as one JSON object.
#include <string>
#include <string_view>

#include "base/result.h"
#include "platform/files.h"
#include "tools/pack/record_kinds.h"

namespace varnel::pack {

enum class InspectFormat { kText, kJson };

base::Result<std::string> inspect_package(std::string_view path, const KindTable& kinds, InspectFormat format,
                                          platform::FileSystem& files);

}  // namespace varnel::pack
