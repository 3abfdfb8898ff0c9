#pragma once
// The facts about the current mod that the installed-mod records carry, read from the mod
// data store that the presentation records fill, and the checks applied to texts from
// outside before they become registry names or database values.
#include <string>
#include <string_view>

namespace varnel::inifiles {
class TSPCustomIniFile;
}

namespace varnel::installed {

// Store entries published by the presentation records.
namespace store {
inline constexpr std::string_view kModSection = "MOD_DESCRIPTION";
inline constexpr std::string_view kModName = "MOD_NAME";
inline constexpr std::string_view kPublish = "PUBLISH";
inline constexpr std::string_view kIdGame = "ID_GAME";
inline constexpr std::string_view kIdMod = "ID_MOD";
inline constexpr std::string_view kDescription = "DESCRIPTION";  // bytes, zero-terminated text
inline constexpr std::string_view kAuthorSection = "AUTOR_DESCRIPTION";
inline constexpr std::string_view kAuthorName = "AUTOR_NAME";
inline constexpr std::string_view kAuthorMail = "AUTOR_MAIL";
inline constexpr std::string_view kAuthorWeb = "AUTOR_WEB";
inline constexpr std::string_view kUploaderSection = "UPLOADER_DESCRIPTION";
inline constexpr std::string_view kUploaderName = "UPLOADER_NAME";
inline constexpr std::string_view kReplacementSection = "RPM";
inline constexpr std::string_view kReplacedModel = "REPLASE_MODEL";
// REPLASE_MODEL of a mod that replaces no model.
inline constexpr std::string_view kNoReplacedModel = "null";
}  // namespace store

// Every text is valid UTF-8 (clean_text); a missing entry reads as "".
struct ModFacts {
  std::string mod_name;
  std::string publish;
  std::string id_game;
  std::string id_mod;
  std::string description;  // as the window shows it: the bytes up to the first zero
  std::string author_name;
  std::string author_mail;
  std::string author_web;
  std::string uploader_name;
  std::string replaced_model;  // store::kNoReplacedModel when none

  bool replaces_model() const { return replaced_model != store::kNoReplacedModel; }
};

ModFacts read_mod_facts(const inifiles::TSPCustomIniFile& store);

// The file name of the installer without its last four characters (its extension):
// "C:\Downloads\New Carcols.exe" -> "New Carcols". Counted in characters, so that a name
// ending in non-Latin letters stays valid text.
std::string installer_base_name(std::string_view path);

// The text up to its first zero character, with invalid UTF-8 sequences replaced by
// U+FFFD: the registry and the database take only valid text.
std::string clean_text(std::string_view text);

// Whether a mod id or model id from outside is what those ids are: 1 to 10 decimal digits.
// Anything else could name a neighbour key ("Models", "") and take it away on deletion.
bool is_decimal_id(std::string_view id);

}  // namespace varnel::installed
