#pragma once
// The file systems that the interface tests run against. Each kind owns what it needs and
// hands out a FileSystem; a win32 build adds its own native kind here.
#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "platform/files.h"
#include "platform/testing/faulty_file_system.h"
#include "platform/testing/test_files.h"

namespace varnel::platform {

inline std::span<const uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

struct NativeKind {
  FileSystem& files() { return native_file_system(); }
};

// The fault-injecting wrapper with no fault armed must behave exactly like what it wraps.
struct PassThroughKind {
  testing::FaultyFileSystem faulty{native_file_system()};
  FileSystem& files() { return faulty; }
};

using FileSystemKinds = ::testing::Types<NativeKind, PassThroughKind>;

// A fresh temporary folder and a file system of one kind, for each test.
template <class Kind>
class FileSystemTest : public ::testing::Test {
 protected:
  FileSystem& files() { return kind_.files(); }
  std::string at(std::string_view relative) const { return temp_.join(relative); }

  testing::TempFolder temp_;

 private:
  Kind kind_;
};

}  // namespace varnel::platform
