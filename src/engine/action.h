#pragma once
// TRVAction: the base of every component that handles a package record, presentation
// records ("V") and install actions ("N") alike. The manager drives it through thirteen
// virtual operations; linking it to a manager registers it in the manager's presentation
// or install list by the first letter of its ComponentID.
//
// A concrete class passes its identifier (and its RecordKind, engine/record_kind.h) to
// this constructor and calls GetLinks() at the end of its own constructor: a base
// constructor cannot reach the derived override.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "engine/lang_source.h"
#include "engine/record_kind.h"
#include "platform/files.h"

namespace varnel::engine {

class TRVActionManager;

// The install log: appended to only when the file already exists in the working
// directory; never followed through a link.
inline constexpr std::string_view kInstallLogName = "QTZInstallMods.log";

class TRVAction : public TRVLangSource {
 public:
  // Chunk size for copying file data.
  static constexpr uint32_t kBufferSize = kCopyBufferSize;

  // `kind` is null for components that never read a payload (identifier "0"); such a
  // component cannot handle a record. Empties the install log when it exists.
  TRVAction(std::string component_id, const RecordKind* kind,
            platform::FileSystem& files = platform::native_file_system());
  ~TRVAction() override;
  TRVAction(const TRVAction&) = delete;
  TRVAction& operator=(const TRVAction&) = delete;

  const std::string& rComponentID() const { return component_id_; }
  const RecordKind* record_kind() const { return kind_; }

  TRVActionManager* rActionManager() const { return manager_; }
  // Links the action: takes over the manager's OnError handler and registers with it
  // ("V" presentation list, "N" install list, anything else nowhere). Null only unlinks.
  void wActionManager(TRVActionManager* manager);

  // Raised with the action as sender when a step fails.
  std::function<void(TRVAction& sender)> OnError;

  // The thirteen operations, in slot order.
  // Reads the record's payload from rActionManager()->RecordPayload() and carries it out.
  virtual void InstallMod() {}
  // Fills `links` (called by the concrete constructor).
  virtual void GetLinks() {}
  // Reads exactly the presentation payload from rActionManager()->RecordPayload().
  virtual void ReadData() {}
  // Copies the payload for the uninstall package into a zeroed buffer of GetDataSize().
  virtual void GetData(std::span<uint8_t> buffer) { (void)buffer; }
  // 0: nothing is written into the uninstall package.
  virtual uint32_t GetDataSize() { return 0; }
  // Manual install: may add readme lines; true asks for a separator line after them.
  virtual bool WriteToReadme() { return false; }
  // False skips the action for a record of this game.
  virtual bool CheckID(uint32_t game_number) { (void)game_number; return true; }
  virtual void SetAccount(const std::string& path, const std::string& data) { (void)path; (void)data; }
  virtual void SetLanguage() {}
  virtual void Finish() {}
  virtual void BeforeInstall() {}
  // Manual install: the heading of the action's numbered instruction in the readme.
  virtual std::string GetDiscriptionAction() { return {}; }
  virtual void LoadXtags() {}

  // The first character of ComponentID: the kind byte of the action's undo records.
  uint8_t rIdSimbo() const;
  // ComponentID from its second character on as a decimal number (0 when it is none).
  int rIdNum() const;
  void RefreshBufferSize() { buffer_size = kBufferSize; }
  // Appends a line to the install log when the log exists.
  void SetLog(std::string_view line);
  // Appends several lines, looking for the log once.
  void SetLog(std::initializer_list<std::string_view> lines);

  const std::vector<uint32_t>& rLinks() const { return links; }
  uint32_t rBufferSize() const { return buffer_size; }
  const base::MemoryStream& rDataStream() const { return data_stream; }

 protected:
  // A presentation payload as kept for GetData.
  base::MemoryStream data_stream;
  // Chunk size for file data; actions shorten it for the last chunk of a file.
  uint32_t buffer_size = kBufferSize;
  // Record numbers of the undo records this action writes.
  std::vector<uint32_t> links;

 private:
  friend class TRVActionManager;
  std::string component_id_;
  const RecordKind* kind_;
  platform::FileSystem& files_;
  TRVActionManager* manager_ = nullptr;
};

}  // namespace varnel::engine
