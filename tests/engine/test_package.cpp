/*
 * Builds package bytes in memory and gives the tests a temporary folder and a simple action type.
 * build_package lays out the program bytes, a presentation group and an install group, each a
 * count followed by record headers and payloads, then a trailer holding the program size. Every
 * test payload is a blob: a 32-bit little-endian length followed by that many bytes. blob_kind
 * gives each identifier one shared RecordKind whose walker steps over a blob. BlobAction uses that
 * kind, reads blobs into texts and notes each call in an optional journal as "ID:Call".
 */
#include "test_package.h"

#include <map>
#include <memory>

#include "base/bytes.h"
#include "engine/package_format.h"

namespace varnel::engine::testing {

void TempFolder::write(std::string_view name, const std::vector<uint8_t>& bytes) const {
  (void)platform::testing::write_file(platform::native_file_system(), path(name), std::string(bytes.begin(), bytes.end()));
}

// A file that cannot be read comes back empty, so comparisons treat it like an empty file.
std::vector<uint8_t> TempFolder::read(std::string_view name) const {
  auto text = platform::testing::read_file(platform::native_file_system(), path(name));
  if (!text) return {};
  return std::vector<uint8_t>(text->begin(), text->end());
}

// blob("ab") is 6 bytes: the length 2, then a and b. blob("") is the 4 length bytes alone.
std::vector<uint8_t> blob(std::string_view text) {
  base::MemorySink sink;
  (void)base::write_u32le(sink, static_cast<uint32_t>(text.size()));
  (void)sink.write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  return sink.take();
}

std::vector<uint8_t> fake_program(size_t size) {
  std::vector<uint8_t> program(size);
  // The pattern wraps modulo 256 and starts at 1, so the program bytes are not all zero.
  for (size_t i = 0; i < size; ++i) program[i] = static_cast<uint8_t>(i * 7 + 1);
  return program;
}

std::vector<uint8_t> build_package(const std::vector<uint8_t>& program, const std::vector<TestRecord>& presentation,
                                   const std::vector<TestRecord>& install) {
  base::MemorySink sink;
  (void)sink.write_all(program);
  // The presentation group is written before the install group. Identifiers must be valid, since
  // the parse result is dereferenced unchecked.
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

// A failed length read is returned as the error; otherwise the walker skips exactly the stated
// number of bytes.
base::Status walk_blob(PackageSource& payload) {
  auto size = base::read_u32le(payload);
  if (!size) return size.error();
  return payload.skip(*size);
}

}  // namespace

// The map holds each pair on the heap, so the string inside it keeps its address. The RecordKind
// built from that string, and the returned reference, stay valid for the rest of the program, and
// repeated lookups return the same object. std::less<> lets a string_view do the lookup.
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
  // With no journal, calls go unrecorded.
  if (journal_ != nullptr) journal_->push_back(rComponentID() + ":" + what);
}

// A failed length or text read returns with texts unchanged. Otherwise the text is re-encoded as a
// blob into data_stream for GetData.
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

// Copies at most buffer.size() bytes; buffer bytes past the stored data are left as they were.
void BlobAction::GetData(std::span<uint8_t> buffer) {
  const auto& bytes = data_stream.bytes();
  std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(std::min(bytes.size(), buffer.size())), buffer.begin());
}

}  // namespace varnel::engine::testing
