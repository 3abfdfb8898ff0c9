#pragma once
// TRVXTEGData ("V3"): reads the X-tags (author, e-mail, web site, uploader, replaced model)
// into section "XTags" of the mod data store and tells the display components attached to
// it; writes the record back rebuilt from the store, so that the uninstall package carries
// the values as they are then. TRVXTagAction is the base of those display components:
// they handle no record of their own (identifier "0") and reach the manager through
// their XTAGData link.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/action.h"
#include "platform/files.h"
#include "records/xtag_payload.h"

namespace varnel::engine {
class TRVActionManager;
}

namespace varnel::records {

inline constexpr std::string_view kXTagsSection = "XTags";
// The store keys of a tag: "4" holds its text, "4_ID" its value.
std::string xtag_text_key(uint32_t tag);
std::string xtag_value_key(uint32_t tag);
// A value key's text as a tag value, cut to a whole number ("12.9" gives 12); nothing when
// it is no number a value field can hold.
std::optional<uint32_t> xtag_value_from_text(std::string_view text);

class TRVXTEGData;

class TRVXTagAction : public engine::TRVAction {
 public:
  explicit TRVXTagAction(platform::FileSystem& files = platform::native_file_system());
  ~TRVXTagAction() override;

  TRVXTEGData* rXTAGData() const { return xtag_data_; }
  // Links the component to the record it takes its values from and attaches it there.
  void wXTAGData(TRVXTEGData* data);

 protected:
  // The manager of the linked record; null without one.
  engine::TRVActionManager* XTagManager() const;

 private:
  friend class TRVXTEGData;
  TRVXTEGData* xtag_data_ = nullptr;
};

class TRVXTEGData : public engine::TRVAction {
 public:
  explicit TRVXTEGData(platform::FileSystem& files = platform::native_file_system());
  ~TRVXTEGData() override;

  // Display components, told in attachment order after each read.
  void AddXtagControl(TRVXTagAction* control);
  void RemoveXtagControl(TRVXTagAction* control);

  void ReadData() override;
  // 0 until a record was read; then the size of the payload rebuilt from the store.
  uint32_t GetDataSize() override;
  void GetData(std::span<uint8_t> buffer) override;

 private:
  // The payload from the entries as read, with the texts and values the store holds now.
  void Rebuild();

  std::vector<TRVXTagAction*> controls_;
  std::vector<XTagEntry> entries_;  // tags and values as read; texts are taken from the store
  bool read_ = false;
};

}  // namespace varnel::records
