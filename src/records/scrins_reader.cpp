/*
 * Reads the "V2" payload of the manager's current record and copies it byte for byte into
 * data_stream. For each picture of a known format it raises OnScrinLoad with a view into that
 * copy. GetDataSize and GetData then return the copied payload.
 */
#include "records/scrins_reader.h"

#include <algorithm>

#include "engine/action_manager.h"
#include "engine/package_source.h"

namespace varnel::records {

TRVScrinsReader::TRVScrinsReader(platform::FileSystem& files) : TRVAction("V2", &scrins_record_kind(), files) {
  GetLinks();
}

void TRVScrinsReader::ReadData() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::PackageSource& in = manager->RecordPayload();
  // A rollback reads the record again: the stream holds that payload alone.
  data_stream.clear();
  auto count = read_scrin_count(in);
  // A failed read or write stops the copy where it is. Pictures before that point have already
  // been handed over.
  if (!count || !base::write_u32le(data_stream, *count)) return;
  for (uint32_t i = 0; i < *count; ++i) {
    auto head = read_scrin_head(in);
    if (!head || !write_scrin_head(data_stream, *head)) return;
    const size_t start = data_stream.size();
    if (!engine::copy_exact(in, data_stream, head->size)) return;
    const auto format = scrin_format(head->format);
    if (!format || !OnScrinLoad) continue;
    // The handler gets this local copy of the loop index by reference, so changing it does not
    // change which picture comes next.
    int index = static_cast<int>(i);
    OnScrinLoad(ScrinPicture{*format, std::span<const uint8_t>(data_stream.bytes()).subspan(start, head->size)}, index);
  }
}

uint32_t TRVScrinsReader::GetDataSize() { return static_cast<uint32_t>(data_stream.size()); }

void TRVScrinsReader::GetData(std::span<uint8_t> buffer) {
  const std::vector<uint8_t>& bytes = data_stream.bytes();
  // Copies no more than the buffer holds. Any further bytes are left out.
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
}

}  // namespace varnel::records
