#include "actions/archive_payload.h"

#include <algorithm>
#include <array>
#include <limits>

#include "engine/package_source.h"
#include "platform/errors.h"
#include "platform/paths.h"

namespace varnel::actions {

using base::make_error;
namespace error = base::error;

base::Result<uint32_t> read_archive_count(base::ByteSource& source) { return base::read_u32le(source); }

base::Status write_archive_count(base::ByteSink& sink, uint32_t count) { return base::write_u32le(sink, count); }

namespace {

base::Result<ArchiveEntryBlock> parse_archive_entry_block(base::ByteSource& source) {
  ArchiveEntryBlock block;
  auto path = read_path_field(source);
  if (!path) return path.error();
  block.archive_path = std::move(*path);
  std::array<uint8_t, kEntryNameFieldSize> name{};
  if (auto s = base::read_exact(source, name); !s) return s.error();
  if (std::find(name.begin(), name.end(), uint8_t{0}) == name.end()) {
    return make_error(error::kInvalidData, "entry name field without a terminating zero");
  }
  block.entry_name = base::load_fixed_text(name);
  auto size = base::read_u32le(source);
  if (!size) return size.error();
  block.data_size = *size;
  return block;
}

}  // namespace

base::Result<ArchiveEntryBlock> read_archive_entry_block(base::ByteSource& source) {
  // Read as one, as it is written: one read of the package per block.
  std::array<uint8_t, kArchiveEntryBlockSize> bytes{};
  if (auto s = base::read_exact(source, bytes); !s) return s.error();
  base::MemorySource fields(bytes);
  return parse_archive_entry_block(fields);
}

namespace {

// One entry's block, put together in memory so that it reaches the sink in one write.
base::Status store_archive_entry_block(std::span<uint8_t, kArchiveEntryBlockSize> bytes, std::string_view archive_path,
                                       std::string_view entry_name, uint32_t data_size) {
  if (entry_name.size() >= kEntryNameFieldSize) {
    return make_error(platform::error::kFilenameTooLong,
                      "entry name of " + std::to_string(entry_name.size()) + " bytes does not fit its field");
  }
  if (auto s = store_path_field(bytes.first<kPathFieldSize>(), archive_path); !s) return s;
  if (!base::store_fixed_text(bytes.subspan(kPathFieldSize, kEntryNameFieldSize), entry_name)) {
    return make_error(error::kInvalidParameter, "the entry name holds a zero byte");
  }
  base::store_u32le(bytes.data() + kPathFieldSize + kEntryNameFieldSize, data_size);
  return {};
}

// The count (1) and the block, in one write.
base::Status write_one_block(base::ByteSink& sink, std::string_view archive_path, std::string_view entry_name,
                             uint32_t data_size) {
  std::array<uint8_t, sizeof(uint32_t) + kArchiveEntryBlockSize> bytes{};
  base::store_u32le(bytes.data(), 1);
  const auto block = std::span(bytes).subspan<sizeof(uint32_t), kArchiveEntryBlockSize>();
  if (auto s = store_archive_entry_block(block, archive_path, entry_name, data_size); !s) return s;
  return sink.write_all(bytes);
}

}  // namespace

base::Status write_archive_entry_block(base::ByteSink& sink, const ArchiveEntryBlock& block) {
  std::array<uint8_t, kArchiveEntryBlockSize> bytes{};
  if (auto s = store_archive_entry_block(bytes, block.archive_path, block.entry_name, block.data_size); !s) return s;
  return sink.write_all(bytes);
}

base::Status write_archive_one(base::ByteSink& sink, const ArchiveEntryBlock& block) {
  return write_one_block(sink, block.archive_path, block.entry_name, block.data_size);
}

base::Status write_archive_removal_one(base::ByteSink& sink, std::string_view archive_path, std::string_view entry_name) {
  return write_one_block(sink, archive_path, entry_name, 0);
}

base::Status check_entry_name(std::string_view name) {
  if (std::ranges::any_of(name, platform::is_separator)) {
    return make_error(error::kInvalidName, "invalid entry name \"" + std::string(name) + "\": holds a path separator");
  }
  if (auto s = platform::check_relative_path(name); !s) {
    return make_error(error::kInvalidName, "invalid entry name \"" + std::string(name) + "\": " + s.error().message);
  }
  return {};
}

namespace {

enum class WithData { kNo, kYes };

base::Status walk_entries(engine::PackageSource& payload, WithData with_data, std::vector<engine::RecordFact>* facts) {
  auto count = read_archive_count(payload);
  if (!count) return make_error(error::kInvalidData, "entry count missing");
  if (!payload.can_hold(*count, kArchiveEntryBlockSize)) {
    return make_error(error::kInvalidData, "entry count " + std::to_string(*count) + " does not fit");
  }
  if (facts != nullptr) facts->push_back({"entries", std::to_string(*count)});
  for (uint32_t i = 0; i < *count; ++i) {
    const std::string which = "entry " + std::to_string(i + 1) + ": ";
    auto block = read_archive_entry_block(payload);
    if (!block) return make_error(error::kInvalidData, which + block.error().message);
    if (auto s = platform::check_relative_path(block->archive_path); !s) {
      return make_error(error::kInvalidData, which + s.error().message);
    }
    if (auto s = check_entry_name(block->entry_name); !s) return make_error(error::kInvalidData, which + s.error().message);
    if (with_data == WithData::kYes) {
      if (auto s = payload.skip(block->data_size); !s) {
        return make_error(error::kInvalidData,
                          which + "data of \"" + block->entry_name + "\" runs past the end: " + s.error().message);
      }
    }
    if (facts != nullptr) {
      const std::string index = "[" + std::to_string(i) + "]";
      facts->push_back({"archive" + index, block->archive_path});
      facts->push_back({"name" + index, block->entry_name});
      if (with_data == WithData::kYes) facts->push_back({"size" + index, std::to_string(block->data_size)});
    }
  }
  return {};
}

struct PackedEntry {
  std::string archive;
  std::string name;
};

base::Result<PackedEntry> pack_entry_names(const engine::ManifestTable& entry) {
  auto archive = entry.text("archive");
  if (!archive) return archive.error();
  auto name = entry.text("name");
  if (!name) return name.error();
  if (auto s = platform::check_relative_path(*archive); !s) {
    return make_error(error::kInvalidParameter, entry.where() + ": " + s.error().message);
  }
  if (auto s = check_entry_name(*name); !s) return make_error(error::kInvalidParameter, entry.where() + ": " + s.error().message);
  return PackedEntry{std::move(*archive), std::move(*name)};
}

base::Status pack_entries(const engine::ManifestTable& table, base::ByteSink& out, WithData with_data) {
  auto entries = table.tables("entries");
  if (!entries) return entries.error();
  if (auto s = write_archive_count(out, static_cast<uint32_t>(entries->size())); !s) return s;
  for (const auto& entry : *entries) {
    auto names = pack_entry_names(*entry);
    if (!names) return names.error();
    ArchiveEntryBlock block{names->archive, names->name, 0};
    std::unique_ptr<platform::File> source;
    if (with_data == WithData::kYes) {
      auto opened = entry->open_file("source");
      if (!opened) return opened.error();
      source = std::move(*opened);
      auto size = source->size();
      if (!size) return size.error();
      if (*size > std::numeric_limits<uint32_t>::max()) {
        return make_error(error::kInvalidParameter, entry->where() + ": source of 4 GiB or more");
      }
      block.data_size = static_cast<uint32_t>(*size);
    }
    if (auto s = write_archive_entry_block(out, block); !s) return make_error(s.code(), entry->where() + ": " + s.error().message);
    if (source) {
      if (auto s = engine::copy_exact(*source, out, block.data_size); !s) return s;
    }
  }
  return {};
}

}  // namespace

base::Status walk_gta_install_sa(engine::PackageSource& payload) { return walk_entries(payload, WithData::kYes, nullptr); }

base::Status describe_gta_install_sa(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_entries(payload, WithData::kYes, &facts);
}

base::Status pack_gta_install_sa(const engine::ManifestTable& table, base::ByteSink& out) {
  return pack_entries(table, out, WithData::kYes);
}

const engine::RecordKind& gta_install_sa_record_kind() {
  static const engine::RecordKind kind{"N3",          kSanAndreasVariant,    "add or replace archive entries",
                                       &walk_gta_install_sa, &pack_gta_install_sa, &describe_gta_install_sa};
  return kind;
}

base::Status walk_gta_delete_sa(engine::PackageSource& payload) { return walk_entries(payload, WithData::kNo, nullptr); }

base::Status describe_gta_delete_sa(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_entries(payload, WithData::kNo, &facts);
}

base::Status pack_gta_delete_sa(const engine::ManifestTable& table, base::ByteSink& out) {
  return pack_entries(table, out, WithData::kNo);
}

const engine::RecordKind& gta_delete_sa_record_kind() {
  static const engine::RecordKind kind{"N4",         kSanAndreasVariant,   "remove archive entries",
                                       &walk_gta_delete_sa, &pack_gta_delete_sa, &describe_gta_delete_sa};
  return kind;
}

}  // namespace varnel::actions
