/*
 * Holds the X-tags between reading a package and writing it back. ReadData copies each entry's
 * text and value into the "XTags" section of the manager's mod data store, keeps tags and values
 * in entries_, and then tells every attached TRVXTagAction. GetDataSize and GetData rebuild the
 * payload from the store first, so changes made to the store after reading reach the written
 * record. Components and the data object point at each other, and each side's destructor or relink
 * clears the other side's link.
 */
#include "records/xteg_data.h"

#include <algorithm>
#include <cmath>

#include "engine/action_manager.h"
#include "inifiles/mem_ini_file.h"
#include "inifiles/value_text.h"
#include "records/payload_fields.h"

namespace varnel::records {

namespace {

constexpr std::string_view kValueKeySuffix = "_ID";
// 2^32, the first whole number a u32 value field cannot hold.
constexpr double kValueCeiling = 4294967296.0;

}  // namespace

// NaN, infinities, negatives and anything from 2^32 up give nothing; otherwise the number is
// truncated, so "4294967295.7" gives 4294967295 and "abc" gives nothing.
std::optional<uint32_t> xtag_value_from_text(std::string_view text) {
  const std::optional<double> number = inifiles::ParseFloat(text);
  if (!number || !std::isfinite(*number) || *number < 0 || *number >= kValueCeiling) return std::nullopt;
  return static_cast<uint32_t>(std::trunc(*number));
}

std::string xtag_text_key(uint32_t tag) { return std::to_string(tag); }
std::string xtag_value_key(uint32_t tag) { return std::to_string(tag) + std::string(kValueKeySuffix); }

TRVXTagAction::TRVXTagAction(platform::FileSystem& files) : TRVAction("0", nullptr, files) { GetLinks(); }

TRVXTagAction::~TRVXTagAction() {
  if (xtag_data_ != nullptr) xtag_data_->RemoveXtagControl(this);
}

// The component is detached from its old record before the new one attaches it; AddXtagControl
// sets xtag_data_ itself.
void TRVXTagAction::wXTAGData(TRVXTEGData* data) {
  if (xtag_data_ != nullptr) xtag_data_->RemoveXtagControl(this);
  xtag_data_ = data;
  if (data != nullptr) data->AddXtagControl(this);
}

engine::TRVActionManager* TRVXTagAction::XTagManager() const {
  return xtag_data_ != nullptr ? xtag_data_->rActionManager() : nullptr;
}

TRVXTEGData::TRVXTEGData(platform::FileSystem& files) : TRVAction("V3", &xtag_record_kind(), files) { GetLinks(); }

TRVXTEGData::~TRVXTEGData() {
  // Clearing the back links keeps a component that outlives this record from calling
  // RemoveXtagControl on it later.
  for (TRVXTagAction* control : controls_) control->xtag_data_ = nullptr;
}

void TRVXTEGData::AddXtagControl(TRVXTagAction* control) {
  if (control == nullptr) return;
  // Adding the same component twice keeps one place in the list, and it is told only once per
  // read.
  if (std::find(controls_.begin(), controls_.end(), control) == controls_.end()) controls_.push_back(control);
  control->xtag_data_ = this;
}

void TRVXTEGData::RemoveXtagControl(TRVXTagAction* control) {
  // Removing a component that is not attached changes nothing.
  controls_.erase(std::remove(controls_.begin(), controls_.end(), control), controls_.end());
}

// Everything is reset first. If the count cannot be read, read_ stays false and GetDataSize
// reports 0. A short head or text ends the loop, keeping the entries read before it.
void TRVXTEGData::ReadData() {
  engine::TRVActionManager* manager = rActionManager();
  if (manager == nullptr) return;
  engine::PackageSource& in = manager->RecordPayload();
  inifiles::TSPMemIniFile& store = manager->ModData();
  // A rollback reads the record again: what is kept is that payload alone.
  data_stream.clear();
  entries_.clear();
  read_ = false;
  auto count = read_xtag_count(in);
  if (!count) return;
  read_ = true;
  (void)base::write_u32le(data_stream, *count);
  for (uint32_t i = 0; i < *count; ++i) {
    auto head = read_xtag_head(in);
    if (!head) break;
    auto text = read_text(in, head->length);
    if (!text) break;
    // Two entries with the same tag write the same keys, so the later one's text and value are the
    // ones stored.
    store.WriteString(kXTagsSection, xtag_text_key(head->tag), text_before_zero(*text));
    store.WriteString(kXTagsSection, xtag_value_key(head->tag), std::to_string(head->value));
    XTagEntry entry{head->tag, head->value, std::move(*text)};
    (void)write_xtag_entry(data_stream, entry);
    entries_.push_back(std::move(entry));
  }
  // The loop runs over a copy, so a component that attaches or detaches inside LoadXtags does not
  // disturb it.
  for (TRVXTagAction* control : std::vector<TRVXTagAction*>(controls_)) control->LoadXtags();
}

// The count is entries_.size(). Each text comes from the store, or is empty when its key is
// missing. Each value comes from the store when it parses, else the value read is kept: "4_ID" =
// "12.9" writes 12, "4_ID" = "x" keeps 854.
void TRVXTEGData::Rebuild() {
  engine::TRVActionManager* manager = rActionManager();
  if (!read_ || manager == nullptr) return;
  const inifiles::TSPMemIniFile& store = manager->ModData();
  base::MemoryStream rebuilt;
  (void)base::write_u32le(rebuilt, static_cast<uint32_t>(entries_.size()));
  for (const XTagEntry& read : entries_) {
    XTagEntry entry{read.tag, read.value, store.ReadString(kXTagsSection, xtag_text_key(read.tag), "")};
    if (auto value = xtag_value_from_text(store.ReadString(kXTagsSection, xtag_value_key(read.tag), ""))) entry.value = *value;
    // A text grown past the ceiling since it was read is written empty rather than not at all.
    if (!write_xtag_entry(rebuilt, entry)) (void)write_xtag_entry(rebuilt, XTagEntry{entry.tag, entry.value, {}});
  }
  // data_stream is replaced only once the whole payload has been rebuilt.
  data_stream = std::move(rebuilt);
}

uint32_t TRVXTEGData::GetDataSize() {
  if (!read_) return 0;
  Rebuild();
  return static_cast<uint32_t>(data_stream.size());
}

void TRVXTEGData::GetData(std::span<uint8_t> buffer) {
  Rebuild();
  const std::vector<uint8_t>& bytes = data_stream.bytes();
  // At most the buffer's size is copied; bytes past the payload in a larger buffer are left as
  // they were.
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
}

}  // namespace varnel::records
