// Every run of this test program, in process or started by it, keeps its registry files,
// its peer sockets and its menu folders in throwaway folders: installs record the mod for
// the mod manager, look for its window and may reset an account's menu folder, and none of
// it may reach the user's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "platform/testing/test_files.h"

namespace varnel::app {
namespace {

class ThrowawayRecordsAndPeers : public ::testing::Environment {
 public:
  void SetUp() override {
    registry_ = std::make_unique<platform::testing::TempFolder>();
    runtime_ = std::make_unique<platform::testing::TempFolder>();
    ::setenv("VARNEL_REGISTRY", registry_->native().c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", runtime_->native().c_str(), 1);
    ::setenv("XDG_DATA_HOME", registry_->native().c_str(), 1);
  }
  void TearDown() override {
    registry_.reset();
    runtime_.reset();
  }

 private:
  std::unique_ptr<platform::testing::TempFolder> registry_;
  std::unique_ptr<platform::testing::TempFolder> runtime_;
};

const ::testing::Environment* const kEnvironment = ::testing::AddGlobalTestEnvironment(new ThrowawayRecordsAndPeers);

}  // namespace
}  // namespace varnel::app
