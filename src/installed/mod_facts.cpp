/*
 * Fills ModFacts from the mod data store, passing each text through clean_text so every field ends
 * at its first zero; also cuts an installer's name to its base and checks outside ids for being
 * plain decimal numbers.
 */
#include "installed/mod_facts.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/path_text.h"
#include "base/text.h"
#include "inifiles/custom_ini_file.h"
#include "platform/registry.h"

namespace varnel::installed {

namespace {

constexpr size_t kExtensionLength = 4;
constexpr size_t kMaxIdDigits = 10;  // a 32-bit number

std::string read_text(const inifiles::TSPCustomIniFile& data, std::string_view section, std::string_view key) {
  return clean_text(data.ReadString(section, key, ""));
}

std::string read_description(const inifiles::TSPCustomIniFile& data) {
  base::MemoryStream stream;
  // A description that reads no bytes stays empty.
  if (data.ReadBinaryStream(store::kModSection, store::kDescription, stream) == 0) return "";
  const std::vector<uint8_t>& bytes = stream.bytes();
  // The bytes are taken as UTF-8 text; clean_text cuts them at the first zero, so the stored
  // terminator and anything after it are dropped.
  return clean_text(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace

ModFacts read_mod_facts(const inifiles::TSPCustomIniFile& data) {
  ModFacts facts;
  facts.mod_name = read_text(data, store::kModSection, store::kModName);
  facts.publish = read_text(data, store::kModSection, store::kPublish);
  facts.id_game = read_text(data, store::kModSection, store::kIdGame);
  facts.id_mod = read_text(data, store::kModSection, store::kIdMod);
  facts.description = read_description(data);
  facts.author_name = read_text(data, store::kAuthorSection, store::kAuthorName);
  facts.author_mail = read_text(data, store::kAuthorSection, store::kAuthorMail);
  facts.author_web = read_text(data, store::kAuthorSection, store::kAuthorWeb);
  facts.uploader_name = read_text(data, store::kUploaderSection, store::kUploaderName);
  facts.replaced_model =
      clean_text(data.ReadString(store::kReplacementSection, store::kReplacedModel, store::kNoReplacedModel));
  return facts;
}

std::string installer_base_name(std::string_view path) {
  std::u16string name = base::utf8_to_utf16(base::file_name_part(path));
  // Cut in UTF-16 units, not bytes; a name of four units or fewer becomes empty.
  name.resize(name.size() > kExtensionLength ? name.size() - kExtensionLength : 0);
  return base::utf16_to_utf8(name);
}

std::string clean_text(std::string_view text) {
  // find gives npos when there is no zero, and min turns that into the full size.
  return base::utf16_to_utf8(base::utf8_to_utf16(text.substr(0, std::min(text.find('\0'), text.size()))));
}

bool is_decimal_id(std::string_view id) {
  // Only ASCII digits count, so "-1", " 7" or "1e3" fail.
  return !id.empty() && id.size() <= kMaxIdDigits &&
         std::all_of(id.begin(), id.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace varnel::installed
