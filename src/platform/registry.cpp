/*
 * Checks the texts every registry implementation must accept (key paths, value names and string
 * data) against the Windows limits, and supplies the parts of Registry that need no store of their
 * own. split_key_path trims one leading and one trailing backslash, then refuses empty, overlong,
 * control-bearing or malformed components. value_exists builds on list_values, and RegistryChanges
 * pairs begin_changes with end_changes around its own lifetime.
 */
#include "platform/registry.h"

#include <algorithm>

#include "base/text.h"

namespace varnel::platform {

namespace {

using base::make_error;

// Limits of the Windows registry.
constexpr size_t kMaxKeyNameUnits = 255;
constexpr size_t kMaxValueNameUnits = 16383;
constexpr size_t kMaxKeyDepth = 512;
constexpr char kSeparator = '\\';
constexpr unsigned char kFirstPrintable = 0x20;

base::Error invalid(std::string_view what, std::string_view text, std::string_view why) {
  return make_error(base::error::kInvalidParameter,
                    std::string(what) + " \"" + std::string(text) + "\" " + std::string(why));
}

bool has_control_character(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < kFirstPrintable; });
}

// Checks UTF-8 by round trip: the conversion replaces broken sequences, so the text comes back
// unchanged only when it was valid.
bool is_valid_utf8(std::string_view text, const std::u16string& units) { return base::utf16_to_utf8(units) == text; }

// Checks a name; `limit` is in UTF-16 units. Returns the reason it is refused, if any.
const char* name_fault(std::string_view name, size_t limit) {
  if (has_control_character(name)) return "holds a control character";
  std::u16string units = base::utf8_to_utf16(name);
  if (!is_valid_utf8(name, units)) return "is not valid UTF-8";
  // The limit counts UTF-16 units, so a character above U+FFFF uses two of them.
  if (units.size() > limit) return "is too long";
  return nullptr;
}

}  // namespace

std::string_view registry_root_name(RegistryRoot root) {
  return root == RegistryRoot::kLocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

Result<std::vector<std::string>> split_key_path(std::string_view key) {
  std::string_view rest = key;
  if (rest.starts_with(kSeparator)) rest.remove_prefix(1);
  if (rest.ends_with(kSeparator)) rest.remove_suffix(1);
  std::vector<std::string> parts;
  // Trimming leaves nothing for "", "\" and "\\". The one-character forms name the root, while
  // "\\" (two bytes) is refused as an empty component.
  if (rest.empty()) {
    if (key.size() > 1) return invalid("key path", key, "has an empty component");
    return parts;
  }
  size_t start = 0;
  // The end is clamped to the size so that the last component is taken. For "A\B": start 0 gives
  // "A", start 2 gives "B", start 4 stops. A doubled separator yields an empty part.
  while (start <= rest.size()) {
    size_t end = std::min(rest.find(kSeparator, start), rest.size());
    std::string_view part = rest.substr(start, end - start);
    if (part.empty()) return invalid("key path", key, "has an empty component");
    if (const char* fault = name_fault(part, kMaxKeyNameUnits)) return invalid("key name", part, fault);
    parts.emplace_back(part);
    // Checked after the push, so 512 components pass and the 513th is refused.
    if (parts.size() > kMaxKeyDepth) return invalid("key path", key, "is too deep");
    start = end + 1;
  }
  return parts;
}

Status check_value_name(std::string_view name) {
  if (const char* fault = name_fault(name, kMaxValueNameUnits)) return invalid("value name", name, fault);
  return {};
}

Status check_string_text(std::string_view text) {
  if (text.find('\0') != std::string_view::npos) return invalid("text", text, "holds a zero byte");
  if (!is_valid_utf8(text, base::utf8_to_utf16(text))) return invalid("text", text, "is not valid UTF-8");
  return {};
}

// A missing or unacceptable key makes list_values fail, and that answers false.
bool Registry::value_exists(RegistryRoot root, std::string_view key, std::string_view name) {
  Result<std::vector<RegistryValueInfo>> values = list_values(root, key);
  return values && std::any_of(values->begin(), values->end(), [&](const RegistryValueInfo& value) {
           return base::equal_ignoring_case(value.name, name);
         });
}

// open_ takes the success of begin_changes, so a scope that failed to open is never closed by
// commit or the destructor.
RegistryChanges::RegistryChanges(Registry& registry) : registry_(registry), open_(registry.begin_changes()) {}

// The destructor drops the result; a caller who needs it calls commit first, which makes this call
// a no-op.
RegistryChanges::~RegistryChanges() { (void)commit(); }

Status RegistryChanges::commit() {
  if (!open_) return {};
  // Cleared before end_changes, so a failed close is not repeated by the destructor.
  open_ = false;
  return registry_.end_changes();
}

}  // namespace varnel::platform
