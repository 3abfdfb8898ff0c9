// The package container: registration, finding and checking the package, loading the
// presentation records, and the writers of the uninstall package.
#include "engine/action_manager.h"

#include <algorithm>
#include <vector>

#include "engine/package_format.h"
#include "inifiles/mem_ini_file.h"
#include "platform/process.h"

namespace varnel::engine {

using base::make_error;
namespace error = base::error;

namespace {

constexpr std::string_view kModDataName = "data.config";
constexpr std::string_view kRunConfigName = "data.ini";

std::unique_ptr<inifiles::TSPMemIniFile> make_store(std::string_view name, platform::FileSystem& files) {
  // The stores hold what this package says, never what a file in the working folder says.
  return std::make_unique<inifiles::TSPMemIniFile>(std::string(name), inifiles::Load::kNone, files);
}

}  // namespace

TRVActionManager::TRVActionManager(platform::FileSystem& files)
    : files_(files),
      guarded_files_(files, [this] { return FlushJournal(); }),
      mod_data_(make_store(kModDataName, files)),
      run_config_(make_store(kRunConfigName, files)) {
  wLangList(manager_phrase_table());
}

TRVActionManager::~TRVActionManager() {
  for (auto* list : {&presentation_list_, &install_list_}) {
    for (TRVAction* action : *list) action->manager_ = nullptr;
  }
  package_stream_.reset();
  uninstall_stream_.reset();
  // A finished uninstaller removes its own file, with no shell involved. One whose run failed
  // keeps it: it holds the only copies of the originals.
  if (!Installator && self_delete && !silent && !rollback_started && !file_name_.empty()) {
    (void)platform::delete_program_file(files_, file_name_);
  }
}

void TRVActionManager::ShowErrorBox(const std::string& caption, const std::string& text) {
  if (!silent && ErrorBox) ErrorBox(caption, text);
}

void TRVActionManager::AddAction(TRVAction* action, bool presentation) {
  (presentation ? presentation_list_ : install_list_).push_back(action);
}

void TRVActionManager::RemoveAction(TRVAction* action) {
  for (auto* list : {&presentation_list_, &install_list_}) {
    list->erase(std::remove(list->begin(), list->end(), action), list->end());
  }
}

const RecordKind* TRVActionManager::KindFor(std::string_view identifier) const {
  if (identifier.empty()) return nullptr;
  const auto& list = identifier[0] == kPresentationKind ? presentation_list_ : install_list_;
  for (const TRVAction* action : list) {
    if (action->rComponentID() == identifier && action->record_kind() != nullptr) return action->record_kind();
  }
  return nullptr;
}

uint32_t TRVActionManager::FileSize(std::string_view path) {
  auto file = files_.open(path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
  if (!file) return 0;
  auto size = (*file)->size();
  if (!size || *size > kMaxPackageFileSize) return 0;
  return static_cast<uint32_t>(*size);
}

bool TRVActionManager::ReadOffset() {
  package_stream_.reset();
  record_payload_.reset();
  auto file = files_.open(file_name_, platform::Access::kRead, platform::share::kRead | platform::share::kWrite,
                          platform::Disposition::kOpenExisting);
  if (!file) {
    load_error_ = make_error(file.code(), "cannot be opened: " + file.error().message);
    return false;
  }
  auto size = (*file)->size();
  if (!size) {
    load_error_ = size.error();
    return false;
  }
  uint32_t trailer = 0;
  if (*size >= kTrailerSize) {
    auto moved = (*file)->seek(-static_cast<int64_t>(kTrailerSize), platform::SeekFrom::kEnd);
    auto value = moved ? base::read_u32le(**file) : base::Result<uint32_t>(moved.error());
    if (!value) {
      load_error_ = make_error(value.code(), "trailer cannot be read: " + value.error().message);
      return false;
    }
    trailer = *value;
  }
  if (auto s = check_package_bounds(*size, trailer); !s) {
    load_error_ = s;
    return false;
  }
  program_size_ = trailer;
  package_end_ = static_cast<uint32_t>(*size);
  if (auto moved = (*file)->seek(program_size_, platform::SeekFrom::kBegin); !moved) {
    load_error_ = moved.error();
    return false;
  }
  package_stream_ = std::move(*file);
  return true;
}

base::Status TRVActionManager::CheckAndIndex() {
  auto index = walk_package(*package_stream_, [this](std::string_view id) { return KindFor(id); });
  if (!index) return index.error();
  index_ = std::move(*index);
  return {};
}

PackageSource& TRVActionManager::PayloadOf(const RecordEntry& entry, bool count_progress) {
  record_payload_.emplace(*package_stream_, entry.payload_offset, entry.payload_size);
  if (count_progress) {
    record_payload_->on_consumed = [this](uint64_t bytes) { wProgress(static_cast<uint32_t>(bytes)); };
  }
  return *record_payload_;
}

void TRVActionManager::LoadData() {
  load_error_ = {};
  index_ = {};
  presentation_count_ = 0;
  if (!ReadOffset()) return;
  if (auto s = CheckAndIndex(); !s) {
    // Nothing of a package that fails the check is read; a later Start finds no records.
    load_error_ = s;
    package_stream_.reset();
    return;
  }
  if (auto s = ReadPresentationRecords(); !s) {
    load_error_ = s;
    package_stream_.reset();
  }
  record_payload_.reset();
  if (package_stream_) (void)package_stream_->seek(static_cast<int64_t>(index_.install_count_offset), platform::SeekFrom::kBegin);
}

base::Status TRVActionManager::ReadPresentationRecords() {
  presentation_count_ = static_cast<uint32_t>(index_.presentation.size());
  for (size_t i = 0; i < index_.presentation.size(); ++i) {
    const RecordEntry& entry = index_.presentation[i];
    // Every action with this identifier reads the record, and each moves to index i, so
    // the list ends in package order followed by the actions that matched nothing.
    const std::vector<TRVAction*> snapshot = presentation_list_;
    for (TRVAction* action : snapshot) {
      if (action->rComponentID() != entry.identifier) continue;
      PayloadOf(entry, false);
      action->ReadData();
      // A record that could not be read would be written back wrong into the uninstaller.
      if (const base::Status& failure = record_payload_->failure(); !failure) {
        return make_error(failure.code(), "record " + entry.identifier + " could not be read: " + failure.error().message);
      }
      auto at = std::find(presentation_list_.begin(), presentation_list_.end(), action);
      if (at == presentation_list_.end()) continue;
      presentation_list_.erase(at);
      const size_t to = std::min(i, presentation_list_.size());
      presentation_list_.insert(presentation_list_.begin() + static_cast<std::ptrdiff_t>(to), action);
    }
  }
  return {};
}

base::Status TRVActionManager::WriteBaseProgramm(platform::File& out) {
  auto in = files_.open(file_name_, platform::Access::kRead, platform::share::kRead | platform::share::kWrite,
                        platform::Disposition::kOpenExisting);
  if (!in) return in.error();
  return (*in)->copy_to(out, program_size_);
}

base::Result<std::vector<uint8_t>> TRVActionManager::PresentationPart() {
  // The count goes in once the records are out: an action that read a record but has
  // nothing to write must not leave a count that promises one record too many.
  base::MemorySink part;
  if (auto s = write_count(part, 0); !s) return s.error();
  uint32_t written = 0;
  for (TRVAction* action : presentation_list_) {
    const uint32_t size = action->GetDataSize();
    if (size == 0) continue;
    std::vector<uint8_t> buffer(size, 0);
    action->GetData(buffer);
    const RecordHeader header{action->rIdSimbo(), static_cast<uint32_t>(action->rIdNum())};
    if (auto s = write_record_header(part, header); !s) return s.error();
    if (auto s = part.write_all(buffer); !s) return s.error();
    ++written;
  }
  std::vector<uint8_t> bytes = part.take();
  base::store_u32le(bytes.data(), written);
  return bytes;
}

base::Status TRVActionManager::WriteDataHeaderProgramm(platform::File& out) {
  auto part = PresentationPart();
  if (!part) return part.error();
  auto at = out.position();
  if (!at) return at.error();
  if (auto s = out.write_all(*part); !s) return s;
  count_position_ = static_cast<uint32_t>(*at + part->size());
  return {};
}

base::Status TRVActionManager::WriteOffsetToData(platform::File& out) { return write_trailer(out, program_size_); }

}  // namespace varnel::engine
