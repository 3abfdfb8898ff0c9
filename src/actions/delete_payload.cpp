/*
 * Reads, checks, lists and builds the "N2" delete payload: a count and then that many fixed-size
 * path fields. walk_delete_entries serves both walk_delete and describe_delete. pack_delete fills
 * a payload from a manifest's "entries" tables, and write_delete_payload_one writes the one-entry
 * body that an undo record carries. delete_record_kind binds these to the "N2" tag.
 */
#include "actions/delete_payload.h"

#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

base::Result<uint32_t> read_delete_count(base::ByteSource& source) { return base::read_u32le(source); }

base::Status write_delete_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

// The count 1 goes before the single field, so the result reads back with read_delete_count
// followed by one read_path_field.
base::Status write_delete_payload_one(base::ByteSink& sink, std::string_view path) {
  if (auto s = write_delete_count(sink, 1); !s) return s;
  return write_path_field(sink, path);
}

namespace {

base::Status walk_delete_entries(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_delete_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count missing");
  // Each entry is exactly kPathFieldSize bytes, so a count the payload cannot hold is refused
  // before any path is read.
  if (!payload.can_hold(*count, kPathFieldSize)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto path = read_path_field(payload);
    // A failed read and a path rejected by check_relative_path are folded into one status, so both
    // give the same "entry N" message, with N counting from 1.
    base::Status checked = path ? platform::check_relative_path(*path) : base::Status(path.error());
    if (!checked) return make_error(error::kInvalidData, "entry " + std::to_string(i + 1) + ": " + checked.error().message);
    if (facts != nullptr) facts->push_back({"path[" + std::to_string(i) + "]", *path});
  }
  return {};
}

}  // namespace

base::Status walk_delete(engine::PackageSource& payload) { return walk_delete_entries(payload, nullptr); }

base::Status describe_delete(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_delete_entries(payload, &facts);
}

base::Status pack_delete(const engine::ManifestTable& table, base::ByteSink& out) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  if (auto s = write_delete_count(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& entry : *entries) {
    auto path = entry->text("path");
    if (!path) return path.error();
    // Paths are checked when packing as well as when walking, so a bad manifest path fails at pack
    // time, prefixed with its place from where().
    if (auto s = platform::check_relative_path(*path); !s) {
      return make_error(error::kInvalidParameter, entry->where() + ": " + s.error().message);
    }
    if (auto s = write_path_field(out, *path); !s) return make_error(s.code(), entry->where() + ": " + s.error().message);
  }
  return {};
}

const engine::RecordKind& delete_record_kind() {
  static const engine::RecordKind kind{"N2", "", "delete files", &walk_delete, &pack_delete, &describe_delete};
  return kind;
}

}  // namespace varnel::actions
