#include "test_package.h"

#include <fstream>
#include <map>
#include <memory>
#include <random>

#include "base/bytes.h"
#include "engine/package_format.h"
#include "platform/paths.h"

namespace varnel::engine::testing {

TempFolder::TempFolder() {
  std::random_device random;
  const auto base = std::filesystem::temp_directory_path();
  do {
    native_ = base / ("varnel-engine-" + std::to_string(random()));
  } while (!std::filesystem::create_directory(native_));
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(native_, ignored);
}

std::string TempFolder::path(std::string_view name) const {
  return platform::windows_path_from_native((native_ / std::string(name)).string());
}

void TempFolder::write(std::string_view name, const std::vector<uint8_t>& bytes) const {
  std::ofstream out(native_ / std::string(name), std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> TempFolder::read(std::string_view name) const {
  std::ifstream in(native_ / std::string(name), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> blob(std::string_view text) {
  base::MemorySink sink;
  (void)base::write_u32le(sink, static_cast<uint32_t>(text.size()));
  (void)sink.write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return sink.take();
}

std::vector<uint8_t> fake_program(size_t size) {
  std::vector<uint8_t> program(size);
  for (size_t i = 0; i < size; ++i) program[i] = static_cast<uint8_t>(i * 7 + 1);
  return program;
}

std::vector<uint8_t> build_package(const std::vector<uint8_t>& program, const std::vector<TestRecord>& presentation,
                                   const std::vector<TestRecord>& install) {
  base::MemorySink sink;
  (void)sink.write_all(program);
  for (const auto* group : {&presentation, &install}) {
    (void)write_count(sink, static_cast<uint32_t>(group->size()));
    for (const TestRecord& record : *group) {
      (void)write_record_header(sink, *parse_record_identifier(record.identifier));
      (void)sink.write_all(record.payload);
    }
  }
  (void)write_trailer(sink, static_cast<uint32_t>(program.size()));
  return sink.take();
}

namespace {

base::Status walk_blob(PackageSource& payload) {
  auto size = base::read_u32le(payload);
  if (!size) return size.error();
  return payload.skip(*size);
}

}  // namespace

const RecordKind& blob_kind(std::string_view identifier) {
  static std::map<std::string, std::unique_ptr<std::pair<std::string, RecordKind>>, std::less<>> kinds;
  auto found = kinds.find(identifier);
  if (found == kinds.end()) {
    auto entry = std::make_unique<std::pair<std::string, RecordKind>>(std::string(identifier), RecordKind{});
    entry->second = RecordKind{entry->first, "", "test blob", &walk_blob, nullptr};
    found = kinds.emplace(std::string(identifier), std::move(entry)).first;
  }
  return found->second->second;
}

BlobAction::BlobAction(std::string id, std::vector<std::string>* journal)
    : TRVAction(id, &blob_kind(id)), journal_(journal) {}

void BlobAction::note(const std::string& what) {
  if (journal_ != nullptr) journal_->push_back(rComponentID() + ":" + what);
}

void BlobAction::ReadData() {
  note("ReadData");
  PackageSource& in = rActionManager()->RecordPayload();
  auto size = base::read_u32le(in);
  if (!size) return;
  std::string text(*size, '\0');
  if (!base::read_exact(in, {reinterpret_cast<uint8_t*>(text.data()), text.size()})) return;
  texts.push_back(text);
  const auto payload = blob(text);
  (void)data_stream.write_all(payload);
}

void BlobAction::InstallMod() {
  note("InstallMod");
  PackageSource& in = rActionManager()->RecordPayload();
  auto size = base::read_u32le(in);
  if (!size) return;
  std::string text(*size, '\0');
  if (base::read_exact(in, {reinterpret_cast<uint8_t*>(text.data()), text.size()})) texts.push_back(text);
}

void BlobAction::GetData(std::span<uint8_t> buffer) {
  const auto& bytes = data_stream.bytes();
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), buffer.size())), buffer.begin());
}

}  // namespace varnel::engine::testing
