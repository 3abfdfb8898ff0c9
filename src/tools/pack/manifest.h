#pragma once
// The TOML manifest of varnel-pack: an ordered list of presentation records and one of
// install records, each a table with the record's "id" (and "variant" where kinds share
// an identifier); every other key of the table belongs to the record's kind.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/record_kind.h"
#include "platform/files.h"

namespace varnel::pack {

class ManifestRecord {
 public:
  std::string id;
  std::string variant;
  // The table handed to the record kind's pack function.
  std::unique_ptr<engine::ManifestTable> table;
  // After packing: an error naming the first key of the table that nobody asked for.
  base::Status check_all_keys_used() const;

  // The parsed document, the record's table in it, and which of its keys were asked for.
  struct State;
  std::shared_ptr<State> state;
};

struct Manifest {
  std::vector<ManifestRecord> presentation;
  std::vector<ManifestRecord> install;
};

// Parses a manifest. The archive records ("N3", "N4") follow the game the "V1" record
// names (its id_game): one without a variant gets that game's, one with another game's
// variant is an error. Files it names are opened through `files`, relative to `folder`
// (Windows form). Errors are one line naming the problem (and the line of a syntax error).
base::Result<Manifest> parse_manifest(std::string_view text, std::string folder, platform::FileSystem& files);
base::Result<Manifest> load_manifest(std::string_view path, platform::FileSystem& files);

}  // namespace varnel::pack
