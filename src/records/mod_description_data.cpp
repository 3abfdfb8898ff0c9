/*
 * ReadData takes the header and description from the manager's record payload. It sets the
 * manager's mode and numbers, writes the texts into the mod data store, and keeps header and
 * description bytes in data_stream. GetDataSize and GetData later hand that copy out, with the
 * header's default path refreshed from the manager's game folder. ReadData must run before
 * GetData, or GetData writes nothing.
 */
#include "records/mod_description_data.h"

#include <algorithm>
#include <vector>

#include "base/bytes.h"
#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"

namespace varnel::records {

TRVModDescriptionData::TRVModDescriptionData(platform::FileSystem& files)
    : TRVAction("V1", &mod_description_record_kind(), files) {
  GetLinks();
}

void TRVModDescriptionData::wTopFirstLabel(int value) {
  // Example: 50 is stored as 30, and 0 as 4.
  top_first_label_ = std::clamp(value, kMinLabelOffset, kMaxLabelOffset);
}

void TRVModDescriptionData::wLeftFirstLabel(int value) {
  left_first_label_ = std::clamp(value, kMinLabelOffset, kMaxLabelOffset);
}

void TRVModDescriptionData::ReadData() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::TRVActionManager& m = *manager;
  engine::PackageSource& in = m.RecordPayload();
  // The data stream holds one payload: a rollback reads the record again and replaces it.
  data_stream.clear();
  description_.clear();
  header_ = read_mod_description_header(in);
  const ModDescriptionHeader header = decode_mod_description(header_);

  // A mode that is neither installer nor uninstaller leaves Installator as it was.
  if (header.mode == kModeInstaller) m.Installator = true;
  if (header.mode == kModeUninstaller) m.Installator = false;
  m.published = header.publish != 0;
  // The manager's fields are set from the decoded header before the mode byte is changed below.
  m.mod_number = header.id_mod;
  m.game_number = header.id_game;
  m.mod_type = header.type_mod;

  inifiles::TSPMemIniFile& store = m.ModData();
  store.WriteString(kModDescriptionSection, kModNameKey, header.mod_name);
  store.WriteString(kModDescriptionSection, kPublishKey, std::to_string(static_cast<int8_t>(header.publish)));
  store.WriteString(kModDescriptionSection, kIdGameKey, std::to_string(header.id_game));
  store.WriteString(kModDescriptionSection, kIdModKey, std::to_string(header.id_mod));
  store.WriteString(kModDescriptionSection, kTypeModKey, std::to_string(header.type_mod));
  store.WriteString(kModDescriptionSection, kDefaultPathKey, header.default_path);

  // The copy written into the uninstall package marks it as an uninstaller.
  if (m.Installator) header_[kModeOffset] = kModeUninstaller;
  (void)data_stream.write_all(header_);

  if (header.description_length != 0) {
    std::vector<uint8_t> bytes(header.description_length);
    // A short read ends ReadData here: the header is already in data_stream, but the view is not
    // updated.
    if (!base::read_exact(in, bytes)) return;
    (void)data_stream.write_all(bytes);
    // The shown description stops at the first zero byte. data_stream and the store keep every
    // byte.
    const auto end = std::find(bytes.begin(), bytes.end(), uint8_t{0});
    description_.assign(bytes.begin(), end);
    store.WriteBinaryStream(kModDescriptionSection, kDescriptionKey, base::MemoryStream(std::move(bytes)));
  }
  SetDataToControls();
}

uint32_t TRVModDescriptionData::GetDataSize() { return static_cast<uint32_t>(data_stream.size()); }

void TRVModDescriptionData::GetData(std::span<uint8_t> buffer) {
  engine::TRVActionManager* manager = rActionManager();
  // A folder too long for the field is left out: an empty DEFAULT_PATH makes the
  // uninstaller ask for the folder rather than guess a wrong one.
  const std::string game_path = manager ? manager->rGamePath() : std::string();
  // When the game folder cannot be stored, the field is stored empty instead.
  if (!store_default_path(header_, game_path)) (void)store_default_path(header_, "");
  std::vector<uint8_t>& bytes = data_stream.bytes();
  // With fewer bytes than a header (ReadData never ran), the buffer is left untouched.
  if (bytes.size() < header_.size()) return;
  std::copy(header_.begin(), header_.end(), bytes.begin());
  // Copies no more than the buffer holds; a shorter stream leaves the rest of the buffer as it
  // was.
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
}

void TRVModDescriptionData::SetDataToControls() {
  if (view_ == nullptr) return;
  const std::string name = decode_mod_description(header_).mod_name;
  if (!name.empty()) view_->set_name(name);
  if (!description_.empty()) view_->set_description(description_);
}

}  // namespace varnel::records
