/*
 * Gives tests a private registry: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER are redirected, for
 * this process only, onto "machine" and "user" subkeys of a fresh key under the current user. The
 * destructor restores both roots before deleting that key. Otherwise the deletion through
 * HKEY_CURRENT_USER would look inside the redirected user key and miss the tree.
 */
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/throwaway_registry.h"

namespace varnel::platform::testing {

namespace {

constexpr const wchar_t* kTestsKey = L"Software\\Varnel tests";

HKEY create_or_die(const std::wstring& path) {
  HKEY key = nullptr;
  if (::RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr,
                        &key, nullptr) != ERROR_SUCCESS) {
    std::fprintf(stderr, "cannot make the test registry key\n");
    // Exits instead of letting tests run against the real registry.
    std::exit(EXIT_FAILURE);
  }
  return key;
}

}  // namespace

ThrowawayRegistryRoots::ThrowawayRegistryRoots()
    : key_(std::wstring(kTestsKey) + L"\\" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
           std::to_wstring(::GetTickCount64())) {
  // Both keys are made before either root is redirected: the second would land below the first.
  HKEY machine = create_or_die(key_ + L"\\machine");
  HKEY user = create_or_die(key_ + L"\\user");
  const bool redirected = ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, machine) == ERROR_SUCCESS &&
                          ::RegOverridePredefKey(HKEY_CURRENT_USER, user) == ERROR_SUCCESS;
  ::RegCloseKey(machine);
  ::RegCloseKey(user);
  if (!redirected) {
    std::fprintf(stderr, "cannot redirect the registry roots\n");
    std::exit(EXIT_FAILURE);
  }
}

ThrowawayRegistryRoots::~ThrowawayRegistryRoots() {
  ::RegOverridePredefKey(HKEY_LOCAL_MACHINE, nullptr);
  ::RegOverridePredefKey(HKEY_CURRENT_USER, nullptr);
  ::RegDeleteTreeW(HKEY_CURRENT_USER, key_.c_str());
}

}  // namespace varnel::platform::testing
