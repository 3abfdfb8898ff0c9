// The settings-file edit on a line list: how much of a line is key, which lines a key
// matches, and that the saved lines give back the former text exactly.
#include <gtest/gtest.h>

#include "actions/settings_action.h"
#include "base/text.h"

namespace varnel::actions {
namespace {

using Lines = std::vector<std::string>;

// Joins the lines with CRLF after converting each from UTF-8 to the ANSI code page, then parses
// the bytes, so the tests work on an ANSI file.
TextFile text_of(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += base::utf8_to_ansi(line) + "\r\n";
  return TextFile::parse(bytes);
}

// GetKeyCount counts the line's characters that belong to the key, plus blanks before, among and
// right after them. "admiral,  34,34" gives 8 key characters and 2 spaces, 10. "  admiral , 1,1"
// gives 2 + 7 + space + comma + space, 12. A case mismatch gives 0. The Cyrillic case gives 9, so
// characters are counted, not UTF-8 bytes.
TEST(GetKeyCount, counts_key_characters_and_the_blanks_among_and_after_them) {
  struct Case {
    std::string line;
    std::string key;
    size_t count;
  };
  const Case cases[] = {
      {"admiral,  34,34", "admiral,", 10},
      {"admiral, 34,34", "admiral,", 9},
      {"admiral,34,34", "admiral,", 8},
      {"admiral,\t\t34,34", "admiral,", 10},
      {"  admiral , 1,1", "admiral,", 12},
      {"admiral,", "admiral,", 7},
      {"admiral2, 1,1", "admiral", 7},
      {"x", "x", 0},
      {"", "x", 0},
      {"Admiral, 1", "admiral,", 0},
      {"   ", "", 2},
      {"машина,  1", "машина,", 9},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TRVActionGTASettings::GetKeyCount(c.line, c.key), c.count) << "\"" << c.line << "\" key " << c.key;
  }
}

// Only space and tab are removed; the carriage return, the comma and the two-byte sequence before
// "c" stay.
TEST(DeleteSpecSimbo, leaves_out_spaces_and_tabs_only) {
  EXPECT_EQ(TRVActionGTASettings::DeleteSpecSimbo(" a\tb ,\r\xC2\xA0" "c "), "ab,\r\xC2\xA0" "c");
}

// ReplaceStr rewrites every line whose key matches, blanks ignored and case kept, to key, one
// space, value. It reports each match to OnNewFindedString, and its changes, turned into undo
// entries, must restore the file exactly.
TEST(ReplaceStr, replaces_every_line_that_begins_with_the_key_and_saves_each_whole) {
  struct Case {
    std::string name;
    Lines lines;
    std::string key;
    std::string value;
    Lines expected;
    std::vector<std::string> remainders;  // as OnNewFindedString reports them
  };
  const Case cases[] = {
      {"every matching line", {"admiral, 34,34, 35,35", "x", "admiral, 1,1"}, "admiral,", "5,5",
       {"admiral, 5,5", "x", "admiral, 5,5"}, {" 34,34, 35,35", " 1,1"}},
      {"blanks ignored, case kept", {"  admiral , 1,1", "Admiral, 1,1"}, "admiral,", "5,5",
       {"admiral, 5,5", "Admiral, 1,1"}, {" 1,1"}},
      {"prefix of a longer key", {"admiral2, 1,1"}, "admiral", "7,7", {"admiral 7,7"}, {"l2, 1,1"}},
      {"no blank after the key", {"admiral,3,3"}, "admiral,", "5,5", {"admiral, 5,5"}, {",3,3"}},
      {"nothing matches", {"banshee, 1,1"}, "admiral,", "5,5", {"banshee, 1,1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TRVActionGTASettings action;
    std::vector<std::string> remainders;
    action.OnNewFindedString = [&](TRVActionGTASettings& sender, const std::string& key, const std::string& rest) {
      EXPECT_EQ(key, c.key);
      remainders.push_back(rest);
      // After recording, the handler calls NewFindedString with the same arguments, so the
      // action's own handling still runs.
      sender.NewFindedString(sender, key, rest);
    };
    TextFile file = text_of(c.lines);
    const std::string before = file.bytes();
    const TextEdit edit = action.ReplaceStr(file, c.key, c.value);
    EXPECT_EQ(file.texts(), c.expected);
    EXPECT_EQ(remainders, c.remainders);
    // The saved lines, put back in reverse order, give the file back byte for byte:
    // spacing, and each line's own values when several lines matched.
    const std::vector<ReplaceEntry> undo = undo_entries("data\\carcols.dat", edit.changes, file.fingerprint());
    ASSERT_EQ(undo.back().replace_type, rtSaved);
    // The last entry, of type rtSaved, is not applied. The rest go in reverse, so a later change
    // is undone before an earlier one.
    for (auto entry = undo.rbegin() + 1; entry != undo.rend(); ++entry) {
      EXPECT_TRUE(TRVActionReplaseString::ApplyUndo(file, *entry));
    }
    EXPECT_EQ(file.bytes(), before);
  }
}

// The first line already reads "admiral, 5,5" and is left out. The second differs only by a blank,
// so it is rewritten and saved with its former text. changed is still true.
TEST(ReplaceStr, a_line_that_already_reads_so_is_not_saved) {
  TRVActionGTASettings action;
  TextFile file = text_of({"admiral, 5,5", "admiral,  5,5"});
  const TextEdit edit = action.ReplaceStr(file, "admiral,", "5,5");
  EXPECT_TRUE(edit.changed);
  ASSERT_EQ(edit.changes.size(), 1u);
  EXPECT_EQ(edit.changes[0].index, 1u);
  EXPECT_EQ(edit.changes[0].former, "admiral,  5,5");
}

}  // namespace
}  // namespace varnel::actions
