/*
 * Implements the in-memory registry tree and the Registry calls on top of it. RegistryKey keeps
 * its subkeys sorted by upper-cased name, so lookups, inserts and removals use a binary search,
 * while its values stay in a plain list searched without regard to letter case. TreeRegistry
 * splits each key into a path with split_key_path and hands a lambda to the subclass's with_tree,
 * either directly or through with_key, which first finds the named key. Strings are held as
 * UTF-16LE with a terminating zero and DWORDs as four little-endian bytes, so the read and write
 * helpers convert at this boundary.
 */
#include "platform/registry_tree.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/text.h"

namespace varnel::platform {

namespace {

using base::make_error;

// A DWORD's data is exactly this many little-endian bytes; read_dword refuses any other size.
constexpr size_t kDwordBytes = 4;

// Binary search over subkeys by folded name, which works only because add_subkey always inserts at
// the sorted position. It returns the first subkey not less than `folded`, so callers must still
// compare for equality.
auto subkey_position(std::vector<RegistryKey>& subkeys, const std::string& folded) {
  return std::lower_bound(subkeys.begin(), subkeys.end(), folded,
                          [](const RegistryKey& key, const std::string& wanted) { return key.folded < wanted; });
}

// Linear search: values are kept in order of first writing, not sorted, and names match in any
// letter case.
auto value_position(std::vector<RegistryValue>& values, std::string_view name) {
  return std::find_if(values.begin(), values.end(),
                      [&](const RegistryValue& value) { return base::equal_ignoring_case(value.name, name); });
}

// Joins the root's name and the key for messages, adding a backslash only when the key lacks one,
// so "A\B" and "\A\B" read the same; an empty key gives the root name alone.
std::string full_name(RegistryRoot root, std::string_view key) {
  std::string name(registry_root_name(root));
  if (!key.empty() && !key.starts_with('\\')) name += '\\';
  return name + std::string(key);
}

base::Error no_value(RegistryRoot root, std::string_view key, std::string_view name) {
  return make_error(base::error::kFileNotFound,
                    "no value \"" + std::string(name) + "\" in \"" + full_name(root, key) + "\"");
}

}  // namespace

// Upper-casing the name makes "Foo" and "FOO" find the same subkey.
RegistryKey* RegistryKey::find_subkey(std::string_view subkey_name) {
  std::string wanted = base::upper_utf8(subkey_name);
  auto at = subkey_position(subkeys, wanted);
  return at != subkeys.end() && at->folded == wanted ? &*at : nullptr;
}

// An existing subkey keeps its first spelling; a new one is inserted at the search position so
// `subkeys` stays sorted. The returned reference points into the vector and is invalidated by any
// later insert or erase among its siblings.
RegistryKey& RegistryKey::add_subkey(std::string_view subkey_name) {
  std::string wanted = base::upper_utf8(subkey_name);
  auto at = subkey_position(subkeys, wanted);
  if (at != subkeys.end() && at->folded == wanted) return *at;
  return *subkeys.insert(at, RegistryKey{std::string(subkey_name), std::move(wanted), {}, {}});
}

// Removing a subkey drops its whole subtree with it.
bool RegistryKey::remove_subkey(std::string_view subkey_name) {
  std::string wanted = base::upper_utf8(subkey_name);
  auto at = subkey_position(subkeys, wanted);
  if (at == subkeys.end() || at->folded != wanted) return false;
  subkeys.erase(at);
  return true;
}

// An empty path yields this key itself; the first missing part gives null.
RegistryKey* RegistryKey::find(const std::vector<std::string>& path) {
  RegistryKey* key = this;
  for (const std::string& part : path) {
    key = key->find_subkey(part);
    if (key == nullptr) return nullptr;
  }
  return key;
}

// Creates every missing part on the way, so the result always exists; an empty path returns this
// key.
RegistryKey& RegistryKey::add(const std::vector<std::string>& path) {
  RegistryKey* key = this;
  for (const std::string& part : path) key = &key->add_subkey(part);
  return *key;
}

RegistryValue* RegistryKey::find_value(std::string_view value_name) {
  auto at = value_position(values, value_name);
  return at == values.end() ? nullptr : &*at;
}

// A new value is appended, which keeps values in order of first writing; the type is overwritten
// too, so writing a DWORD over a string changes its kind.
void RegistryKey::set_value(std::string_view value_name, uint32_t type, std::vector<uint8_t> data) {
  RegistryValue* value = find_value(value_name);
  if (value == nullptr) value = &values.emplace_back(RegistryValue{std::string(value_name), type, {}});
  value->type = type;
  value->data = std::move(data);
}

bool RegistryKey::remove_value(std::string_view value_name) {
  auto at = value_position(values, value_name);
  if (at == values.end()) return false;
  values.erase(at);
  return true;
}

// "AB" becomes the bytes 41 00 42 00 followed by the two zero bytes of the terminator.
std::vector<uint8_t> string_data(std::string_view text) {
  std::string bytes = base::utf16le_bytes(base::utf8_to_utf16(text));
  std::vector<uint8_t> data(bytes.begin(), bytes.end());
  data.resize(data.size() + sizeof(char16_t), 0);
  return data;
}

// Reads whole units until the first zero unit, so data without a terminator is read to its end and
// anything after an embedded zero is dropped.
std::string text_of_string_data(const std::vector<uint8_t>& data) {
  std::u16string units;
  for (size_t at = 0; at + 1 < data.size(); at += sizeof(char16_t)) {
    auto unit = static_cast<char16_t>(base::load_u16le(&data[at]));
    if (unit == 0) break;
    units += unit;
  }
  return base::utf16_to_utf8(units);
}

// The path is split before the tree is touched, so a malformed key fails without calling
// with_tree; a missing key is a failure of the work, so with_tree does not keep the tree.
Status TreeRegistry::with_key(RegistryRoot root, std::string_view key, bool changes,
                              const std::function<Status(RegistryKey& found)>& work) {
  Result<std::vector<std::string>> path = split_key_path(key);
  if (!path) return path.error();
  return with_tree(root, changes, [&](RegistryKey& tree) -> Status {
    RegistryKey* found = tree.find(*path);
    if (found == nullptr) {
      return make_error(base::error::kFileNotFound, "no key \"" + full_name(root, key) + "\"");
    }
    return work(*found);
  });
}

// Any failure, a malformed path as much as a missing key, reads as false.
bool TreeRegistry::key_exists(RegistryRoot root, std::string_view key) {
  return with_key(root, key, false, [](RegistryKey&) { return Status{}; }).ok();
}

// Creating a key that exists already succeeds and leaves the tree as it was.
Status TreeRegistry::create_key(RegistryRoot root, std::string_view key) {
  Result<std::vector<std::string>> path = split_key_path(key);
  if (!path) return path.error();
  return with_tree(root, true, [&](RegistryKey& tree) {
    tree.add(*path);
    return Status{};
  });
}

// An empty path names the root itself and is refused. The last part is split off so that the
// parent can be found and the child removed from its sorted list.
Status TreeRegistry::delete_key(RegistryRoot root, std::string_view key) {
  Result<std::vector<std::string>> path = split_key_path(key);
  if (!path) return path.error();
  if (path->empty()) {
    return make_error(base::error::kInvalidParameter, "the root \"" + full_name(root, key) + "\" cannot be deleted");
  }
  std::string last = path->back();
  path->pop_back();
  return with_tree(root, true, [&](RegistryKey& tree) -> Status {
    RegistryKey* parent = tree.find(*path);
    if (parent == nullptr || !parent->remove_subkey(last)) {
      return make_error(base::error::kFileNotFound, "no key \"" + full_name(root, key) + "\"");
    }
    return {};
  });
}

// Names come in upper-cased order, since subkeys are sorted that way, but with their first
// spelling.
Result<std::vector<std::string>> TreeRegistry::list_subkeys(RegistryRoot root, std::string_view key) {
  std::vector<std::string> names;
  Status listed = with_key(root, key, false, [&](RegistryKey& found) {
    for (const RegistryKey& subkey : found.subkeys) names.push_back(subkey.name);
    return Status{};
  });
  if (!listed) return listed.error();
  return names;
}

// Values are listed in order of first writing, with their type but not their data.
Result<std::vector<RegistryValueInfo>> TreeRegistry::list_values(RegistryRoot root, std::string_view key) {
  std::vector<RegistryValueInfo> values;
  Status listed = with_key(root, key, false, [&](RegistryKey& found) {
    for (const RegistryValue& value : found.values) values.push_back({value.name, value.type});
    return Status{};
  });
  if (!listed) return listed.error();
  return values;
}

// Plain and expandable strings are both read as text; nothing is expanded here.
Result<std::string> TreeRegistry::read_string(RegistryRoot root, std::string_view key, std::string_view name) {
  std::string text;
  Status read = with_key(root, key, false, [&](RegistryKey& found) -> Status {
    const RegistryValue* value = found.find_value(name);
    if (value == nullptr) return no_value(root, key, name);
    if (value->type != value_type::kString && value->type != value_type::kExpandString) {
      return make_error(error::kUnsupportedType, "value \"" + std::string(name) + "\" is not a string");
    }
    text = text_of_string_data(value->data);
    return {};
  });
  if (!read) return read.error();
  return text;
}

// Since set_value takes data of any length, a stored DWORD need not have four bytes, and one that
// does not is refused.
Result<uint32_t> TreeRegistry::read_dword(RegistryRoot root, std::string_view key, std::string_view name) {
  uint32_t number = 0;
  Status read = with_key(root, key, false, [&](RegistryKey& found) -> Status {
    const RegistryValue* value = found.find_value(name);
    if (value == nullptr) return no_value(root, key, name);
    if (value->type != value_type::kDword) {
      return make_error(error::kUnsupportedType, "value \"" + std::string(name) + "\" is not a 32-bit number");
    }
    if (value->data.size() != kDwordBytes) {
      return make_error(base::error::kInvalidData, "value \"" + std::string(name) + "\" has a wrong size");
    }
    number = base::load_u32le(value->data.data());
    return {};
  });
  if (!read) return read.error();
  return number;
}

// The name is checked before with_tree is called, so a bad name never opens the tree.
Status TreeRegistry::write_value(RegistryRoot root, std::string_view key, std::string_view name, uint32_t type,
                                 std::vector<uint8_t> data) {
  Status named = check_value_name(name);
  if (!named) return named;
  return with_key(root, key, true, [&](RegistryKey& found) {
    found.set_value(name, type, std::move(data));
    return Status{};
  });
}

// check_string_text runs first, so text the string form cannot hold is refused before any tree
// work.
Status TreeRegistry::write_string(RegistryRoot root, std::string_view key, std::string_view name,
                                  std::string_view text) {
  Status checked = check_string_text(text);
  if (!checked) return checked;
  return write_value(root, key, name, value_type::kString, string_data(text));
}

// Four little-endian bytes, the exact form read_dword expects.
Status TreeRegistry::write_dword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value) {
  std::vector<uint8_t> data(kDwordBytes);
  base::store_u32le(data.data(), value);
  return write_value(root, key, name, value_type::kDword, std::move(data));
}

// A missing value is a failure of the work, so the tree is not kept.
Status TreeRegistry::delete_value(RegistryRoot root, std::string_view key, std::string_view name) {
  return with_key(root, key, true, [&](RegistryKey& found) -> Status {
    if (!found.remove_value(name)) return no_value(root, key, name);
    return {};
  });
}

}  // namespace varnel::platform
