/*
 * Builds package images and record payloads in memory for tests, and runs a record kind's walker
 * over a payload read back from a temporary file. build_package lays out a filler program block,
 * then two record groups, each a count followed by record headers and payloads, then a trailer
 * that carries the program size. mod_description puts the encoded header in front of the
 * description bytes. Writer failures are non-fatal expectations, so the helpers still return bytes
 * when a writer fails.
 */
#include "records/mod_package.h"

#include <gtest/gtest.h>

#include "engine/package_format.h"
#include "engine/package_source.h"
#include "platform/testing/test_files.h"

namespace varnel::records::testing {

namespace {

// This is both the filler length and the value given to write_trailer, so the two stay equal.
constexpr size_t kProgramSize = 333;

// A group is a 32-bit count, then each record's header, parsed from its identifier, followed by
// its raw payload.
void write_group(base::MemorySink& out, const std::vector<Record>& records) {
  EXPECT_TRUE(engine::write_count(out, static_cast<uint32_t>(records.size())));
  for (const Record& record : records) {
    auto header = engine::parse_record_identifier(record.identifier);
    EXPECT_TRUE(header);
    EXPECT_TRUE(engine::write_record_header(out, *header));
    EXPECT_TRUE(out.write_all(record.payload));
  }
}

}  // namespace

std::vector<uint8_t> build_package(const std::vector<Record>& presentation, const std::vector<Record>& install) {
  base::MemorySink out;
  std::vector<uint8_t> program(kProgramSize);
  // The filler byte is i*7 cut to 8 bits, so it is not constant: index 40 gives 280 & 0xFF = 24.
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(out.write_all(program));
  // The presentation group comes before the install group; callers that pass {} get a zero count
  // for that group.
  write_group(out, presentation);
  write_group(out, install);
  EXPECT_TRUE(engine::write_trailer(out, kProgramSize));
  return out.take();
}

std::vector<uint8_t> mod_description(ModDescriptionHeader header, std::string_view description) {
  // The caller's length is replaced by the real size, so "abc" always encodes 3.
  header.description_length = static_cast<uint32_t>(description.size());
  ModDescriptionHeaderBytes bytes{};
  EXPECT_TRUE(encode_mod_description(header, bytes));
  std::vector<uint8_t> payload(bytes.begin(), bytes.end());
  payload.insert(payload.end(), description.begin(), description.end());
  return payload;
}

base::Status walk_payload(const engine::RecordKind& kind, const std::vector<uint8_t>& payload, uint64_t* consumed,
                          std::vector<engine::RecordFact>* facts) {
  // The folder and its file last only for this call.
  platform::testing::TempFolder folder;
  const std::string path = folder.join("payload.bin");
  EXPECT_TRUE(platform::testing::write_file(platform::native_file_system(), path,
                                            std::string(payload.begin(), payload.end())));
  auto file = platform::native_file_system().open(path, platform::Access::kRead, platform::share::kRead,
                                                  platform::Disposition::kOpenExisting);
  // If the open fails, its error is returned before `consumed` is written.
  if (!file) return file.error();
  // The source spans the whole file, from offset 0 to the payload size.
  engine::PackageSource source(**file, 0, payload.size());
  base::Status status = facts != nullptr ? kind.describe(source, *facts) : kind.walk(source);
  // The bytes taken are the size minus what is left: a 20-byte payload with 4 left gives 16. This
  // is set even when the walk failed.
  if (consumed != nullptr) *consumed = payload.size() - source.left();
  return status;
}

ModDescriptionHeader installer_header(uint32_t game) {
  ModDescriptionHeader header;
  header.mode = kModeInstaller;
  header.type_mod = 53;
  header.id_mod = 15067;
  header.id_game = game;
  header.default_path = "\\Program Files\\Rockstar Games\\Grand Theft Auto San Andreas";
  header.publish = 1;
  header.mod_name = "New Carcols";
  return header;
}

}  // namespace varnel::records::testing
