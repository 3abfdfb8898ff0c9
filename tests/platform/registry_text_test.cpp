// Reading and writing registry export files.
#include <gtest/gtest.h>

#include "base/text.h"
#include "platform/registry_text.h"

namespace varnel::platform {
namespace {

constexpr RegistryRoot kMachine = RegistryRoot::kLocalMachine;

// Builds a file as UTF-16 little-endian text behind the FF FE byte-order mark.
std::string utf16_file(std::string_view text) {
  return "\xFF\xFE" + base::utf16le_bytes(base::utf8_to_utf16(text));
}

// Undoes `utf16_file`: it checks the mark, then joins each byte pair low byte first. The `at + 1 <
// size` condition drops a trailing odd byte.
std::string text_of_file(std::string_view bytes) {
  EXPECT_TRUE(bytes.starts_with("\xFF\xFE"));
  bytes.remove_prefix(2);
  std::u16string units;
  for (size_t at = 0; at + 1 < bytes.size(); at += 2) {
    units += static_cast<char16_t>(static_cast<uint8_t>(bytes[at]) | (static_cast<uint8_t>(bytes[at + 1]) << 8));
  }
  return base::utf16_to_utf8(units);
}

// On a parse failure the failure is recorded, and the caller gets an empty tree so the test can
// continue.
RegistryKey parsed(std::string_view bytes, RegistryRoot root = kMachine) {
  Result<RegistryKey> tree = parse_registry_file(bytes, root);
  EXPECT_TRUE(tree) << tree.error().message;
  return tree ? std::move(*tree) : RegistryKey{};
}

// Returns null when either the key path or the value name is not found.
const RegistryValue* value_at(RegistryKey& tree, const std::vector<std::string>& path, std::string_view name) {
  RegistryKey* key = tree.find(path);
  return key == nullptr ? nullptr : key->find_value(name);
}

// A section is written for every ancestor even without values, and subkeys come in name order
// ("Empty" before "Torlane"). Values keep their order of setting. A string holding a line break is
// written as hex(1) UTF-16 bytes with its 00,00 terminator, and long hex data continues after
// ",\\" on a line indented by two spaces.
TEST(RegistryText, writes_the_export_format_in_utf16_with_crlf) {
  RegistryKey tree;
  RegistryKey& game = tree.add({"SOFTWARE", "Torlane", "GTA San Andreas"});
  game.set_value("AutoPath", value_type::kString, string_data("C:\\Games\\\"SA\"\\"));
  game.set_value("Account", value_type::kDword, {0x0A, 0, 0, 0});
  game.set_value("", value_type::kString, string_data("Ю"));
  game.set_value("note", value_type::kString, string_data("two\nlines"));
  game.set_value("path", value_type::kExpandString, string_data("%A%"));
  std::vector<uint8_t> long_data(30);
  // `i * 9` is cut to 8 bits, so the last byte, 29 * 9 = 261, becomes 0x05.
  for (size_t i = 0; i < long_data.size(); ++i) long_data[i] = static_cast<uint8_t>(i * 9);
  game.set_value("blob", value_type::kBinary, long_data);
  tree.add({"SOFTWARE", "Empty"});

  const std::string expected =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Empty]\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane]\r\n"
      "\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane\\GTA San Andreas]\r\n"
      "\"AutoPath\"=\"C:\\\\Games\\\\\\\"SA\\\"\\\\\"\r\n"
      "\"Account\"=dword:0000000a\r\n"
      "@=\"Ю\"\r\n"
      "\"note\"=hex(1):74,00,77,00,6f,00,0a,00,6c,00,69,00,6e,00,65,00,73,00,00,00\r\n"
      "\"path\"=hex(2):25,00,41,00,25,00,00,00\r\n"
      "\"blob\"=hex:00,09,12,1b,24,2d,36,3f,48,51,5a,63,6c,75,7e,87,90,99,a2,ab,b4,bd,c6,cf,d8,\\\r\n"
      "  e1,ea,f3,fc,05\r\n"
      "\r\n";
  // Expects backslashes and quotes in quoted data to be escaped, and the 4 little-endian dword
  // bytes 0A 00 00 00 to print as 0000000a.
  EXPECT_EQ(text_of_file(format_registry_file(tree, kMachine)), expected);
}

// Values set on the tree itself get a section naming only the root. The dword bytes 01 02 03 04,
// read little-endian, print as 04030201.
TEST(RegistryText, root_values_get_a_section_and_the_other_root_is_named) {
  RegistryKey tree;
  tree.set_value("Top", value_type::kDword, {1, 2, 3, 4});
  tree.add({"Torlane"}).set_value("Language", value_type::kString, string_data("EN"));
  EXPECT_EQ(text_of_file(format_registry_file(tree, RegistryRoot::kCurrentUser)),
            "Windows Registry Editor Version 5.00\r\n\r\n"
            "[HKEY_CURRENT_USER]\r\n\"Top\"=dword:04030201\r\n\r\n"
            "[HKEY_CURRENT_USER\\Torlane]\r\n\"Language\"=\"EN\"\r\n\r\n");
}

// Accepts comment lines, spaces around names, '=' and data, and hex digits in either case. A short
// dword is zero-padded, hex(n) carries other types across continuation lines, and "=-" deletes an
// earlier value without regard to case. A "[-...]" section removes a key with its subtree, ignores
// the values that follow it, and accepts a key that never existed.
TEST(RegistryText, reads_what_registry_editors_write) {
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n"
      "\r\n"
      "; exported by hand\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Torlane]\r\n"
      "@=\"root default\"\r\n"
      "\"Plain\"=\"a \\\"b\\\" \\\\c\\\\\"\r\n"
      "  \"Spaced\" = dword:FFffFFff  \r\n"
      "\"Short\"=dword:7\r\n"
      "\"Multi\"=hex(7):41,00,00,00,\\\r\n"
      "  42,00,00,00,\\\r\n"
      "  00,00\r\n"
      "\"Wide\"=hex(b):01,02,03,04,05,06,07,08\r\n"
      "\"NoBytes\"=hex:\r\n"
      "\"Gone\"=\"x\"\r\n"
      "\"gone\"=-\r\n"
      "\r\n"
      "[hkey_local_machine\\software\\TORLANE\\Sub]\r\n"
      "\"Kept\"=\"spelling\"\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Doomed\\Child]\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Doomed]\r\n"
      "\"Ignored\"=\"value of a deleted key\"\r\n"
      "\"IgnoredHex\"=hex:01,\\\r\n"
      "  02\r\n"
      "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\NeverThere]\r\n";
  // The same content is read as UTF-16 with its mark, as UTF-8 without a mark and as UTF-8 behind
  // the EF BB BF mark; all three must give the same tree.
  for (const std::string& bytes : {utf16_file(text), text, "\xEF\xBB\xBF" + text}) {
    RegistryKey tree = parsed(bytes);
    const std::vector<std::string> torlane = {"SOFTWARE", "Torlane"};
    ASSERT_NE(tree.find(torlane), nullptr);
    EXPECT_EQ(text_of_string_data(value_at(tree, torlane, "")->data), "root default");
    // The name "plain" finds "Plain", so value lookup ignores case.
    EXPECT_EQ(text_of_string_data(value_at(tree, torlane, "plain")->data), "a \"b\" \\c\\");
    EXPECT_EQ(value_at(tree, torlane, "Spaced")->data, (std::vector<uint8_t>{0xFF, 0xFF, 0xFF, 0xFF}));
    // "dword:7" is stored as the 4 little-endian bytes 7, 0, 0, 0.
    EXPECT_EQ(value_at(tree, torlane, "Short")->data, (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(value_at(tree, torlane, "Multi")->type, 7u);
    EXPECT_EQ(value_at(tree, torlane, "Multi")->data,
              (std::vector<uint8_t>{0x41, 0, 0, 0, 0x42, 0, 0, 0, 0, 0}));
    EXPECT_EQ(value_at(tree, torlane, "Wide")->type, 11u);
    EXPECT_EQ(value_at(tree, torlane, "Wide")->data.size(), 8u);
    EXPECT_EQ(value_at(tree, torlane, "NoBytes")->type, value_type::kBinary);
    EXPECT_TRUE(value_at(tree, torlane, "NoBytes")->data.empty());
    EXPECT_EQ(value_at(tree, torlane, "Gone"), nullptr);
    EXPECT_EQ(tree.find({"SOFTWARE", "Torlane", "Sub"})->name, "Sub");
    // The later section spelled "software" reused the key, which keeps its first spelling
    // "SOFTWARE".
    EXPECT_EQ(tree.find({"software"})->name, "SOFTWARE");
    EXPECT_EQ(tree.find({"SOFTWARE", "Doomed"}), nullptr);
    // Only "Torlane" remains: "Doomed" went with its child, and deleting "NeverThere" created
    // nothing.
    EXPECT_EQ(tree.find({"SOFTWARE"})->subkeys.size(), 1u);
  }
}

// Names and data the quoted form cannot express must be written in hex forms that parse back. This
// covers short dwords, the none type and a type number with no named constant. Parsing must
// rebuild an equal tree, and formatting that tree must give the same bytes, under both roots.
TEST(RegistryText, written_files_read_back_to_the_same_tree) {
  RegistryKey tree;
  RegistryKey& key = tree.add({"SOFTWARE", "Quote\"d", "]x["});
  key.set_value("", value_type::kString, string_data(""));
  key.set_value("@", value_type::kString, string_data("at"));
  key.set_value("\\\"", value_type::kString, string_data("\"\\\\\""));
  key.set_value("cr", value_type::kString, string_data("a\rb"));
  // String data that the quoted form cannot carry: no terminator, an inner zero, an odd
  // byte, an unpaired surrogate.
  key.set_value("raw1", value_type::kString, {0x41, 0x00});
  key.set_value("raw2", value_type::kString, {0x41, 0x00, 0x00, 0x00, 0x42, 0x00, 0x00, 0x00});
  key.set_value("raw3", value_type::kString, {0x41, 0x00, 0x00});
  key.set_value("raw4", value_type::kString, {0x00, 0xD8, 0x00, 0x00});
  key.set_value("dword3", value_type::kDword, {1, 2, 3});
  key.set_value("none", value_type::kNone, {});
  key.set_value("odd", 0xDEADBEEF, {9});
  for (RegistryRoot root : {RegistryRoot::kLocalMachine, RegistryRoot::kCurrentUser}) {
    std::string file = format_registry_file(tree, root);
    EXPECT_EQ(parsed(file, root), tree);
    EXPECT_EQ(format_registry_file(parsed(file, root), root), file);
  }
}

TEST(RegistryText, empty_files_hold_an_empty_tree) {
  // Zero bytes, either byte-order mark alone and blank lines all give an empty tree, with no
  // header required.
  for (std::string_view bytes : {"", "\xFF\xFE", "\xEF\xBB\xBF", " \r\n\r\n"}) {
    EXPECT_EQ(parsed(bytes), RegistryKey{});
  }
}

TEST(RegistryText, files_it_cannot_read_are_refused_with_the_line) {
  const std::string header = "Windows Registry Editor Version 5.00\r\n";
  const std::string section = "[HKEY_LOCAL_MACHINE\\SOFTWARE]\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    const char* message_part;
  };
  const Case cases[] = {
      {"no header", section, "line 1:"},
      {"old header", "REGEDIT4\r\n" + section, "line 1:"},
      {"binary junk", std::string("\x00\x01\x02\xFF", 4), "line 1:"},
      {"odd UTF-16", "\xFF\xFE\x57", "odd number"},
      {"big-endian UTF-16", "\xFE\xFF\x00W", "line 1:"},
      {"other root", header + "[HKEY_CURRENT_USER\\Torlane]\r\n", "line 2:"},
      {"unknown root", header + "[HKEY_USERS]\r\n", "line 2:"},
      {"empty root", header + "[\\SOFTWARE]\r\n", "line 2:"},
      {"root as prefix", header + "[HKEY_LOCAL_MACHINEX\\a]\r\n", "line 2:"},
      {"no closing bracket", header + "[HKEY_LOCAL_MACHINE\\SOFTWARE\r\n", "line 2:"},
      {"empty component", header + "\r\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\\\x]\r\n", "line 3:"},
      {"root deleted", header + "[-HKEY_LOCAL_MACHINE]\r\n", "line 2:"},
      {"value before key", header + "\"a\"=\"b\"\r\n", "line 2:"},
      {"bare word", header + section + "name=\"b\"\r\n", "line 3:"},
      {"no equals", header + section + "\"a\" \"b\"\r\n", "line 3:"},
      {"unterminated name", header + section + "\"a=\"b\r\n", "line 3:"},
      {"unterminated string", header + section + "\"a\"=\"b\\\"\r\n", "line 3:"},
      {"text after string", header + section + "\"a\"=\"b\" c\r\n", "line 3:"},
      {"control in name", header + section + "\"a\x01\"=\"b\"\r\n", "line 3:"},
      {"control in key", header + "[HKEY_LOCAL_MACHINE\\a\x02]\r\n", "line 2:"},
      {"long dword", header + section + "\"a\"=dword:123456789\r\n", "line 3:"},
      {"empty dword", header + section + "\"a\"=dword:\r\n", "line 3:"},
      {"letter dword", header + section + "\"a\"=dword:0000000g\r\n", "line 3:"},
      {"bad hex byte", header + section + "\"a\"=hex:00,0g\r\n", "line 3:"},
      {"wide hex byte", header + section + "\"a\"=hex:100\r\n", "line 3:"},
      {"empty hex byte", header + section + "\"a\"=hex:00,,01\r\n", "line 3:"},
      {"bad hex type", header + section + "\"a\"=hex(zz):00\r\n", "line 3:"},
      {"open hex type", header + section + "\"a\"=hex(2:00\r\n", "line 3:"},
      {"hex without colon", header + section + "\"a\"=hex 00\r\n", "line 3:"},
      {"bad continued hex", header + section + "\"a\"=hex:00,\\\r\n  zz\r\n", "line 4:"},
      {"unknown data", header + section + "\"a\"=qword:1\r\n", "line 3:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Result<RegistryKey> tree = parse_registry_file(c.bytes, kMachine);
    ASSERT_FALSE(tree);
    EXPECT_EQ(tree.code(), base::error::kInvalidData);
    // Only a part of the message is matched, so the test fixes the line number but not the
    // wording.
    EXPECT_NE(tree.error().message.find(c.message_part), std::string::npos) << tree.error().message;
  }
}

}  // namespace
}  // namespace varnel::platform
