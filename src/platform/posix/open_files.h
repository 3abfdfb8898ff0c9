#pragma once
// Windows sharing modes on a system that has none: every file this process opens is
// registered with its access and sharing, and an open that Windows would refuse is refused
// (32), whichever file system object or path spelling it comes through.
#include <sys/types.h>

#include <compare>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/files.h"

namespace varnel::platform::posix {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  auto operator<=>(const FileIdentity&) const = default;
};

struct OpenTicket {
  FileIdentity file;
  uint64_t serial = 0;
};

class OpenFiles {
 public:
  // One table for the process: sharing is a property of the file, not of who opened it.
  static OpenFiles& instance();

  // Registers an opener, or returns nothing when an opener already there and this one
  // exclude each other.
  std::optional<OpenTicket> add(FileIdentity file, Access access, unsigned share_mode);
  void remove(const OpenTicket& ticket);
  // Whether every opener of the file lets others delete or rename it.
  bool may_delete(FileIdentity file);

 private:
  struct Opener {
    uint64_t serial;
    Access access;
    unsigned share_mode;
  };

  std::mutex mutex_;
  uint64_t next_serial_ = 1;
  std::map<FileIdentity, std::vector<Opener>> openers_;
};

bool reads(Access access);
bool writes(Access access);

}  // namespace varnel::platform::posix
