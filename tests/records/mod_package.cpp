#include "records/mod_package.h"

#include <gtest/gtest.h>

#include "engine/package_format.h"

namespace varnel::records::testing {

namespace {

constexpr size_t kProgramSize = 333;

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
  for (size_t i = 0; i < program.size(); ++i) program[i] = static_cast<uint8_t>(i * 7);
  EXPECT_TRUE(out.write_all(program));
  write_group(out, presentation);
  write_group(out, install);
  EXPECT_TRUE(engine::write_trailer(out, kProgramSize));
  return out.take();
}

std::vector<uint8_t> mod_description(ModDescriptionHeader header, std::string_view description) {
  header.description_length = static_cast<uint32_t>(description.size());
  ModDescriptionHeaderBytes bytes{};
  EXPECT_TRUE(encode_mod_description(header, bytes));
  std::vector<uint8_t> payload(bytes.begin(), bytes.end());
  payload.insert(payload.end(), description.begin(), description.end());
  return payload;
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
