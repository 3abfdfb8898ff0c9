/*
 * Reads and writes the "N7" payload, a little-endian entry count followed by fixed 1032-byte
 * entries, and checks it. The entry readers and writers do the byte work. walk_registry and
 * describe_registry share one pass over a package payload, and only describe_registry collects
 * facts. pack_registry builds the same bytes from a manifest table. registry_record_kind ties the
 * tag "N7" to these functions.
 */
#include "actions/registry_payload.h"

#include "platform/registry.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

base::Result<uint32_t> read_registry_count(base::ByteSource& source) { return base::read_u32le(source); }

base::Status write_registry_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

base::Result<TData> read_registry_entry(base::ByteSource& source) {
  TData data;
  auto model = base::read_u32le(source);
  if (!model) return model.error();
  auto identifier = base::read_u32le(source);
  if (!identifier) return identifier.error();
  auto name = base::read_fixed_text(source, kModelNameFieldSize);
  if (!name) return name.error();
  // read_fixed_text gives back all 1024 bytes only when no zero ends the name inside the field, so
  // a name that fills the field is refused.
  if (name->size() == kModelNameFieldSize) return make_error(error::kInvalidData, "model name has no terminating zero");
  if (!platform::check_string_text(*name)) return make_error(error::kInvalidData, "model name is not UTF-8 text");
  data.model_number = *model;
  data.identifier = *identifier;
  data.name = std::move(*name);
  return data;
}

base::Status write_registry_entry(base::ByteSink& sink, const TData& data) {
  // A 1023-byte name leaves exactly one byte for the terminating zero. Both checks run before any
  // write, so a refused entry leaves the sink untouched.
  if (data.name.size() >= kModelNameFieldSize) {
    return make_error(error::kInvalidParameter, "model name is longer than " + std::to_string(kModelNameFieldSize - 1) +
                                                    " bytes");
  }
  if (!platform::check_string_text(data.name)) return make_error(error::kInvalidParameter, "model name is not UTF-8 text");
  if (auto s = base::write_u32le(sink, data.model_number); !s) return s;
  if (auto s = base::write_u32le(sink, data.identifier); !s) return s;
  return base::write_fixed_text(sink, data.name, kModelNameFieldSize);
}

base::Status write_registry_payload_one(base::ByteSink& sink, const TData& data) {
  if (auto s = write_registry_count(sink, 1); !s) return s;
  return write_registry_entry(sink, data);
}

namespace {

base::Status walk_registry_entries(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto count = read_registry_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count missing");
  // The count is checked against the remaining payload before any entry is read. For example, 3
  // entries need 3 × 1032 = 3096 bytes after the count.
  if (!payload.can_hold(*count, kRegistryEntrySize)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    auto data = read_registry_entry(payload);
    // Messages count entries from 1, while fact keys count from 0: the second entry fails as
    // "entry 2" but is described as "model[1]".
    if (!data) return make_error(error::kInvalidData, "entry " + std::to_string(i + 1) + ": " + data.error().message);
    if (facts != nullptr) {
      const std::string index = "[" + std::to_string(i) + "]";
      facts->push_back({"model" + index, std::to_string(data->model_number)});
      facts->push_back({"id" + index, std::to_string(data->identifier)});
      facts->push_back({"name" + index, data->name});
    }
  }
  return {};
}

}  // namespace

base::Status walk_registry(engine::PackageSource& payload) { return walk_registry_entries(payload, nullptr); }

base::Status describe_registry(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_registry_entries(payload, &facts);
}

base::Status pack_registry(const engine::ManifestTable& table, base::ByteSink& out) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  // The count is written before the entries are checked, so an entry that fails later leaves the
  // count and the earlier entries already in `out`.
  if (auto s = write_registry_count(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& entry : *entries) {
    auto model = entry->number("model");
    if (!model) return model.error();
    auto identifier = entry->number("id");
    if (!identifier) return identifier.error();
    auto name = entry->text("name");
    if (!name) return name.error();
    if (auto s = write_registry_entry(out, {*model, *identifier, *name}); !s) {
      return make_error(s.code(), entry->where() + ": " + s.error().message);
    }
  }
  return {};
}

const engine::RecordKind& registry_record_kind() {
  // The function-local static is built once, on the first call, and every caller shares it.
  static const engine::RecordKind kind{"N7", "", "registry steps", &walk_registry, &pack_registry, &describe_registry};
  return kind;
}

}  // namespace varnel::actions
