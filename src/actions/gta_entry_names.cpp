/*
 * Derives archive entry names from the mod data store: the user's chosen model, names for the Skin
 * Selector's archive, and renaming through the default model's name list.
 */
#include "actions/gta_entry_names.h"

#include "actions/archives/archive_io.h"
#include "actions/archives/img_entry.h"
#include "base/text.h"
#include "inifiles/hashed_string_list.h"

namespace varnel::actions {

namespace {

// The stem is the name with the part extension_of returns removed from its end.
std::string_view stem_of(std::string_view name) { return name.substr(0, name.size() - archives::extension_of(name).size()); }

std::string_view value_of(std::string_view line) {
  // A line with no '=' gives an empty value.
  const size_t equals = line.find('=');
  return equals == std::string_view::npos ? std::string_view{} : line.substr(equals + 1);
}

}  // namespace

int chosen_model(const inifiles::TSPMemIniFile& mod_data) {
  return mod_data.ReadInteger(kChoiceSection, kChoiceModelKey, 0);
}

std::string skin_selector_entry_name(uint32_t mod_number, std::string_view entry_name) {
  const std::string_view extension = archives::extension_of(entry_name);
  std::string stem = std::to_string(mod_number) + "_" + std::string(stem_of(entry_name));
  constexpr size_t kWidth = archives::img_entry::kNameWidth;
  // Only the stem is cut, and only when the extension alone fits, so the extension survives;
  // img_field_name then fits the result to the name field.
  if (stem.size() + extension.size() > kWidth && extension.size() < kWidth) stem.resize(kWidth - extension.size());
  return archives::img_field_name(stem + std::string(extension));
}

void rename_for_chosen_model(const inifiles::TSPMemIniFile& mod_data, std::string_view identifier, uint32_t mod_type,
                             ArchiveTarget& target) {
  if (mod_type == kGameArchiveModType) target.archive_path = std::string(kGameArchive);
  inifiles::StringList defaults;
  mod_data.ReadSectionValues(std::string(kDefaultNamesPrefix) + std::string(identifier), defaults);
  size_t position = 0;
  for (const std::string& line : defaults) {
    if (!inifiles::LineName(line)) continue;
    // position counts only lines that have a name, so key j pairs with the j-th named line of the
    // default section.
    const std::string chosen = mod_data.ReadString(identifier, std::to_string(position++), kNoFileName);
    const std::string_view default_name = value_of(line);
    if (default_name != kNoFileName) {
      // The first default name equal to the entry's decides and ends the loop; a chosen "null"
      // leaves the name unchanged.
      if (!base::equal_ignoring_case(default_name, target.entry_name)) continue;
      if (chosen != kNoFileName) target.entry_name = chosen;
      return;
    }
    // Each "null" default position with a chosen name replaces the stem and the loop goes on, so
    // the last such position wins unless a later default name matches.
    if (chosen != kNoFileName) {
      target.entry_name = std::string(stem_of(chosen)) + std::string(archives::extension_of(target.entry_name));
    }
  }
}

}  // namespace varnel::actions
