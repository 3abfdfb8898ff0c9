#pragma once
// Payloads of the screenshot, X-tag and replacement-model records for tests, built with
// the records' own write functions, and a loader that puts presentation records into a
// package file and reads it with a manager.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/action.h"
#include "engine/action_manager.h"
#include "platform/testing/test_files.h"
#include "records/mod_package.h"
#include "records/replase_model_payload.h"
#include "records/scrins_payload.h"
#include "records/xtag_payload.h"

namespace varnel::records::testing {

struct Screenshot {
  uint8_t format = 0;
  std::string bytes;
};
std::vector<uint8_t> scrins(const std::vector<Screenshot>& pictures);

std::vector<uint8_t> xtags(const std::vector<XTagEntry>& entries);

struct Model {
  uint32_t id = 0;
  std::string picture;
  std::string data;
};
struct Category {
  uint16_t kind = 0;
  std::string text;
  std::vector<Model> models;
};
std::vector<uint8_t> catalogue(uint32_t marker, const std::vector<Category>& categories);

// The data text of a model: its names, and its file names in section "N3".
std::string model_data(uint32_t id, const std::string& english, const std::vector<std::string>& files,
                       const std::string& russian = {});

// Writes a package of these presentation records into `folder` (a new file named after
// `name` each time) and loads it.
void load_presentation(engine::TRVActionManager& manager, const platform::testing::TempFolder& folder,
                       const std::vector<Record>& records, const std::string& name = "Mod.exe");

// What the action gives the uninstall package.
std::vector<uint8_t> written_back(engine::TRVAction& action);

std::vector<uint8_t> bytes_of(const std::string& text);

}  // namespace varnel::records::testing
