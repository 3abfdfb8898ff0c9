#pragma once
// The "V1" payload (mod description), the one definition of its bytes:
//
//   offset    width  field
//   0         1      mode: 1 installer, 2 uninstaller
//   1         4      TYPE_MOD
//   5         4      ID_MOD
//   9         4      ID_GAME
//   13        1024   DEFAULT_PATH, zero-terminated
//   1037      1      PUBLISH
//   1038      1024   MOD_NAME, zero-terminated
//   2062      4      description length
//   2066      n      description
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::records {

inline constexpr size_t kModeOffset = 0;
inline constexpr size_t kTypeModOffset = 1;
inline constexpr size_t kIdModOffset = 5;
inline constexpr size_t kIdGameOffset = 9;
inline constexpr size_t kDefaultPathOffset = 13;
inline constexpr size_t kTextFieldSize = 1024;
inline constexpr size_t kPublishOffset = 1037;
inline constexpr size_t kModNameOffset = 1038;
inline constexpr size_t kDescriptionLengthOffset = 2062;
inline constexpr size_t kHeaderSize = 2066;

// The description is held in memory several times over (payload, text, store value): a
// record claiming more than this is refused rather than read.
inline constexpr uint32_t kMaxDescriptionLength = 16 * 1024 * 1024;

inline constexpr uint8_t kModeInstaller = 1;
inline constexpr uint8_t kModeUninstaller = 2;

using ModDescriptionHeaderBytes = std::array<uint8_t, kHeaderSize>;

struct ModDescriptionHeader {
  uint8_t mode = 0;
  uint32_t type_mod = 0;
  uint32_t id_mod = 0;
  uint32_t id_game = 0;
  std::string default_path;
  uint8_t publish = 0;
  std::string mod_name;
  uint32_t description_length = 0;
};

ModDescriptionHeader decode_mod_description(const ModDescriptionHeaderBytes& bytes);
// Fails (kFilenameTooLong) when a text does not fit its field with its terminating zero;
// `bytes` is then left as it was.
base::Status encode_mod_description(const ModDescriptionHeader& header, ModDescriptionHeaderBytes& bytes);
// Replaces DEFAULT_PATH in place; false (and the field unchanged) when it does not fit.
bool store_default_path(ModDescriptionHeaderBytes& bytes, std::string_view path);
// Whether a game folder fits DEFAULT_PATH, so that an uninstaller can carry it.
bool default_path_fits(std::string_view path);

// Reads the header; whatever a short read leaves out stays zero.
ModDescriptionHeaderBytes read_mod_description_header(base::ByteSource& source);

base::Status walk_mod_description(engine::PackageSource& payload);
// Walks like walk_mod_description and names the fields: "mode" ("installer",
// "uninstaller" or the number), "mod_name", "id_game", "id_mod", "type_mod",
// "default_path", "publish", "description_length".
base::Status describe_mod_description(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: mod_name, description (optional), type_mod, id_mod, id_game, default_path
// (optional), publish (optional, 1), mode (optional, 1).
base::Status pack_mod_description(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& mod_description_record_kind();

}  // namespace varnel::records
