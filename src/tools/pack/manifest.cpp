/*
 * Turns a TOML manifest into ordered presentation and install records. parse_manifest checks the
 * top-level keys, and read_group wraps each [[presentation]] or [[install]] table in a TomlTable
 * reader whose id must begin with 'V' or 'N'. one_description then demands exactly one "V1"
 * record, and follow_the_game gives the archive records the variant of V1's game. All readers of
 * one record share one State, which keeps the parsed document alive and gathers every node a
 * lookup touched; check_all_keys_used, run after packing, reports the first key nobody looked up.
 * Files the manifest names are opened through the given file system, relative to the manifest's
 * folder.
 */
#include "tools/pack/manifest.h"

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <limits>
#include <set>
#include <sstream>

#include <toml++/toml.h>

#include "actions/gta_games.h"
#include "base/path_text.h"
#include "platform/paths.h"

namespace varnel::pack {

using base::make_error;
namespace error = base::error;

namespace {

constexpr std::string_view kPresentationKey = "presentation";
constexpr std::string_view kInstallKey = "install";
constexpr std::string_view kIdKey = "id";
constexpr std::string_view kVariantKey = "variant";
constexpr std::string_view kDescriptionId = "V1";
constexpr std::string_view kGameKey = "id_game";
// The records whose kinds differ by game: the archive actions.
constexpr std::string_view kArchiveIds[] = {"N3", "N4"};

// Every manifest error is an invalid-parameter error carrying one line of text.
base::Error bad(std::string message) { return make_error(error::kInvalidParameter, std::move(message)); }

// A source is relative to the manifest's folder unless this machine takes it as absolute.
std::string source_path(std::string_view folder, const std::string& name) {
  // An absolute name is converted from native form; any other name is joined onto the folder,
  // which is already in Windows form.
  if (std::filesystem::path(name).is_absolute()) return platform::windows_path_from_native(name);
  return base::join_path(folder, name);
}

}  // namespace

// What every table of one record shares: the parsed document, the folder files are
// relative to, and which values have been asked for.
struct ManifestRecord::State {
  // Shared ownership keeps the parsed document alive while any record's tables still refer into
  // it.
  std::shared_ptr<toml::table> document;
  const toml::table* record = nullptr;
  std::string folder;
  platform::FileSystem* files = nullptr;
  // Nodes are told apart by address, so this set only has meaning while document lives; every
  // successful lookup through find adds to it.
  std::set<const toml::node*> used;
};

namespace {

// One TOML table seen as a record kind's input; where_ names its place in every error, such as
// "install[2] (N3).files[0]".
class TomlTable final : public engine::ManifestTable {
 public:
  TomlTable(const toml::table& table, std::string where, std::shared_ptr<ManifestRecord::State> state)
      : table_(table), where_(std::move(where)), state_(std::move(state)) {}

  std::string where() const override { return where_; }

  // has does not go through find, so a key that is only tested, never read, still counts as
  // unknown in check_all_keys_used.
  bool has(std::string_view key) const override { return table_.contains(key); }

  // The key is marked used as soon as it is found, even when its value turns out not to be a
  // string.
  base::Result<std::string> text(std::string_view key) const override {
    const toml::node* node = find(key);
    if (node == nullptr) return missing(key);
    const auto* value = node->as_string();
    if (value == nullptr) return bad(where_ + ": \"" + std::string(key) + "\" must be a text");
    return std::string(value->get());
  }

  base::Result<uint32_t> number(std::string_view key) const override {
    const toml::node* node = find(key);
    if (node == nullptr) return missing(key);
    const auto* value = node->as_integer();
    if (value == nullptr) return bad(where_ + ": \"" + std::string(key) + "\" must be a whole number");
    const int64_t n = value->get();
    // Checked on the 64-bit value before narrowing, so -1 and 4294967296 are both refused rather
    // than wrapped.
    if (n < 0 || n > std::numeric_limits<uint32_t>::max()) {
      return bad(where_ + ": \"" + std::string(key) + "\" is outside 0 to 4294967295");
    }
    return static_cast<uint32_t>(n);
  }

  // An absent key gives an empty list, not an error; each child table shares this record's state,
  // so its keys count toward the same unknown-key check.
  base::Result<std::vector<std::unique_ptr<engine::ManifestTable>>> tables(std::string_view key) const override {
    std::vector<std::unique_ptr<engine::ManifestTable>> out;
    const toml::node* node = find(key);
    if (node == nullptr) return out;
    const auto* array = node->as_array();
    if (array == nullptr) return bad(where_ + ": \"" + std::string(key) + "\" must be an array of tables");
    for (size_t i = 0; i < array->size(); ++i) {
      const auto* table = (*array)[i].as_table();
      if (table == nullptr) return bad(where_ + ": \"" + std::string(key) + "\" must be an array of tables");
      out.push_back(std::make_unique<TomlTable>(*table, where_ + "." + std::string(key) + "[" + std::to_string(i) + "]", state_));
    }
    return out;
  }

  base::Result<std::unique_ptr<platform::File>> open_file(std::string_view key) const override {
    auto name = text(key);
    if (!name) return name.error();
    // An empty name is refused before it is joined onto the folder, where it would name the folder
    // itself.
    if (name->empty()) return bad(where_ + ": \"" + std::string(key) + "\" is empty");
    const std::string path = source_path(state_->folder, *name);
    auto file = state_->files->open(path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
    // The file system's error code is replaced by invalid parameter; only its message is kept.
    if (!file) return bad(where_ + ": cannot open \"" + *name + "\": " + file.error().message);
    return std::move(*file);
  }

 private:
  const toml::node* find(std::string_view key) const {
    const toml::node* node = table_.get(key);
    if (node != nullptr) state_->used.insert(node);
    return node;
  }
  base::Error missing(std::string_view key) const { return bad(where_ + ": \"" + std::string(key) + "\" is missing"); }

  const toml::table& table_;
  std::string where_;
  std::shared_ptr<ManifestRecord::State> state_;
};

// The first key below `table` that was never asked for, as "where: unknown key".
base::Status unused_key(const toml::table& table, const std::string& where, const std::set<const toml::node*>& used) {
  for (const auto& [key, node] : table) {
    if (used.count(&node) == 0) return bad(where + ": unknown key \"" + std::string(key.str()) + "\"");
    const auto* array = node.as_array();
    if (array == nullptr) continue;
    for (size_t i = 0; i < array->size(); ++i) {
      const auto* child = (*array)[i].as_table();
      if (child == nullptr) continue;
      if (auto s = unused_key(*child, where + "." + std::string(key.str()) + "[" + std::to_string(i) + "]", used); !s) return s;
    }
  }
  return {};
}

// An absent group yields no records. Each record gets a fresh State shared by the reader used here
// and by the record's table, so reading id and variant here marks both as used for the later
// check.
base::Status read_group(const toml::table& document, std::string_view group, char kind_letter,
                        const std::shared_ptr<toml::table>& owner, const std::string& folder, platform::FileSystem& files,
                        std::vector<ManifestRecord>& out) {
  const toml::node* node = document.get(group);
  if (node == nullptr) return {};
  const auto* array = node->as_array();
  if (array == nullptr) return bad(std::string(group) + " must be an array of tables ([[" + std::string(group) + "]])");
  for (size_t i = 0; i < array->size(); ++i) {
    const std::string where = std::string(group) + "[" + std::to_string(i) + "]";
    const auto* table = (*array)[i].as_table();
    if (table == nullptr) return bad(where + ": not a table");
    auto state = std::make_shared<ManifestRecord::State>();
    state->document = owner;
    state->folder = folder;
    state->files = &files;
    state->record = table;
    ManifestRecord record;
    TomlTable reader(*table, where, state);
    auto id = reader.text(kIdKey);
    if (!id) return id.error();
    // An empty id is refused too, so "" in [[install]] fails with the same message naming the
    // letter.
    if (id->empty() || (*id)[0] != kind_letter) {
      return bad(where + ": \"" + *id + "\" is not a " + std::string(group) + " record (its id begins with " + kind_letter + ")");
    }
    record.id = *id;
    if (reader.has(kVariantKey)) {
      auto variant = reader.text(kVariantKey);
      if (!variant) return variant.error();
      record.variant = *variant;
    }
    // A second reader on the same table and state, whose place name also carries the id, e.g.
    // "install[0] (N3)".
    record.table = std::make_unique<TomlTable>(*table, where + " (" + record.id + ")", state);
    record.state = std::move(state);
    out.push_back(std::move(record));
  }
  return {};
}

// The mod description says installer or uninstaller and names the game: a package without
// it would be read as whatever the stub defaults to.
base::Status one_description(const Manifest& manifest) {
  // Counts V1 records across all presentation records; the error names the second one found.
  size_t found = 0;
  for (const ManifestRecord& record : manifest.presentation) {
    if (record.id != kDescriptionId) continue;
    if (++found > 1) return bad(record.table->where() + ": a second \"V1\" record; a manifest has exactly one");
  }
  if (found == 0) return bad("presentation: no \"V1\" record (the mod description); a manifest has exactly one");
  return {};
}

base::Status follow_the_game(Manifest& manifest) {
  auto description = std::find_if(manifest.presentation.begin(), manifest.presentation.end(),
                                   [](const ManifestRecord& record) { return record.id == kDescriptionId; });
  // Without a game number the description's own kind reports what is missing.
  if (description == manifest.presentation.end() || !description->table->has(kGameKey)) return {};
  // A game number that is not a whole number in range also lets this step pass, leaving the
  // description's kind to report it.
  auto number = description->table->number(kGameKey);
  if (!number) return {};
  const actions::GtaGameInfo& game = actions::gta_archive_game(*number);
  for (ManifestRecord& record : manifest.install) {
    // Only the archive records, N3 and N4, take part; every other install record keeps its variant
    // as written.
    if (std::find(std::begin(kArchiveIds), std::end(kArchiveIds), record.id) == std::end(kArchiveIds)) continue;
    // A missing variant is filled with the game's own, so an N3 with no variant under a V1 naming
    // a game gets that game's variant.
    if (record.variant.empty()) {
      record.variant = game.variant;
      continue;
    }
    const actions::GtaGameInfo* other = actions::gta_archive_game_by_variant(record.variant);
    // A variant no game has is named by the writer, which finds no kind for it.
    if (other == nullptr || other->variant == game.variant) continue;
    // A variant that belongs to a different known game is a hard error naming both games and V1's
    // number.
    return bad(record.table->where() + ": variant \"" + record.variant + "\" is for " + std::string(other->title) +
               " (game " + std::to_string(other->number) + "), but V1 names game " + std::to_string(*number) + " (" +
               std::string(game.title) + ")");
  }
  return {};
}

}  // namespace

// Starts from the record's own table, so errors carry its place name with the id.
base::Status ManifestRecord::check_all_keys_used() const {
  return unused_key(*state->record, table->where(), state->used);
}

base::Result<Manifest> parse_manifest(std::string_view text, std::string folder, platform::FileSystem& files) {
  // The document lives on the heap and is shared with every record's state, since the record
  // tables refer into it.
  auto document = std::make_shared<toml::table>();
  try {
    *document = toml::parse(text);
  } catch (const toml::parse_error& failure) {
    std::ostringstream message;
    // Reports the line where the syntax error begins, followed by the parser's description.
    message << "manifest line " << failure.source().begin.line << ": " << failure.description();
    return bad(message.str());
  }
  // Top-level keys are checked before any group is read, so a misspelled group name fails even
  // when the other groups are valid.
  for (const auto& [key, node] : *document) {
    (void)node;
    if (key.str() != kPresentationKey && key.str() != kInstallKey) {
      return bad("unknown top-level key \"" + std::string(key.str()) + "\" (expected [[presentation]] and [[install]] tables)");
    }
  }
  Manifest manifest;
  // Presentation is read before install and both before the whole-manifest checks, which need both
  // lists filled.
  if (auto s = read_group(*document, kPresentationKey, 'V', document, folder, files, manifest.presentation); !s) return s.error();
  if (auto s = read_group(*document, kInstallKey, 'N', document, folder, files, manifest.install); !s) return s.error();
  if (auto s = one_description(manifest); !s) return s.error();
  if (auto s = follow_the_game(manifest); !s) return s.error();
  return manifest;
}

base::Result<Manifest> load_manifest(std::string_view path, platform::FileSystem& files) {
  auto file = files.open(path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
  if (!file) return bad("cannot open the manifest: " + file.error().message);
  auto size = (*file)->size();
  if (!size) return size.error();
  // Reads the whole file into one string sized from the file size; the manifest's own folder
  // becomes the base for relative sources.
  std::string text(static_cast<size_t>(*size), '\0');
  if (auto s = base::read_exact(**file, {reinterpret_cast<uint8_t*>(text.data()), text.size()}); !s) return s.error();
  return parse_manifest(text, base::folder_part(path), files);
}

}  // namespace varnel::pack
