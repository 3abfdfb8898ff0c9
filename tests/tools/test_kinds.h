#pragma once
// Small record kinds for testing the pack tool's machinery on its own:
//   "V1" note:  u32 length, then the text of key "text";
//   "N1" files: u32 count, then per table of "files": u32 name length, name, u32 size,
//               then the bytes of the file named by "source" (streamed, skipped by the walk).
#include <vector>

#include "engine/record_kind.h"
#include "tools/pack/record_kinds.h"

namespace varnel::pack::testing {

const KindTable& test_kinds();

}  // namespace varnel::pack::testing
