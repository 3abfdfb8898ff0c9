#pragma once
// The file system the actions change the game folder through. Before anything is changed
// (a file opened for writing written to, a file deleted, renamed or given attributes, a
// folder made or removed) it asks the journal to bring its undo records to the disk, so
// that a power cut never keeps a change whose undo record it lost. The journal does so
// only when records were added since it last did: a batch of changes after a batch of
// records costs one flush.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::engine {

class JournalGuard final : public platform::FileSystem {
 public:
  using BeforeChange = std::function<base::Status()>;
  JournalGuard(platform::FileSystem& inner, BeforeChange before_change)
      : inner_(inner), before_change_(std::move(before_change)) {}

  base::Result<std::unique_ptr<platform::File>> open(std::string_view path, platform::Access access,
                                                     unsigned share_mode, platform::Disposition disposition) override;
  bool file_exists(std::string_view path) override { return inner_.file_exists(path); }
  bool folder_exists(std::string_view path) override { return inner_.folder_exists(path); }
  base::Result<uint64_t> file_size(std::string_view path) override { return inner_.file_size(path); }
  base::Status delete_file(std::string_view path) override;
  base::Status rename(std::string_view from, std::string_view to) override;
  base::Status rename_durably(std::string_view from, std::string_view to) override;
  base::Result<uint32_t> attributes(std::string_view path) override { return inner_.attributes(path); }
  base::Status set_attributes(std::string_view path, uint32_t attributes) override;
  base::Status create_folders(std::string_view path) override;
  base::Status remove_folder(std::string_view path) override;
  base::Result<std::vector<platform::FolderEntry>> list(std::string_view folder) override { return inner_.list(folder); }
  base::Result<std::string> resolve(std::string_view path) override { return inner_.resolve(path); }

 private:
  platform::FileSystem& inner_;
  BeforeChange before_change_;
};

}  // namespace varnel::engine
