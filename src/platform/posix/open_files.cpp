/*
 * Keeps one list of openers per file identity, guarded by one mutex. add checks a new opener
 * against every opener already held, and registers it with a fresh serial only when all of them
 * are compatible. The ticket that add returns is what remove takes to drop that one opener.
 * may_delete reads the same lists.
 */
#include "platform/posix/open_files.h"

#include <algorithm>

namespace varnel::platform::posix {

// Any value other than kWrite counts as reading, and any value other than kRead counts as writing.
bool reads(Access access) { return access != Access::kWrite; }
bool writes(Access access) { return access != Access::kRead; }

namespace {

// Each side must share what the other one does.
bool compatible(Access held_access, unsigned held_share, Access access, unsigned share_mode) {
  // Example: if the held opener shares only kRead and this one writes, the open is refused.
  if (reads(access) && (held_share & share::kRead) == 0) return false;
  if (writes(access) && (held_share & share::kWrite) == 0) return false;
  if (reads(held_access) && (share_mode & share::kRead) == 0) return false;
  if (writes(held_access) && (share_mode & share::kWrite) == 0) return false;
  return true;
}

}  // namespace

OpenFiles& OpenFiles::instance() {
  static OpenFiles table;
  return table;
}

std::optional<OpenTicket> OpenFiles::add(FileIdentity file, Access access, unsigned share_mode) {
  std::lock_guard lock(mutex_);
  std::vector<Opener>& openers = openers_[file];
  for (const Opener& held : openers) {
    if (!compatible(held.access, held.share_mode, access, share_mode)) return std::nullopt;
  }
  // The serial lets remove erase this opener alone, even when another opener has equal access and
  // share mode.
  uint64_t serial = next_serial_++;
  openers.push_back(Opener{serial, access, share_mode});
  return OpenTicket{file, serial};
}

void OpenFiles::remove(const OpenTicket& ticket) {
  std::lock_guard lock(mutex_);
  auto found = openers_.find(ticket.file);
  if (found == openers_.end()) return;
  std::erase_if(found->second, [&](const Opener& opener) { return opener.serial == ticket.serial; });
  // Dropping an emptied list means a file with no openers is absent from the map, and may_delete
  // then returns true.
  if (found->second.empty()) openers_.erase(found);
}

bool OpenFiles::may_delete(FileIdentity file) {
  std::lock_guard lock(mutex_);
  auto found = openers_.find(file);
  if (found == openers_.end()) return true;
  return std::all_of(found->second.begin(), found->second.end(),
                     [](const Opener& opener) { return (opener.share_mode & share::kDelete) != 0; });
}

}  // namespace varnel::platform::posix
