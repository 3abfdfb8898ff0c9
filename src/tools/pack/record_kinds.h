#pragma once
// Every record kind varnel-pack can write and inspect: the one list that names them all.
#include <span>
#include <string_view>

#include "engine/record_kind.h"

namespace varnel::pack {

// A set of record kinds to build and inspect with; tests pass their own.
class KindTable {
 public:
  explicit KindTable(std::span<const engine::RecordKind* const> kinds) : kinds_(kinds) {}
  // The kind for an identifier and variant; an empty variant takes the first kind with
  // that identifier.
  const engine::RecordKind* find(std::string_view identifier, std::string_view variant = {}) const;
  std::span<const engine::RecordKind* const> all() const { return kinds_; }

 private:
  std::span<const engine::RecordKind* const> kinds_;
};

// The kinds of the actions and records layers.
const KindTable& record_kinds();

}  // namespace varnel::pack
