#pragma once
// TRVModDescriptionData ("V1"): reads the mod description at start-up, sets the manager's
// mode and numbers from it, publishes its texts in the mod data store, hands name and
// description to the window, and writes the record back into the uninstall package as an
// uninstaller's, carrying the game folder actually used.
#include <cstdint>
#include <span>
#include <string>

#include "engine/action.h"
#include "platform/files.h"
#include "records/mod_description_payload.h"

namespace varnel::records {

// Mod data store section and keys the record publishes.
inline constexpr std::string_view kModDescriptionSection = "MOD_DESCRIPTION";
inline constexpr std::string_view kModNameKey = "MOD_NAME";
inline constexpr std::string_view kPublishKey = "PUBLISH";
inline constexpr std::string_view kIdGameKey = "ID_GAME";
inline constexpr std::string_view kIdModKey = "ID_MOD";
inline constexpr std::string_view kTypeModKey = "TYPE_MOD";
inline constexpr std::string_view kDefaultPathKey = "DEFAULT_PATH";
inline constexpr std::string_view kDescriptionKey = "DESCRIPTION";

// Where the window shows the name and the description; the window implements it. An
// empty text is never passed: a label stays hidden until it has something to show.
class ModDescriptionView {
 public:
  virtual ~ModDescriptionView() = default;
  virtual void set_name(const std::string& name) = 0;
  virtual void set_description(const std::string& description) = 0;
};

class TRVModDescriptionData : public engine::TRVAction {
 public:
  // Limits of the name's offsets inside its frame.
  static constexpr int kMinLabelOffset = 4;
  static constexpr int kMaxLabelOffset = 30;

  explicit TRVModDescriptionData(platform::FileSystem& files = platform::native_file_system());

  void ReadData() override;
  uint32_t GetDataSize() override;
  void GetData(std::span<uint8_t> buffer) override;

  // Hands name and description to the view, when there is one and they are not empty.
  void SetDataToControls();
  void RefreshDataControls() { SetDataToControls(); }

  ModDescriptionView* rView() const { return view_; }
  void wView(ModDescriptionView* view) { view_ = view; }
  int rTopFirstLabel() const { return top_first_label_; }
  void wTopFirstLabel(int value);
  int rLeftFirstLabel() const { return left_first_label_; }
  void wLeftFirstLabel(int value);

  // The header as read (its mode byte already turned into the uninstaller's).
  ModDescriptionHeader header() const { return decode_mod_description(header_); }
  const std::string& description() const { return description_; }

 private:
  ModDescriptionHeaderBytes header_{};
  std::string description_;
  ModDescriptionView* view_ = nullptr;
  int top_first_label_ = kMinLabelOffset;
  int left_first_label_ = kMinLabelOffset;
};

}  // namespace varnel::records
