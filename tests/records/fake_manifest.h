#pragma once
// A manifest table held in memory, standing in for varnel-pack's TOML tables when the
// record kinds' packers are tested.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/record_kind.h"
#include "platform/files.h"

namespace varnel::records::testing {

class FakeTable : public engine::ManifestTable {
 public:
  explicit FakeTable(std::string where = "test") : where_(std::move(where)) {}
  FakeTable& text(std::string key, std::string value) {
    texts_[std::move(key)] = std::move(value);
    return *this;
  }
  FakeTable& number(std::string key, uint32_t value) {
    numbers_[std::move(key)] = value;
    return *this;
  }
  FakeTable& table(std::string key, FakeTable child) {
    children_[std::move(key)].push_back(std::move(child));
    return *this;
  }
  // open_file() opens the text at the key as a path with this file system.
  FakeTable& files(platform::FileSystem* files) {
    files_ = files;
    return *this;
  }

  std::string where() const override { return where_; }
  bool has(std::string_view key) const override;
  base::Result<std::string> text(std::string_view key) const override;
  base::Result<uint32_t> number(std::string_view key) const override;
  base::Result<std::vector<std::unique_ptr<engine::ManifestTable>>> tables(std::string_view key) const override;
  base::Result<std::unique_ptr<platform::File>> open_file(std::string_view key) const override;

 private:
  std::string where_;
  std::map<std::string, std::string, std::less<>> texts_;
  std::map<std::string, uint32_t, std::less<>> numbers_;
  std::map<std::string, std::vector<FakeTable>, std::less<>> children_;
  platform::FileSystem* files_ = nullptr;
};

}  // namespace varnel::records::testing
