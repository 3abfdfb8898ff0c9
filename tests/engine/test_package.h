#pragma once
// Test fixtures for the engine: a fresh temporary folder per test, a package builder, and
// a small "blob" record kind (u32 length, then that many bytes) with an action that reads
// it, standing in for the record kinds of the actions and records layers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/action.h"
#include "engine/action_manager.h"
#include "engine/record_kind.h"
#include "platform/testing/test_files.h"

namespace varnel::engine::testing {

// A fresh temporary folder with whole-file helpers over the native file system.
class TempFolder : public platform::testing::TempFolder {
 public:
  // A file in the folder in the core's Windows form.
  std::string path(std::string_view name) const { return join(name); }
  void write(std::string_view name, const std::vector<uint8_t>& bytes) const;
  std::vector<uint8_t> read(std::string_view name) const;
};

struct TestRecord {
  std::string identifier;         // "V1", "N2"
  std::vector<uint8_t> payload;   // as written after the header
};

// The payload of a blob record.
std::vector<uint8_t> blob(std::string_view text);

// program part | presentation count | records | install count | records | trailer.
std::vector<uint8_t> build_package(const std::vector<uint8_t>& program, const std::vector<TestRecord>& presentation,
                                   const std::vector<TestRecord>& install);
std::vector<uint8_t> fake_program(size_t size);

// The blob kind registered for `identifier` (one descriptor per identifier).
const RecordKind& blob_kind(std::string_view identifier);

// Reads a blob record: keeps the payload (for the uninstall package) and the text it held;
// notes every call in a shared journal as "<id>:<operation>".
class BlobAction : public TRVAction {
 public:
  BlobAction(std::string id, std::vector<std::string>* journal = nullptr);
  void ReadData() override;
  void InstallMod() override;
  uint32_t GetDataSize() override { return static_cast<uint32_t>(data_stream.size()); }
  void GetData(std::span<uint8_t> buffer) override;
  void Finish() override { note("Finish"); }
  void BeforeInstall() override { note("BeforeInstall"); }
  void SetLanguage() override { note("SetLanguage"); }
  void SetAccount(const std::string& path, const std::string& data) override { note("SetAccount " + path + " " + data); }

  std::vector<std::string> texts;  // the texts of every record read

 private:
  void note(const std::string& what);
  std::vector<std::string>* journal_;
};

}  // namespace varnel::engine::testing
