// The Windows registry, always in the view that 32-bit programs see (KEY_WOW64_32KEY), so
// that a 64-bit build reads and writes the keys the 32-bit mod manager reads. Only the
// wide-character calls are used; paths, names and texts are checked by the same rules as
// the other registries before they reach the system.
#include <windows.h>

#include <algorithm>
#include <utility>

#include "base/bytes.h"
#include "base/text.h"
#include "platform/registry.h"
#include "platform/registry_tree.h"
#include "platform/win32/wide.h"

namespace varnel::platform::win32 {

namespace {

using base::make_error;

// Each access mask in this file is OR'ed with this flag, and it is the view argument of
// RegDeleteKeyExW. Opening, creating and deleting therefore all resolve a key in the same view.
constexpr REGSAM kView = KEY_WOW64_32KEY;
// The longest names the registry holds, with room for the terminating zero.
constexpr DWORD kKeyNameBuffer = 256;
// Counted in wchar_t units, as RegEnumValueW counts its length. A value name that does not fit
// makes the enumeration report an error, which list_values returns.
constexpr DWORD kValueNameBuffer = 16384;
// The exact size a REG_DWORD read must have, and the size write_dword stores.
constexpr DWORD kDwordBytes = sizeof(DWORD);

// Any root other than kLocalMachine maps to HKEY_CURRENT_USER.
HKEY root_handle(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
}

// The system status becomes the error code unchanged. The message names the root and the key as
// the caller wrote them, not the rejoined path.
base::Error failure(LSTATUS status, std::string_view operation, RegistryRoot root, std::string_view key) {
  return make_error(static_cast<uint32_t>(status), std::string(operation) + " \"" +
                                                       std::string(registry_root_name(root)) + "\\" +
                                                       std::string(key) + "\" failed");
}

// An open key, closed when the object goes.
class OpenKey {
 public:
  explicit OpenKey(HKEY handle) : handle_(handle) {}
  // The source is left null, so its destructor closes nothing; returning an OpenKey inside a
  // Result by value depends on this.
  OpenKey(OpenKey&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;
  // Move assignment is deleted, so a held handle can never be overwritten and lost.
  OpenKey& operator=(OpenKey&&) = delete;
  ~OpenKey() {
    if (handle_ != nullptr) ::RegCloseKey(handle_);
  }
  // Lends the handle; it stays owned and is closed by this object.
  HKEY get() const { return handle_; }

 private:
  HKEY handle_;
};

// The checked path, joined again with single separators and no leading one, as the
// system wants it.
Result<std::wstring> system_path(std::string_view key) {
  // split_key_path does the checking; its error is passed on untouched.
  Result<std::vector<std::string>> parts = split_key_path(key);
  if (!parts) return parts.error();
  std::string joined;
  for (const std::string& part : *parts) {
    // A separator goes only between parts. Example: parts {"Software", "Mod"} give "Software\Mod".
    if (!joined.empty()) joined += '\\';
    joined += part;
  }
  // A path with no parts becomes an empty string, which delete_key treats as the root itself.
  return wide(joined);
}

Result<OpenKey> open_key(RegistryRoot root, std::string_view key, REGSAM access) {
  Result<std::wstring> path = system_path(key);
  if (!path) return path.error();
  HKEY handle = nullptr;
  LSTATUS status = ::RegOpenKeyExW(root_handle(root), path->c_str(), 0, access | kView, &handle);
  // On failure nothing is left open, because handle was never wrapped.
  if (status != ERROR_SUCCESS) return failure(status, "open key", root, key);
  return OpenKey(handle);
}

// The type the system reported and the bytes the last read actually filled.
struct RawValue {
  DWORD type = REG_NONE;
  std::vector<uint8_t> data;
};

Result<RawValue> query_value(RegistryRoot root, std::string_view key, std::string_view name) {
  Result<OpenKey> opened = open_key(root, key, KEY_QUERY_VALUE);
  if (!opened) return opened.error();
  std::wstring value_name = wide(name);
  RawValue value;
  // The value may grow between asking its size and reading it; ask again then.
  while (true) {
    DWORD size = 0;
    // With no data buffer, this call only reports the type and the size needed.
    LSTATUS status = ::RegQueryValueExW(opened->get(), value_name.c_str(), nullptr, &value.type, nullptr, &size);
    if (status != ERROR_SUCCESS) return failure(status, "read value \"" + std::string(name) + "\" of", root, key);
    value.data.resize(size);
    status = ::RegQueryValueExW(opened->get(), value_name.c_str(), nullptr, &value.type, value.data.data(), &size);
    // The value grew after its size was asked, so the loop asks for the size again rather than
    // failing.
    if (status == ERROR_MORE_DATA) continue;
    if (status != ERROR_SUCCESS) return failure(status, "read value \"" + std::string(name) + "\" of", root, key);
    // Trims to the size actually written, which may be smaller than the size reserved.
    value.data.resize(size);
    return value;
  }
}

Status set_value(RegistryRoot root, std::string_view key, std::string_view name, DWORD type,
                 const std::vector<uint8_t>& data) {
  // The name is checked before the key is opened, so a bad name fails without touching the
  // registry.
  Status named = check_value_name(name);
  if (!named) return named;
  Result<OpenKey> opened = open_key(root, key, KEY_SET_VALUE);
  if (!opened) return opened.error();
  LSTATUS status = ::RegSetValueExW(opened->get(), wide(name).c_str(), 0, type, data.data(),
                                    static_cast<DWORD>(data.size()));
  if (status != ERROR_SUCCESS) return failure(status, "write value \"" + std::string(name) + "\" of", root, key);
  return {};
}

class Win32Registry final : public Registry {
 public:
  bool key_exists(RegistryRoot root, std::string_view key) override {
    // Any failure to open counts as a missing key: an invalid path or denied access included.
    return open_key(root, key, KEY_QUERY_VALUE).ok();
  }

  Status create_key(RegistryRoot root, std::string_view key) override {
    Result<std::wstring> path = system_path(key);
    if (!path) return path.error();
    HKEY handle = nullptr;
    // RegCreateKeyExW opens the key when it already exists, so creating twice succeeds.
    LSTATUS status = ::RegCreateKeyExW(root_handle(root), path->c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                       KEY_QUERY_VALUE | kView, nullptr, &handle, nullptr);
    if (status != ERROR_SUCCESS) return failure(status, "create key", root, key);
    // Only the creation matters; wrapping the handle closes it on return.
    OpenKey created(handle);
    return {};
  }

  Status delete_key(RegistryRoot root, std::string_view key) override {
    Result<std::wstring> path = system_path(key);
    if (!path) return path.error();
    // A path of no parts names the root itself.
    if (path->empty()) {
      return make_error(base::error::kInvalidParameter,
                        "the root \"" + std::string(registry_root_name(root)) + "\" cannot be deleted");
    }
    // Empty the key through a handle in the 32-bit view, then remove it in that view.
    {
      // The scope closes this handle before the key itself is removed below.
      Result<OpenKey> opened =
          open_key(root, key, DELETE | KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE | KEY_SET_VALUE);
      if (!opened) return opened.error();
      // A null subkey empties the opened key of its subkeys and values but keeps the key.
      // RegDeleteKeyExW below can only remove an empty key.
      LSTATUS status = ::RegDeleteTreeW(opened->get(), nullptr);
      if (status != ERROR_SUCCESS) return failure(status, "delete the contents of key", root, key);
    }
    // Removes the now empty key, in the same view it was emptied in.
    LSTATUS status = ::RegDeleteKeyExW(root_handle(root), path->c_str(), kView, 0);
    if (status != ERROR_SUCCESS) return failure(status, "delete key", root, key);
    return {};
  }

  Result<std::vector<std::string>> list_subkeys(RegistryRoot root, std::string_view key) override {
    Result<OpenKey> opened = open_key(root, key, KEY_ENUMERATE_SUB_KEYS | KEY_QUERY_VALUE);
    if (!opened) return opened.error();
    std::vector<std::string> names;
    std::vector<wchar_t> buffer(kKeyNameBuffer);
    for (DWORD index = 0;; ++index) {
      // Reset on each pass: the call overwrites it with the found name's length, without the
      // terminator.
      DWORD length = kKeyNameBuffer;
      LSTATUS status =
          ::RegEnumKeyExW(opened->get(), index, buffer.data(), &length, nullptr, nullptr, nullptr, nullptr);
      // The end of the enumeration, not an error.
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) return failure(status, "list the subkeys of", root, key);
      names.push_back(narrow(std::wstring_view(buffer.data(), length)));
    }
    // Sorted on the upper-case form, so the order ignores case. Example: "beta", "Alpha" come out
    // as "Alpha", "beta".
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
      return base::upper_utf8(a) < base::upper_utf8(b);
    });
    return names;
  }

  // Returned in the system's enumeration order, unsorted, each with the type the system reports.
  Result<std::vector<RegistryValueInfo>> list_values(RegistryRoot root, std::string_view key) override {
    Result<OpenKey> opened = open_key(root, key, KEY_QUERY_VALUE);
    if (!opened) return opened.error();
    std::vector<RegistryValueInfo> values;
    std::vector<wchar_t> buffer(kValueNameBuffer);
    for (DWORD index = 0;; ++index) {
      // Reset on each pass for the same reason as in list_subkeys.
      DWORD length = kValueNameBuffer;
      DWORD type = REG_NONE;
      LSTATUS status =
          ::RegEnumValueW(opened->get(), index, buffer.data(), &length, nullptr, &type, nullptr, nullptr);
      if (status == ERROR_NO_MORE_ITEMS) break;
      if (status != ERROR_SUCCESS) return failure(status, "list the values of", root, key);
      values.push_back({narrow(std::wstring_view(buffer.data(), length)), type});
    }
    return values;
  }

  Result<std::string> read_string(RegistryRoot root, std::string_view key, std::string_view name) override {
    Result<RawValue> value = query_value(root, key, name);
    if (!value) return value.error();
    // Plain and expandable strings are both accepted. Any other type is rejected before its data
    // is decoded.
    if (value->type != REG_SZ && value->type != REG_EXPAND_SZ) {
      return make_error(error::kUnsupportedType, "value \"" + std::string(name) + "\" is not a string");
    }
    return text_of_string_data(value->data);
  }

  Result<uint32_t> read_dword(RegistryRoot root, std::string_view key, std::string_view name) override {
    Result<RawValue> value = query_value(root, key, name);
    if (!value) return value.error();
    if (value->type != REG_DWORD) {
      return make_error(error::kUnsupportedType, "value \"" + std::string(name) + "\" is not a 32-bit number");
    }
    // The size check comes before load_u32le, so the decode never reads past the data.
    if (value->data.size() != kDwordBytes) {
      return make_error(base::error::kInvalidData, "value \"" + std::string(name) + "\" has a wrong size");
    }
    return base::load_u32le(value->data.data());
  }

  Status write_string(RegistryRoot root, std::string_view key, std::string_view name,
                      std::string_view text) override {
    // The text is checked before the key is opened.
    Status checked = check_string_text(text);
    if (!checked) return checked;
    return set_value(root, key, name, REG_SZ, string_data(text));
  }

  Status write_dword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value) override {
    // Four little-endian bytes, the layout read_dword decodes.
    std::vector<uint8_t> data(kDwordBytes);
    base::store_u32le(data.data(), value);
    return set_value(root, key, name, REG_DWORD, data);
  }

  Status delete_value(RegistryRoot root, std::string_view key, std::string_view name) override {
    // Set-value access is the only right asked for, and the one the deletion needs.
    Result<OpenKey> opened = open_key(root, key, KEY_SET_VALUE);
    if (!opened) return opened.error();
    LSTATUS status = ::RegDeleteValueW(opened->get(), wide(name).c_str());
    if (status != ERROR_SUCCESS) return failure(status, "delete value \"" + std::string(name) + "\" of", root, key);
    return {};
  }
};

}  // namespace

}  // namespace varnel::platform::win32

namespace varnel::platform {

// A function-local static, made on the first call, with its initialization guarded by the
// language. Every later call returns the same object.
Registry& native_registry() {
  static win32::Win32Registry registry;
  return registry;
}

}  // namespace varnel::platform
