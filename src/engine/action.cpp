/*
 * Implements the base of every record-handling action: linking to a manager, reading the kind byte
 * and number out of the identifier, and appending to the install log. The constructor empties an
 * existing log once, and each SetLog call then reopens the log by name, so nothing holds the file
 * between calls.
 */
#include "engine/action.h"

#include <charconv>
#include <optional>
#include <string>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/action_manager.h"

namespace varnel::engine {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// The install log, opened for writing only when it exists as a plain file in the working
// directory: a link planted under its name is left alone rather than followed.
std::unique_ptr<platform::File> open_install_log(platform::FileSystem& files) {
  if (!files.file_exists(kInstallLogName)) return nullptr;
  auto folder = files.resolve(".");
  auto target = files.resolve(kInstallLogName);
  if (!folder || !target) return nullptr;
  // A planted link resolves to some other path than the working folder plus the log name, so the
  // case-insensitive comparison fails and the file is not opened.
  if (!base::equal_ignoring_case(*target, base::join_path(*folder, kInstallLogName))) return nullptr;
  auto file = files.open(*target, platform::Access::kReadWrite, platform::share::kRead, platform::Disposition::kOpenExisting);
  if (!file) return nullptr;
  return std::move(*file);
}

}  // namespace

TRVAction::TRVAction(std::string component_id, const RecordKind* kind, platform::FileSystem& files)
    : component_id_(std::move(component_id)), kind_(kind), files_(files) {
  // The log holds only the current run.
  if (auto log = open_install_log(files_)) {
    if (log->seek(0, platform::SeekFrom::kBegin)) (void)log->truncate_here();
  }
}

TRVAction::~TRVAction() {
  // Unregisters so the manager's lists never keep a pointer to a destroyed action.
  if (manager_ != nullptr) manager_->RemoveAction(this);
}

void TRVAction::wActionManager(TRVActionManager* manager) {
  // Leaves the previous manager first, so the action sits in at most one manager's lists.
  if (manager_ != nullptr) manager_->RemoveAction(this);
  manager_ = manager;
  if (manager == nullptr) return;
  OnError = manager->OnError;
  if (component_id_.empty()) return;
  if (component_id_[0] == kPresentationKind) manager->AddAction(this, true);
  if (component_id_[0] == kInstallKind) manager->AddAction(this, false);
}

uint8_t TRVAction::rIdSimbo() const { return component_id_.empty() ? 0 : static_cast<uint8_t>(component_id_[0]); }

int TRVAction::rIdNum() const {
  if (component_id_.size() < 2) return 0;
  int number = 0;
  const char* first = component_id_.data() + 1;
  const char* last = component_id_.data() + component_id_.size();
  const auto [end, ec] = std::from_chars(first, last, number);
  // For "N12" this gives 12; "N1x" stops early (end differs from last) and gives 0, as does an
  // overflowing number.
  return ec == std::errc() && end == last ? number : 0;
}

void TRVAction::SetLog(std::string_view line) { SetLog({line}); }

void TRVAction::SetLog(std::initializer_list<std::string_view> lines) {
  auto log = open_install_log(files_);
  if (!log) return;
  // Writing starts at the end so earlier lines stay; a failed seek writes nothing.
  if (!log->seek(0, platform::SeekFrom::kEnd)) return;
  std::string text;
  for (std::string_view line : lines) {
    text += line;
    text += kLineEnd;
  }
  (void)log->write_all({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

}  // namespace varnel::engine
