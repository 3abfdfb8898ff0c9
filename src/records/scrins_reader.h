#pragma once
// TRVScrinsReader ("V2"): reads the mod's screenshots at start-up and hands each to the
// window through OnScrinLoad; the payload goes unchanged into the uninstall package.
// Pictures stay bytes here: the handler decodes them, and one that does not decode is the
// handler's to skip (its index is used up all the same).
#include <cstdint>
#include <functional>
#include <span>

#include "engine/action.h"
#include "platform/files.h"
#include "records/scrins_payload.h"

namespace varnel::records {

// A screenshot as the record hands it over: valid only during the event, so the handler
// copies or decodes what it keeps.
struct ScrinPicture {
  ScrinFormat format;
  std::span<const uint8_t> bytes;
};

class TRVScrinsReader : public engine::TRVAction {
 public:
  explicit TRVScrinsReader(platform::FileSystem& files = platform::native_file_system());

  void ReadData() override;
  uint32_t GetDataSize() override;
  void GetData(std::span<uint8_t> buffer) override;

  // Raised once per picture of a known format; `index` counts the record's pictures from 0,
  // those of unknown formats included.
  std::function<void(const ScrinPicture& picture, int& index)> OnScrinLoad;
};

}  // namespace varnel::records
