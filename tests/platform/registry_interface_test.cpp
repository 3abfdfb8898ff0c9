// The registry interface, run against the file store (in a fresh temporary folder), the
// in-memory registry and, on Windows, the system's registry. The file kind reopens its folder with a new object on `reopen`, so
// every check after it goes through the files.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>

#include "platform/registry.h"
#include "platform/registry_file.h"
#include "platform/testing/memory_registry.h"
#include "platform/testing/test_files.h"
#include "platform/testing/throwaway_registry.h"

namespace varnel::platform {
namespace {

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;
constexpr RegistryRoot kUser = RegistryRoot::kCurrentUser;

// Members are initialised in declaration order, so `temp` already has its folder when the
// `registry` initialiser reads `temp.path()`; putting `registry` first would hand it a path that
// isn't set yet.
struct FileKind {
  testing::TempFolder temp;
  // `reopen` replaces this pointer, which destroys the old object, so nothing held in its memory
  // can help a later check pass.
  std::unique_ptr<FileRegistry> registry = std::make_unique<FileRegistry>(native_file_system(), temp.path());
  Registry& get() { return *registry; }
  void reopen() { registry = std::make_unique<FileRegistry>(native_file_system(), temp.path()); }
  // The file store keeps values in the order they were first written, so the tests compare value
  // lists in that exact order.
  static constexpr bool kKeepsValueOrder = true;
};

// `reopen` does nothing here, so for this kind the checks after it see the same object's state.
struct MemoryKind {
  testing::MemoryRegistry registry;
  Registry& get() { return registry; }
  void reopen() {}
  static constexpr bool kKeepsValueOrder = true;
};

#ifdef _WIN32
// The system's registry, with both roots redirected for this process to a throwaway key, so
// that the checks start empty and leave nothing behind.
struct Win32Kind {
  // `get` returns the process-wide `native_registry()` rather than an owned object, so the
  // redirection held by `roots` has to last as long as the fixture, which it does as a member.
  testing::ThrowawayRegistryRoots roots;
  Registry& get() { return native_registry(); }
  void reopen() {}
  // The system lists values in an order of its own (Wine sorts them).
  static constexpr bool kKeepsValueOrder = false;
};
using RegistryKinds = ::testing::Types<FileKind, MemoryKind, Win32Kind>;
#else
using RegistryKinds = ::testing::Types<FileKind, MemoryKind>;
#endif

// Typed fixture: gtest runs every `TYPED_TEST` once for each kind in `RegistryKinds`, each time
// with a freshly built `Kind`, so every test starts from an empty registry.
template <class Kind>
class RegistryTest : public ::testing::Test {
 protected:
  Registry& reg() { return kind_.get(); }
  void reopen() { kind_.reopen(); }

  // Failures are recorded as non-fatal; the test then gets an empty list, so its own comparison
  // also fails and it keeps running. gtest evaluates the streamed `error()` only when the check
  // fails, so it is never read from a successful result.
  std::vector<std::string> subkeys(RegistryRoot root, std::string_view key) {
    auto listed = reg().list_subkeys(root, key);
    EXPECT_TRUE(listed) << listed.error().message;
    return listed ? *listed : std::vector<std::string>{};
  }

  // Keeps only the names, in the order `list_values` returned them, so tests can check both
  // membership and order.
  std::vector<std::string> value_names(RegistryRoot root, std::string_view key) {
    std::vector<std::string> names;
    auto listed = reg().list_values(root, key);
    EXPECT_TRUE(listed) << listed.error().message;
    if (listed) {
      for (const RegistryValueInfo& value : *listed) names.push_back(value.name);
    }
    return names;
  }

 private:
  Kind kind_;
};

TYPED_TEST_SUITE(RegistryTest, RegistryKinds);

using Names = std::vector<std::string>;

// Keys created or written under other spellings land in the keys that already exist. Listing shows
// "Torlane", not "TORLANE", and the Cyrillic pair "Моды"/"МОДЫ" also matches, so case folding
// covers more than ASCII.
TYPED_TEST(RegistryTest, names_compare_without_case_and_keep_their_first_spelling) {
  ASSERT_TRUE(this->reg().create_key(kMachine, "SOFTWARE\\Torlane\\GTA San Andreas"));
  ASSERT_TRUE(this->reg().create_key(kMachine, "software\\TORLANE\\gta san andreas\\Models"));
  ASSERT_TRUE(this->reg().create_key(kMachine, "SOFTWARE\\Моды"));
  ASSERT_TRUE(this->reg().write_string(kMachine, "software\\torlane\\GTA SAN ANDREAS", "AutoPath", "C:\\Games\\SA\\"));
  // This overwrites the data of "AutoPath" but keeps the name as first written; the checks below
  // expect "AutoPath" with "D:\\SA\\".
  ASSERT_TRUE(this->reg().write_string(kMachine, "SOFTWARE\\TORLANE\\GTA San Andreas", "AUTOPATH", "D:\\SA\\"));
  ASSERT_TRUE(this->reg().write_dword(kMachine, "SOFTWARE\\МОДЫ", "Счёт", 3));
  this->reopen();

  // After `reopen`, the file kind must have stored the first spellings, not the later ones.
  EXPECT_EQ(this->subkeys(kMachine, "Software"), (Names{"Torlane", "Моды"}));
  EXPECT_EQ(this->subkeys(kMachine, "SOFTWARE\\torlane"), Names{"GTA San Andreas"});
  EXPECT_EQ(this->subkeys(kMachine, "SOFTWARE\\torlane\\GTA San Andreas"), Names{"Models"});
  EXPECT_EQ(this->value_names(kMachine, "SOFTWARE\\Torlane\\GTA San Andreas"), Names{"AutoPath"});
  EXPECT_EQ(this->reg().read_string(kMachine, "Software\\Torlane\\Gta San Andreas", "autopath").value(), "D:\\SA\\");
  EXPECT_EQ(this->reg().read_dword(kMachine, "software\\моды", "СЧЁТ").value(), 3u);
  EXPECT_TRUE(this->reg().key_exists(kMachine, "SOFTWARE\\TORLANE\\GTA SAN ANDREAS\\MODELS"));
  EXPECT_TRUE(this->reg().value_exists(kMachine, "software\\torlane\\gta san andreas", "AUTOPATH"));
  // A missing value in an existing key gives false, not an error.
  EXPECT_FALSE(this->reg().value_exists(kMachine, "software\\torlane\\gta san andreas", "ManualPath"));
}

TYPED_TEST(RegistryTest, values_are_created_read_overwritten_and_deleted) {
  const char* key = "SOFTWARE\\Torlane\\GTA San Andreas";
  ASSERT_TRUE(this->reg().create_key(kMachine, key));
  ASSERT_TRUE(this->reg().write_string(kMachine, key, "InstallType", "1"));
  // 0xFFFFFFFE checks that the full unsigned 32-bit range comes back unchanged.
  ASSERT_TRUE(this->reg().write_dword(kMachine, key, "Account", 0xFFFFFFFEu));
  // The empty name is the key's default value. It is separate from "Empty" below, which has a name
  // and empty data.
  ASSERT_TRUE(this->reg().write_string(kMachine, key, "", "default"));
  ASSERT_TRUE(this->reg().write_string(kMachine, key, "Empty", ""));
  this->reopen();

  EXPECT_EQ(this->reg().read_string(kMachine, key, "InstallType").value(), "1");
  EXPECT_EQ(this->reg().read_dword(kMachine, key, "Account").value(), 0xFFFFFFFEu);
  EXPECT_EQ(this->reg().read_string(kMachine, key, "").value(), "default");
  EXPECT_EQ(this->reg().read_string(kMachine, key, "Empty").value(), "");
  // A value read as the wrong type gives `kUnsupportedType`; the string "1" is not converted to a
  // number.
  EXPECT_EQ(this->reg().read_dword(kMachine, key, "InstallType").code(), error::kUnsupportedType);
  EXPECT_EQ(this->reg().read_string(kMachine, key, "Account").code(), error::kUnsupportedType);

  // Another type replaces the value in its place.
  ASSERT_TRUE(this->reg().write_dword(kMachine, key, "InstallType", 2));
  // Replacing a value with another type must keep its position. The listing below expects the same
  // 4 names (InstallType, Account, the default and Empty), with the new types.
  ASSERT_TRUE(this->reg().write_string(kMachine, key, "Account", "many"));
  this->reopen();
  EXPECT_EQ(this->reg().read_dword(kMachine, key, "InstallType").value(), 2u);
  EXPECT_EQ(this->reg().read_string(kMachine, key, "Account").value(), "many");
  auto listed = this->reg().list_values(kMachine, key);
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 4u);
  for (const RegistryValueInfo& value : *listed) {
    if (value.name == "InstallType") {
      EXPECT_EQ(value.type, value_type::kDword);
    }
    if (value.name == "Account") {
      EXPECT_EQ(value.type, value_type::kString);
    }
  }
  // Kinds whose listing order is the system's own skip the position check.
  if (TypeParam::kKeepsValueOrder) {
    EXPECT_EQ((*listed)[0].name, "InstallType");
    EXPECT_EQ((*listed)[1].name, "Account");
  }

  // The lower-case spelling still matches "InstallType". Deleting "" removes only the default
  // value; the key stays.
  ASSERT_TRUE(this->reg().delete_value(kMachine, key, "installtype"));
  ASSERT_TRUE(this->reg().delete_value(kMachine, key, ""));
  this->reopen();
  EXPECT_EQ(this->reg().read_dword(kMachine, key, "InstallType").code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().read_string(kMachine, key, "").code(), base::error::kFileNotFound);
  // A second delete of the same value reports `kFileNotFound` rather than succeeding quietly.
  EXPECT_EQ(this->reg().delete_value(kMachine, key, "InstallType").code(), base::error::kFileNotFound);
  EXPECT_EQ(this->value_names(kMachine, key), (Names{"Account", "Empty"}));
}

// Every operation on a missing key fails with `kFileNotFound`. Writes do not create the key, and
// the final check shows that not even the parent "SOFTWARE" was made along the way.
TYPED_TEST(RegistryTest, missing_keys_are_reported_and_never_created_by_writes) {
  const char* key = "SOFTWARE\\Halden";
  EXPECT_FALSE(this->reg().key_exists(kMachine, key));
  EXPECT_EQ(this->reg().read_string(kMachine, key, "data").code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().read_dword(kMachine, key, "data").code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().write_string(kMachine, key, "data", "x").code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().write_dword(kMachine, key, "data", 1).code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().delete_value(kMachine, key, "data").code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().delete_key(kMachine, key).code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().list_subkeys(kMachine, key).code(), base::error::kFileNotFound);
  EXPECT_EQ(this->reg().list_values(kMachine, key).code(), base::error::kFileNotFound);
  EXPECT_FALSE(this->reg().key_exists(kMachine, key));
  EXPECT_FALSE(this->reg().key_exists(kMachine, "SOFTWARE"));
}

// Deleting a key removes its whole subtree. Siblings, the parent's values and the same path under
// the other root stay.
TYPED_TEST(RegistryTest, deleting_a_key_removes_its_subkeys_and_leaves_the_rest) {
  const char* account = "SOFTWARE\\Torlane\\GTA San Andreas\\0123ABCD";
  ASSERT_TRUE(this->reg().create_key(kMachine, std::string(account) + "\\Models\\411"));
  ASSERT_TRUE(this->reg().create_key(kMachine, std::string(account) + "\\15067"));
  ASSERT_TRUE(this->reg().write_string(kMachine, std::string(account) + "\\Models\\411", "Name", "Infernus"));
  ASSERT_TRUE(this->reg().write_string(kMachine, account, "install", "C:\\SA\\"));
  ASSERT_TRUE(this->reg().create_key(kUser, account));

  // The path is given as "\\MODELS", so key deletion also matches without case.
  ASSERT_TRUE(this->reg().delete_key(kMachine, std::string(account) + "\\MODELS"));
  this->reopen();
  EXPECT_FALSE(this->reg().key_exists(kMachine, std::string(account) + "\\Models\\411"));
  EXPECT_FALSE(this->reg().key_exists(kMachine, std::string(account) + "\\Models"));
  EXPECT_EQ(this->subkeys(kMachine, account), Names{"15067"});
  EXPECT_EQ(this->reg().read_string(kMachine, account, "install").value(), "C:\\SA\\");

  // Removing "Torlane" takes the account key and everything under it, but leaves "SOFTWARE" even
  // though it is now empty.
  ASSERT_TRUE(this->reg().delete_key(kMachine, "SOFTWARE\\Torlane"));
  this->reopen();
  EXPECT_FALSE(this->reg().key_exists(kMachine, account));
  EXPECT_TRUE(this->reg().key_exists(kMachine, "SOFTWARE"));
  EXPECT_TRUE(this->reg().key_exists(kUser, account));
  EXPECT_EQ(this->reg().delete_key(kMachine, "SOFTWARE\\Torlane").code(), base::error::kFileNotFound);
  // The root, given as "" or "\\", cannot be deleted, although `key_exists` accepts both spellings
  // in a later test.
  EXPECT_EQ(this->reg().delete_key(kMachine, "").code(), base::error::kInvalidParameter);
  EXPECT_EQ(this->reg().delete_key(kMachine, "\\").code(), base::error::kInvalidParameter);
}

TYPED_TEST(RegistryTest, subkeys_list_in_upper_case_order_and_values_in_writing_order) {
  // Each child is created before "Torlane" exists, so `create_key` must make missing parents.
  // Creating "Torlane" afterwards shows that creating an existing key also succeeds.
  for (const char* name : {"b", "C", "a", "Ä", "B2", "_x"}) ASSERT_TRUE(this->reg().create_key(kUser, std::string("Torlane\\") + name));
  ASSERT_TRUE(this->reg().create_key(kUser, "Torlane"));
  for (const char* name : {"zeta", "Alpha", "mid"}) ASSERT_TRUE(this->reg().write_string(kUser, "Torlane", name, name));
  // Writing "ALPHA" overwrites "Alpha" in place: the listing keeps the spelling "Alpha" and the
  // order zeta, Alpha, mid.
  ASSERT_TRUE(this->reg().write_string(kUser, "Torlane", "ALPHA", "again"));
  this->reopen();
  // Subkeys are compared by their upper-case forms: a, b, B2, C, _x, Ä become A, B, B2, C, _X, Ä.
  // "B" sorts before "B2" as its prefix, '_' (0x5F) comes after the capital letters, and the
  // non-ASCII "Ä" comes last.
  EXPECT_EQ(this->subkeys(kUser, "Torlane"), (Names{"a", "b", "B2", "C", "_x", "Ä"}));
  Names values = this->value_names(kUser, "Torlane");
  // For kinds without a kept order, `std::sort` compares bytes, giving "Alpha" < "mid" < "zeta"
  // ('A' < 'm' < 'z').
  if (!TypeParam::kKeepsValueOrder) std::sort(values.begin(), values.end());
  EXPECT_EQ(values, TypeParam::kKeepsValueOrder ? (Names{"zeta", "Alpha", "mid"}) : (Names{"Alpha", "mid", "zeta"}));
  EXPECT_EQ(this->subkeys(kUser, "Torlane\\a"), Names{});
  EXPECT_EQ(this->value_names(kUser, "Torlane\\a"), Names{});
  // "" names the root itself, whose only subkey here is "Torlane".
  EXPECT_EQ(this->subkeys(kUser, ""), Names{"Torlane"});
}

// One leading and one trailing backslash are dropped, so "\\Torlane\\", "Torlane\\" and
// "\\Torlane" all name the same key. "" and "\\" both name the root, which always exists.
TYPED_TEST(RegistryTest, key_paths_take_one_leading_and_one_trailing_backslash) {
  ASSERT_TRUE(this->reg().create_key(kUser, "\\Torlane\\"));
  ASSERT_TRUE(this->reg().write_string(kUser, "Torlane\\", "Language", "RU"));
  EXPECT_EQ(this->reg().read_string(kUser, "\\Torlane", "Language").value(), "RU");
  EXPECT_TRUE(this->reg().key_exists(kUser, "Torlane"));
  EXPECT_TRUE(this->reg().key_exists(kUser, ""));
  EXPECT_TRUE(this->reg().key_exists(kUser, "\\"));
}

TYPED_TEST(RegistryTest, paths_names_and_texts_the_registry_cannot_hold_are_refused) {
  ASSERT_TRUE(this->reg().create_key(kMachine, "SOFTWARE\\Torlane"));
  // A component of 256 characters is refused while one of 255 is accepted, as the later check
  // shows. `deep` joins 513 "k" components into 1025 characters.
  const std::string too_long_name(256, 'k');
  const std::string deep = [] {
    std::string path = "k";
    for (int i = 0; i < 512; ++i) path += "\\k";
    return path;
  }();
  // Doubled backslashes give an empty component, in the middle, at either end or alone. The others
  // are a control character, an embedded zero byte and bytes that are not valid UTF-8.
  const std::string bad_paths[] = {"SOFTWARE\\\\Torlane", "\\\\SOFTWARE", "SOFTWARE\\\\", "\\\\", "a\\\\b\\c",
                                   "a\nb", std::string("a\0b", 3), "bad\xC3", too_long_name, deep};
  for (const std::string& path : bad_paths) {
    SCOPED_TRACE(path.substr(0, 40));
    EXPECT_EQ(this->reg().create_key(kMachine, path).code(), base::error::kInvalidParameter);
    EXPECT_EQ(this->reg().delete_key(kMachine, path).code(), base::error::kInvalidParameter);
    EXPECT_EQ(this->reg().write_string(kMachine, path, "v", "x").code(), base::error::kInvalidParameter);
    EXPECT_EQ(this->reg().list_subkeys(kMachine, path).code(), base::error::kInvalidParameter);
    EXPECT_EQ(this->reg().read_dword(kMachine, path, "v").code(), base::error::kInvalidParameter);
    // `key_exists` answers false for a bad path instead of reporting an error.
    EXPECT_FALSE(this->reg().key_exists(kMachine, path));
  }
  EXPECT_TRUE(this->reg().create_key(kMachine, std::string(255, 'k')));

  // Names are refused for newlines, tabs, invalid UTF-8 or 16384 characters. Tabs are refused in
  // names even though a later test stores one inside string data.
  const std::string bad_names[] = {"a\nb", "tab\there", "bad\xFF", std::string(16384, 'v')};
  for (const std::string& name : bad_names) {
    SCOPED_TRACE(name.substr(0, 40));
    EXPECT_EQ(this->reg().write_string(kMachine, "SOFTWARE\\Torlane", name, "x").code(), base::error::kInvalidParameter);
    EXPECT_EQ(this->reg().write_dword(kMachine, "SOFTWARE\\Torlane", name, 1).code(), base::error::kInvalidParameter);
  }
  // String data with a zero byte or an incomplete UTF-8 sequence is refused.
  for (const std::string& text : {std::string("a\0b", 3), std::string("half \xD0")}) {
    EXPECT_EQ(this->reg().write_string(kMachine, "SOFTWARE\\Torlane", "v", text).code(), base::error::kInvalidParameter);
  }
  // After the refused calls, nothing was stored: the key has no values and the root holds only the
  // two keys that were created. The 255-'k' key lists first because 'K' (0x4B) sorts before 'S'.
  this->reopen();
  EXPECT_EQ(this->value_names(kMachine, "SOFTWARE\\Torlane"), Names{});
  EXPECT_EQ(this->subkeys(kMachine, ""), (Names{std::string(255, 'k'), "SOFTWARE"}));
}

// Names, data and key names made of quotes, backslashes, brackets, line breaks, control characters
// and non-ASCII text must survive a round trip, including through the file kind after `reopen`.
TYPED_TEST(RegistryTest, texts_that_need_escaping_come_back_unchanged) {
  struct Case {
    const char* name;
    const char* text;
  };
  const Case cases[] = {
      {"quotes \"inside\"", "say \"hi\""},
      {"back\\slash\\", "C:\\Games\\SA\\"},
      {"trailing backslash", "ends with \\"},
      {"escaped quote", "\\\""},
      {"@", "a value named like the default"},
      {"Описание", "Новый автомобиль — «Infernus» ✓ 𝄞"},
      {"newlines", "line one\r\nline two\nthree\r"},
      {"tab and bell", "a\tb\x07"},
      {"brackets", "[HKEY_LOCAL_MACHINE\\x]"},
      {"equals", "\"a\"=\"b\""},
      {"semicolon", "; not a comment"},
      {"spaces", "  padded  "},
  };
  // The key name carries a quote, brackets and an accented letter, all of which matter in a
  // section header.
  const std::string key = "SOFTWARE\\Torlane\\Quote\"d ]key [x] é";
  ASSERT_TRUE(this->reg().create_key(kMachine, key));
  for (const Case& c : cases) ASSERT_TRUE(this->reg().write_string(kMachine, key, c.name, c.text)) << c.name;
  this->reopen();
  EXPECT_EQ(this->subkeys(kMachine, "SOFTWARE\\Torlane"), Names{"Quote\"d ]key [x] é"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(this->reg().read_string(kMachine, key, c.name).value(), c.text);
  }
  // Writing a value named "@" did not create the default value, which is still missing.
  EXPECT_EQ(this->reg().read_string(kMachine, key, "").code(), base::error::kFileNotFound);
}

}  // namespace
}  // namespace varnel::platform
