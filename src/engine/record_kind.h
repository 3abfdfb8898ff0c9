#pragma once
// Record kinds: every record kind ("V1", "N1", ...) has exactly one definition of its
// payload bytes. Its source pair (for example actions/copy_payload.h) holds the payload
// structs and their read and write functions; a RecordKind descriptor bundles what the
// rest of the system needs from it:
//
//   walk  checks one payload without carrying it out: reads the fixed fields, bounds every
//         count and size by the bytes left, skips file data by seeking, and consumes
//         exactly the payload. The manager walks a whole package this way before anything
//         is read or changed; varnel-pack's inspect does the same.
//   pack  writes one payload from a manifest table (varnel-pack build).
//
// The container never looks inside a payload: it only calls these two.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "engine/package_format.h"
#include "engine/package_source.h"
#include "platform/files.h"

namespace varnel::engine {

// One record's table of a varnel-pack manifest, as the pack tool hands it to a record
// kind. Keys a kind does not ask for are reported by the tool as unknown; a missing or
// mistyped key is an error naming the key and where().
class ManifestTable {
 public:
  virtual ~ManifestTable() = default;
  // Where the table stands in the manifest, for messages ("install[2] (N1)").
  virtual std::string where() const = 0;
  virtual bool has(std::string_view key) const = 0;
  virtual base::Result<std::string> text(std::string_view key) const = 0;
  virtual base::Result<uint32_t> number(std::string_view key) const = 0;
  // An array of tables; a missing key is an empty array.
  virtual base::Result<std::vector<std::unique_ptr<ManifestTable>>> tables(std::string_view key) const = 0;
  // Opens the file whose path (relative to the manifest's folder) is the text at `key`.
  virtual base::Result<std::unique_ptr<platform::File>> open_file(std::string_view key) const = 0;
};

struct RecordFact {
  std::string name;
  std::string value;
};

struct RecordKind {
  // The record identifier this kind's payload belongs to ("N1").
  std::string_view identifier;
  // Tells apart kinds that share an identifier but not a payload (the archive actions of
  // different games, "sa", "vc", "iv"); empty for the rest.
  std::string_view variant;
  // What the record is, for inspect output ("copy files").
  std::string_view title;
  // Consumes exactly one payload from `payload`; fails with kInvalidData (or kHandleEof
  // when the bytes run out) and a message naming the field.
  base::Status (*walk)(PackageSource& payload) = nullptr;
  // Writes one payload from its manifest table; null when the kind cannot be written.
  base::Status (*pack)(const ManifestTable& table, base::ByteSink& out) = nullptr;
  // Optional, for inspect: walks like `walk` and adds named facts about the payload
  // ({"mode", "installer"}, {"files", "3"}). A fact named "mode" is shown as the
  // package's mode.
  base::Status (*describe)(PackageSource& payload, std::vector<RecordFact>& facts) = nullptr;
};

// Where one record stands in a package file.
struct RecordEntry {
  RecordHeader header;
  std::string identifier;
  uint64_t offset = 0;          // of the kind byte
  uint64_t payload_offset = 0;  // offset + kRecordHeaderSize
  uint64_t payload_size = 0;    // as the kind's walk measured it
};

// The map of a whole package, made by walk_package before anything else reads it.
struct PackageIndex {
  uint64_t file_size = 0;
  uint32_t program_size = 0;
  uint64_t presentation_count_offset = 0;
  std::vector<RecordEntry> presentation;
  uint64_t install_count_offset = 0;
  std::vector<RecordEntry> install;
  // Bytes between the last record and the trailer (a partly written undo record that a
  // failed write left behind); they are never read.
  uint64_t slack = 0;
};

// Finds the kind that reads records with this identifier; null when nothing does.
using RecordKindLookup = std::function<const RecordKind*(std::string_view identifier)>;

// Reads the trailer and walks every record of the package in `file` with the kinds
// `lookup` gives. Refuses (kInvalidData, one-line message) a file with no package behind
// it (trailer 0, larger than the file, file too short), a count that cannot fit, an "N"
// record among the presentation records (or a "V" among the install records), a record
// no kind reads, and a payload its kind's walk rejects. The message names the record
// and its offset.
base::Result<PackageIndex> walk_package(platform::File& file, const RecordKindLookup& lookup);

}  // namespace varnel::engine
