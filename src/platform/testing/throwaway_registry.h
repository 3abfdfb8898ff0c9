#pragma once
// Windows only: for as long as the object lives, this process's HKEY_LOCAL_MACHINE and
// HKEY_CURRENT_USER are two fresh keys below HKEY_CURRENT_USER\Software\Varnel tests, removed
// when it goes; so registry tests start empty and leave nothing behind. Ends the test program
// when the keys cannot be made, since no registry test could go on.
#include <string>

namespace varnel::platform::testing {

class ThrowawayRegistryRoots {
 public:
  ThrowawayRegistryRoots();
  ~ThrowawayRegistryRoots();
  ThrowawayRegistryRoots(const ThrowawayRegistryRoots&) = delete;
  ThrowawayRegistryRoots& operator=(const ThrowawayRegistryRoots&) = delete;

 private:
  std::wstring key_;
};

}  // namespace varnel::platform::testing
