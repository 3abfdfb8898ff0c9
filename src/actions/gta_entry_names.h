#pragma once
// Where an archive entry of a mod goes when the user chose another model to replace: the
// names of the chosen model (from the replacement-model record, in the mod data store), or
// the Skin Selector's own archive with names that carry the mod's number.
#include <cstdint>
#include <string>
#include <string_view>

#include "inifiles/mem_ini_file.h"

namespace varnel::actions {

// The replacement-model choice in the mod data store.
inline constexpr std::string_view kChoiceSection = "RPM";
inline constexpr std::string_view kChoiceModelKey = "REPLASE_MODEL";
// The mod data store keeps the default model's file names under this prefix ("DEFAULT_N3").
inline constexpr std::string_view kDefaultNamesPrefix = "DEFAULT_";
// A file-name value that stands for no file.
inline constexpr std::string_view kNoFileName = "null";

// The archive the Skin Selector entry of a replacement-model catalogue installs into.
inline constexpr std::string_view kSkinSelectorArchive = "cleo\\skin.img";
// Mods of this type always go into the game's own archive.
inline constexpr uint32_t kGameArchiveModType = 60;
inline constexpr std::string_view kGameArchive = "models\\gta3.img";

struct ArchiveTarget {
  std::string archive_path;  // relative to the game folder
  std::string entry_name;
};

// The model number the user chose (0 when none).
int chosen_model(const inifiles::TSPMemIniFile& mod_data);

// "<mod number>_<name>": cut, when longer than an entry name can be, in the part before the
// extension so that the extension survives.
std::string skin_selector_entry_name(uint32_t mod_number, std::string_view entry_name);

// Renames by the chosen model's file names: a name listed among the default model's names
// takes the chosen model's name at the same position; a default position holding no file
// ("null") gives the chosen model's name with the entry's own extension. Mods of the type
// that always targets the game archive are sent there. `identifier` names the sections.
void rename_for_chosen_model(const inifiles::TSPMemIniFile& mod_data, std::string_view identifier, uint32_t mod_type,
                             ArchiveTarget& target);

}  // namespace varnel::actions
