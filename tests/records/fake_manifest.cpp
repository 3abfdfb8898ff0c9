/*
 * Answers manifest lookups from three in-memory maps keyed by text. A missing text or number
 * becomes a kInvalidParameter error that names the table's where() and the key. open_file reads a
 * path from a text key and opens it for reading through the file system pointer set with files(),
 * and fails the same way when none was set.
 */
#include "records/fake_manifest.h"

namespace varnel::records::testing {

namespace {
base::Error missing(const std::string& where, std::string_view key) {
  return base::make_error(base::error::kInvalidParameter, where + ": missing " + std::string(key));
}
}  // namespace

bool FakeTable::has(std::string_view key) const {
  return texts_.contains(key) || numbers_.contains(key) || children_.contains(key);
}

base::Result<std::string> FakeTable::text(std::string_view key) const {
  auto found = texts_.find(key);
  if (found == texts_.end()) return missing(where_, key);
  return found->second;
}

base::Result<uint32_t> FakeTable::number(std::string_view key) const {
  auto found = numbers_.find(key);
  if (found == numbers_.end()) return missing(where_, key);
  return found->second;
}

base::Result<std::vector<std::unique_ptr<engine::ManifestTable>>> FakeTable::tables(std::string_view key) const {
  std::vector<std::unique_ptr<engine::ManifestTable>> out;
  auto found = children_.find(key);
  // An absent key gives an empty list rather than an error, unlike text() and number().
  if (found == children_.end()) return out;
  for (const FakeTable& child : found->second) {
    auto copy = std::make_unique<FakeTable>(child);
    // This overwrites any pointer the child was given, null included, so one files() call on the
    // top table serves the whole tree.
    copy->files_ = files_;
    out.push_back(std::move(copy));
  }
  return out;
}

base::Result<std::unique_ptr<platform::File>> FakeTable::open_file(std::string_view key) const {
  auto path = text(key);
  if (!path) return path.error();
  if (files_ == nullptr) return missing(where_, "file system");
  return files_->open(*path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
}

}  // namespace varnel::records::testing
