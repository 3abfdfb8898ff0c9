#include "tools/pack/record_kinds.h"

#include <array>

namespace varnel::pack {

const engine::RecordKind* KindTable::find(std::string_view identifier, std::string_view variant) const {
  for (const engine::RecordKind* kind : kinds_) {
    if (kind->identifier == identifier && (variant.empty() || kind->variant == variant)) return kind;
  }
  return nullptr;
}

const KindTable& record_kinds() {
  static const std::array<const engine::RecordKind*, 0> kinds = {};
  static const KindTable table(kinds);
  return table;
}

}  // namespace varnel::pack
