#pragma once
// Packages for the records and actions tests, built with the payload writers: a fake
// program part, the presentation and install records, the trailer.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/record_kind.h"
#include "records/mod_description_payload.h"

namespace varnel::records::testing {

struct Record {
  std::string identifier;  // "V1", "N2"
  std::vector<uint8_t> payload;
};

std::vector<uint8_t> build_package(const std::vector<Record>& presentation, const std::vector<Record>& install);

// A "V1" payload: the header (its description length set from `description`), then the
// description bytes.
std::vector<uint8_t> mod_description(ModDescriptionHeader header, std::string_view description = {});

// Walks `payload` as the manager would, from a file that holds only it; with `facts`,
// through the kind's describe. `consumed` receives the bytes the walk took.
base::Status walk_payload(const engine::RecordKind& kind, const std::vector<uint8_t>& payload,
                          uint64_t* consumed = nullptr, std::vector<engine::RecordFact>* facts = nullptr);

// The header of a GTA San Andreas installer for game `game`.
ModDescriptionHeader installer_header(uint32_t game = 2);

}  // namespace varnel::records::testing
