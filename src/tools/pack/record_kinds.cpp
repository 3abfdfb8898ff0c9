/*
 * Holds the tool's one KindTable of 15 record kinds, records layer first and actions after.
 * Lookups scan that list in order. Both the array and the table are function-local statics, so the
 * span inside the table points at storage that lives until the program ends.
 */
#include "tools/pack/record_kinds.h"

#include <array>

#include "actions/archive_payload.h"
#include "actions/copy_payload.h"
#include "actions/delete_payload.h"
#include "actions/gta_archive_vc_iv.h"
#include "actions/registry_payload.h"
#include "actions/replace_string_payload.h"
#include "actions/settings_payload.h"
#include "records/mod_description_payload.h"
#include "records/replase_model_payload.h"
#include "records/scrins_payload.h"
#include "records/xtag_payload.h"

namespace varnel::pack {

const engine::RecordKind* KindTable::find(std::string_view identifier, std::string_view variant) const {
  for (const engine::RecordKind* kind : kinds_) {
    // The first match in list order wins. With an empty variant, the earlier-listed kind of an
    // identifier is chosen, so reordering the array can change which kind gets written.
    if (kind->identifier == identifier && (variant.empty() || kind->variant == variant)) return kind;
  }
  return nullptr;
}

const KindTable& record_kinds() {
  static const std::array<const engine::RecordKind*, 15> kinds = {
      &records::mod_description_record_kind(),
      &records::scrins_record_kind(),
      &records::xtag_record_kind(),
      &records::replase_model_record_kind(),
      &actions::copy_record_kind(),
      &actions::delete_record_kind(),
      &actions::gta_install_sa_record_kind(),
      &actions::gta_delete_sa_record_kind(),
      &actions::gta_install_vc_record_kind(),
      &actions::gta_delete_vc_record_kind(),
      &actions::gta_install_iv_record_kind(),
      &actions::gta_remove_added_iv_record_kind(),
      &actions::replace_string_record_kind(),
      &actions::settings_record_kind(),
      &actions::registry_record_kind(),
  };
  // The table borrows the array through a span, so the array has to outlive it, which its static
  // storage ensures.
  static const KindTable table(kinds);
  return table;
}

}  // namespace varnel::pack
