#pragma once
// Makes a folder the working folder for one test and goes back afterwards.
#include <filesystem>
#include <string>

namespace varnel::inifiles {

class WorkingFolder {
 public:
  explicit WorkingFolder(const std::string& native) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(native);
  }
  ~WorkingFolder() { std::filesystem::current_path(previous_); }
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

}  // namespace varnel::inifiles
