/*
 * Converts the fixed 2066-byte header of the V1 mod-description payload between raw bytes and
 * ModDescriptionHeader, and registers the record kind that walks, describes and packs it.
 * walk_record is the shared reader behind walk_mod_description and describe_mod_description. It
 * reads the whole header, requires a zero in both text fields, bounds the description length and
 * skips the description, and only then decodes the fields into facts. pack_mod_description goes
 * the other way: it builds a header from a manifest table, encodes it, and writes the header
 * followed by the description text.
 */
#include "records/mod_description_payload.h"

#include <algorithm>
#include <span>

#include "engine/package_source.h"
#include "platform/errors.h"

namespace varnel::records {

using base::make_error;
namespace error = base::error;

namespace {

// Gives the kTextFieldSize bytes that start at `offset`. Both text fields end inside the header:
// 13+1024=1037 is the PUBLISH byte, and 1038+1024=2062 is the length field.
std::span<uint8_t> field(ModDescriptionHeaderBytes& bytes, size_t offset) {
  return std::span<uint8_t>(bytes).subspan(offset, kTextFieldSize);
}
std::span<const uint8_t> field(const ModDescriptionHeaderBytes& bytes, size_t offset) {
  return std::span<const uint8_t>(bytes).subspan(offset, kTextFieldSize);
}

// True when a zero byte appears anywhere in the 1024 bytes, so the text has an end inside its
// field.
bool terminated(std::span<const uint8_t> text_field) {
  return std::find(text_field.begin(), text_field.end(), uint8_t{0}) != text_field.end();
}

}  // namespace

// Reads each field at its fixed offset, with the integers in little-endian order. Nothing is
// checked here; walk_record checks the terminators before it calls this.
ModDescriptionHeader decode_mod_description(const ModDescriptionHeaderBytes& bytes) {
  ModDescriptionHeader header;
  header.mode = bytes[kModeOffset];
  header.type_mod = base::load_u32le(&bytes[kTypeModOffset]);
  header.id_mod = base::load_u32le(&bytes[kIdModOffset]);
  header.id_game = base::load_u32le(&bytes[kIdGameOffset]);
  header.default_path = base::load_fixed_text(field(bytes, kDefaultPathOffset));
  header.publish = bytes[kPublishOffset];
  header.mod_name = base::load_fixed_text(field(bytes, kModNameOffset));
  header.description_length = base::load_u32le(&bytes[kDescriptionLengthOffset]);
  return header;
}

base::Status encode_mod_description(const ModDescriptionHeader& header, ModDescriptionHeaderBytes& bytes) {
  // Starting from zeros means that the bytes after each text's terminator, and any field left
  // unset, are zero.
  ModDescriptionHeaderBytes out{};
  out[kModeOffset] = header.mode;
  base::store_u32le(&out[kTypeModOffset], header.type_mod);
  base::store_u32le(&out[kIdModOffset], header.id_mod);
  base::store_u32le(&out[kIdGameOffset], header.id_game);
  if (!base::store_fixed_text(field(out, kDefaultPathOffset), header.default_path)) {
    return make_error(platform::error::kFilenameTooLong, "default path does not fit its field");
  }
  out[kPublishOffset] = header.publish;
  if (!base::store_fixed_text(field(out, kModNameOffset), header.mod_name)) {
    return make_error(platform::error::kFilenameTooLong, "mod name does not fit its field");
  }
  base::store_u32le(&out[kDescriptionLengthOffset], header.description_length);
  // This is reached only when both texts fitted, so the caller's array is replaced in a single
  // assignment.
  bytes = out;
  return {};
}

// The size is checked before the fill, so a path that is too long returns before the field is
// wiped. The fill clears the tail of the previous path, so a shorter path leaves no old bytes
// after its zero.
bool store_default_path(ModDescriptionHeaderBytes& bytes, std::string_view path) {
  if (!default_path_fits(path)) return false;
  std::span<uint8_t> text_field = field(bytes, kDefaultPathOffset);
  std::fill(text_field.begin(), text_field.end(), uint8_t{0});
  return base::store_fixed_text(text_field, path);
}

// Strictly less than 1024 keeps a byte for the terminating zero: a 1023-byte path fits and a
// 1024-byte path does not.
bool default_path_fits(std::string_view path) { return path.size() < kTextFieldSize; }

ModDescriptionHeaderBytes read_mod_description_header(base::ByteSource& source) {
  ModDescriptionHeaderBytes bytes{};
  size_t filled = 0;
  // read_some may return fewer bytes than asked for, so reads repeat from `filled` onward. An
  // error or a zero-byte return ends the loop early.
  while (filled < bytes.size()) {
    auto got = source.read_some(std::span<uint8_t>(bytes).subspan(filled));
    if (!got || *got == 0) break;
    filled += *got;
  }
  return bytes;
}

namespace {

// Any byte other than the two known modes is shown as its decimal number; for example, 7 becomes
// "7".
std::string mode_name(uint8_t mode) {
  if (mode == kModeInstaller) return "installer";
  if (mode == kModeUninstaller) return "uninstaller";
  return std::to_string(mode);
}

void add_facts(const ModDescriptionHeader& header, std::vector<engine::RecordFact>& facts) {
  facts.push_back({"mode", mode_name(header.mode)});
  facts.push_back({"mod_name", header.mod_name});
  facts.push_back({"id_game", std::to_string(header.id_game)});
  facts.push_back({"id_mod", std::to_string(header.id_mod)});
  facts.push_back({"type_mod", std::to_string(header.type_mod)});
  facts.push_back({"default_path", header.default_path});
  facts.push_back({"publish", std::to_string(header.publish)});
  facts.push_back({"description_length", std::to_string(header.description_length)});
}

// With a null `facts` the record is only validated and passed over. Facts are appended only after
// every check and the skip succeed, so a failing record adds none.
base::Status walk_record(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  ModDescriptionHeaderBytes bytes{};
  // A short header is reported as invalid data, and the read's own error is not passed on.
  if (auto s = base::read_exact(payload, bytes); !s) return make_error(error::kInvalidData, "description header cut short");
  if (!terminated(field(bytes, kDefaultPathOffset))) {
    return make_error(error::kInvalidData, "DEFAULT_PATH without a terminating zero");
  }
  if (!terminated(field(bytes, kModNameOffset))) return make_error(error::kInvalidData, "MOD_NAME without a terminating zero");
  // The limit is checked before skipping. For example, a claimed 20,000,000 is refused because the
  // limit is 16,777,216.
  const uint32_t length = base::load_u32le(&bytes[kDescriptionLengthOffset]);
  if (length > kMaxDescriptionLength) {
    return make_error(error::kInvalidData, "description length " + std::to_string(length) + " exceeds the limit");
  }
  // A failed skip is reported as the length not fitting the payload.
  if (auto s = payload.skip(length); !s) {
    return make_error(error::kInvalidData, "description length " + std::to_string(length) + " does not fit");
  }
  if (facts != nullptr) add_facts(decode_mod_description(bytes), *facts);
  return {};
}

}  // namespace

base::Status walk_mod_description(engine::PackageSource& payload) { return walk_record(payload, nullptr); }

base::Status describe_mod_description(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_record(payload, &facts);
}

// Mode defaults to installer and publish to 1, so only keys that are present override them. A
// missing default_path stays empty.
base::Status pack_mod_description(const engine::ManifestTable& table, base::ByteSink& out) {
  ModDescriptionHeader header;
  header.mode = kModeInstaller;
  header.publish = 1;
  auto name = table.text("mod_name");
  if (!name) return name.error();
  header.mod_name = *name;
  // Each of these three keys is required, and the first failing lookup returns its error
  // unchanged.
  for (auto [key, value] : {std::pair{"type_mod", &header.type_mod}, std::pair{"id_mod", &header.id_mod},
                            std::pair{"id_game", &header.id_game}}) {
    auto number = table.number(key);
    if (!number) return number.error();
    *value = *number;
  }
  for (auto [key, value] : {std::pair{"publish", &header.publish}, std::pair{"mode", &header.mode}}) {
    if (!table.has(key)) continue;
    auto number = table.number(key);
    if (!number) return number.error();
    // Publish and mode are one byte each, so a value such as 256 is refused rather than narrowed.
    if (*number > UINT8_MAX) return make_error(error::kInvalidParameter, table.where() + ": " + key + " is one byte");
    *value = static_cast<uint8_t>(*number);
  }
  if (table.has("default_path")) {
    auto path = table.text("default_path");
    if (!path) return path.error();
    header.default_path = *path;
  }
  std::string description;
  if (table.has("description")) {
    auto text = table.text("description");
    if (!text) return text.error();
    description = *text;
  }
  // Only the size goes into the header, and the text follows it. For example, a 5-byte description
  // gives description_length 5 and 2071 bytes written in all.
  header.description_length = static_cast<uint32_t>(description.size());
  ModDescriptionHeaderBytes bytes{};
  // A text too long for its field becomes an invalid-parameter error, prefixed with the table's
  // location.
  if (auto s = encode_mod_description(header, bytes); !s) {
    return make_error(error::kInvalidParameter, table.where() + ": " + s.error().message);
  }
  if (auto s = out.write_all(bytes); !s) return s;
  return out.write_all(std::span(reinterpret_cast<const uint8_t*>(description.data()), description.size()));
}

// The static is built on the first call, and every caller gets the same reference.
const engine::RecordKind& mod_description_record_kind() {
  static const engine::RecordKind kind{
      "V1", "", "mod description", &walk_mod_description, &pack_mod_description, &describe_mod_description};
  return kind;
}

}  // namespace varnel::records
