#pragma once
// The row of the mod manager's `mod_description` table that the installer writes: its 18
// columns in the order of every insert and update, and which of them hold numbers.
#include <array>
#include <cstddef>
#include <string_view>

namespace varnel::installed {

enum class ModColumn : size_t {
  GAME_ID, PUBLISHED, ID, NAME, DESCRIPTION, MODEL_NAME, AUTOR, EMAIL, SITE,
  VERSION, AUTOR_ID, DATE, MARKA, MODEL, CONVERTER, CLEO, CATEGORY, LINK_NEWS,
};
inline constexpr size_t kModColumnCount = 18;

struct ModColumnInfo {
  std::string_view name;
  bool number;  // bound as an integer parsed from the text
};

inline constexpr std::array<ModColumnInfo, kModColumnCount> kModColumns{{
    {"GAME_ID", true},  {"PUBLISHED", true}, {"ID", true},       {"NAME", false},      {"DESCRIPTION", false},
    {"MODEL_NAME", false}, {"AUTOR", false}, {"EMAIL", false},   {"SITE", false},      {"VERSION", false},
    {"AUTOR_ID", false}, {"DATE", true},     {"MARKA", false},   {"MODEL", false},     {"CONVERTER", false},
    {"CLEO", true},     {"CATEGORY", true},  {"LINK_NEWS", false},
}};

inline constexpr std::string_view kModTable = "mod_description";
inline constexpr std::string_view kGameTable = "game_description";
// Fixed values of the rows the installer writes.
inline constexpr std::string_view kNoModel = "0z";  // a row without a model
inline constexpr std::string_view kInstallerVersionMark = "WT";
inline constexpr std::string_view kZero = "0";

constexpr size_t column_index(ModColumn column) { return static_cast<size_t>(column); }

}  // namespace varnel::installed
