/*
 * Reports what an installer or uninstall package holds. inspect_package opens the file and lets
 * walk_package find the record entries, using the kind table to know each identifier. gather then
 * runs each known kind's describe over its record's payload bytes to collect named facts. The
 * result is rendered as text or as one JSON object. A fact named "mode" from any record sets the
 * package mode, the last one seen winning, and it stays "unknown" when no record gives one.
 */
#include "tools/pack/package_report.h"

#include <cstdio>
#include <vector>

#include "engine/package_format.h"
#include "engine/record_kind.h"

namespace varnel::pack {

namespace {

struct InspectedRecord {
  const engine::RecordEntry* entry;
  std::string title;
  std::vector<engine::RecordFact> facts;
};

struct Inspected {
  engine::PackageIndex index;
  std::string mode = "unknown";
  std::vector<InspectedRecord> presentation;
  std::vector<InspectedRecord> install;
};

std::string json_text(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// Facts come from each kind's describe, run over the payload the walk already measured.
base::Status gather(platform::File& file, const KindTable& kinds, const std::vector<engine::RecordEntry>& entries,
                    std::vector<InspectedRecord>& out, std::string& mode) {
  for (const engine::RecordEntry& entry : entries) {
    // Keeps a pointer into the index's entry vector, so inspected.index must not change or move
    // while these records are used.
    InspectedRecord record{&entry, {}, {}};
    // An identifier with no kind is still listed, with an empty title and no facts.
    const engine::RecordKind* kind = kinds.find(entry.identifier);
    if (kind != nullptr) {
      record.title = std::string(kind->title);
      if (kind->describe != nullptr) {
        // The kind's describe sees only this record's payload range of the file.
        engine::PackageSource payload(file, entry.payload_offset, entry.payload_size);
        if (auto s = kind->describe(payload, record.facts); !s) return s;
      }
    }
    for (const engine::RecordFact& fact : record.facts) {
      // Presentation records are gathered before install, so an install record's mode wins over a
      // presentation one.
      if (fact.name == "mode") mode = fact.value;
    }
    out.push_back(std::move(record));
  }
  return {};
}

std::string json_group(const std::vector<InspectedRecord>& records) {
  std::string out = "[";
  for (size_t i = 0; i < records.size(); ++i) {
    const InspectedRecord& record = records[i];
    out += i == 0 ? "" : ", ";
    // Each record gives id, offset, payload_size and kind; "facts" is added only when the kind
    // described any.
    out += "{\"id\": " + json_text(record.entry->identifier) + ", \"offset\": " + std::to_string(record.entry->offset) +
           ", \"payload_size\": " + std::to_string(record.entry->payload_size) + ", \"kind\": " + json_text(record.title);
    if (!record.facts.empty()) {
      out += ", \"facts\": {";
      for (size_t f = 0; f < record.facts.size(); ++f) {
        out += (f == 0 ? "" : ", ") + json_text(record.facts[f].name) + ": " + json_text(record.facts[f].value);
      }
      out += "}";
    }
    out += "}";
  }
  return out + "]";
}

std::string as_json(const Inspected& inspected) {
  const engine::PackageIndex& index = inspected.index;
  return "{\"file_size\": " + std::to_string(index.file_size) + ", \"program_size\": " + std::to_string(index.program_size) +
         ", \"mode\": " + json_text(inspected.mode) + ", \"presentation\": " + json_group(inspected.presentation) +
         ", \"install\": " + json_group(inspected.install) + ", \"slack\": " + std::to_string(index.slack) + "}\n";
}

std::string text_group(std::string_view name, const std::vector<InspectedRecord>& records) {
  std::string out = std::string(name) + " records: " + std::to_string(records.size()) + "\n";
  for (const InspectedRecord& record : records) {
    out += "  " + record.entry->identifier + "  offset " + std::to_string(record.entry->offset) + "  payload " +
           std::to_string(record.entry->payload_size) + " bytes  " + record.title + "\n";
    for (const engine::RecordFact& fact : record.facts) out += "      " + fact.name + ": " + fact.value + "\n";
  }
  return out;
}

std::string as_text(const Inspected& inspected) {
  const engine::PackageIndex& index = inspected.index;
  std::string out = "file size: " + std::to_string(index.file_size) + " bytes\nprogram size: " +
                    std::to_string(index.program_size) + " bytes\nmode: " + inspected.mode + "\n";
  out += text_group("presentation", inspected.presentation);
  out += text_group("install", inspected.install);
  // Slack is always present in the JSON, but the text shows it only when some bytes went unread.
  if (index.slack != 0) out += "unread bytes before the trailer: " + std::to_string(index.slack) + "\n";
  return out;
}

}  // namespace

base::Result<std::string> inspect_package(std::string_view path, const KindTable& kinds, InspectFormat format,
                                          platform::FileSystem& files) {
  // Sharing write as well as read lets a package be inspected while another program holds it open
  // for writing.
  auto file = files.open(path, platform::Access::kRead, platform::share::kRead | platform::share::kWrite,
                         platform::Disposition::kOpenExisting);
  if (!file) return base::make_error(file.code(), "cannot open \"" + std::string(path) + "\": " + file.error().message);
  Inspected inspected;
  auto index = engine::walk_package(**file, [&](std::string_view id) { return kinds.find(id); });
  if (!index) return index.error();
  inspected.index = std::move(*index);
  // Runs gather on the vectors already moved into inspected.index, so the entry pointers refer to
  // storage that lives as long as inspected.
  if (auto s = gather(**file, kinds, inspected.index.presentation, inspected.presentation, inspected.mode); !s) return s.error();
  if (auto s = gather(**file, kinds, inspected.index.install, inspected.install, inspected.mode); !s) return s.error();
  return format == InspectFormat::kJson ? as_json(inspected) : as_text(inspected);
}

}  // namespace varnel::pack
