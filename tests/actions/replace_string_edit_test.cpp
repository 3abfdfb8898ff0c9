// The string replacement's edits of a line list: every search type with every replace
// type, whole-line and in-line, and the undo entries that give back the former lines.
#include <gtest/gtest.h>

#include "actions/replace_string_action.h"
#include "base/text.h"

namespace varnel::actions {
namespace {

using Lines = std::vector<std::string>;

// Each UTF-8 line is converted to ANSI and ended with CRLF before parsing, so cases are written in
// UTF-8 while the file holds code-page bytes, as the Cyrillic case needs.
TextFile text_of(const Lines& lines) {
  std::string bytes;
  for (const std::string& line : lines) bytes += base::utf8_to_ansi(line) + "\r\n";
  return TextFile::parse(bytes);
}

// Applies the undo entries of `edit` in reverse order, as an uninstall does.
void undo(TextFile& file, const TextEdit& edit) {
  // The entries come from the edit's changes and the fingerprint of the lines as the edit left
  // them. The ASSERT only ends this helper, so the caller's later byte comparison still runs and
  // reports the failure.
  const std::vector<ReplaceEntry> entries = undo_entries("a.txt", edit.changes, file.fingerprint());
  // Closed by the fingerprint of the lines as the edit left them.
  ASSERT_FALSE(entries.empty());
  EXPECT_EQ(entries.back().replace_type, rtSaved);
  EXPECT_EQ(entries.back().search, file.fingerprint());
  // The fingerprint entry is expected to change no line, so ApplyUndo reports false for it.
  EXPECT_FALSE(TRVActionReplaseString::ApplyUndo(file, entries.back()));
  // Starting at rbegin() + 1 skips the fingerprint entry; walking backwards undoes later changes
  // first, so each entry meets the lines as its own change left them.
  for (auto entry = entries.rbegin() + 1; entry != entries.rend(); ++entry) {
    EXPECT_TRUE(TRVActionReplaseString::ApplyUndo(file, *entry));
  }
}

// Whole-line edits (inserting true) add or drop lines, while in-line edits (false) rewrite the
// matched line itself, as the two tables below show.
struct EditCase {
  std::string name;
  Lines lines;
  uint32_t search_type;
  uint32_t replace_type;
  bool inserting;
  std::string search;
  std::string replacement;
  Lines expected;
};

// Every case must report changed exactly when the lines differ from the input, carry changes only
// then, and undo back to the very same bytes, CRLF and ANSI included.
void check(const EditCase& c) {
  SCOPED_TRACE(c.name);
  TextFile file = text_of(c.lines);
  const std::string before = file.bytes();
  const TextEdit edit =
      TRVActionReplaseString::FindString(file, c.search, c.replacement, c.search_type, c.replace_type, c.inserting);
  EXPECT_EQ(file.texts(), c.expected);
  EXPECT_EQ(edit.changed, c.expected != c.lines);
  EXPECT_EQ(edit.changes.empty(), !edit.changed);
  undo(file, edit);
  EXPECT_EQ(file.bytes(), before);
}

// "ab" begins with, equals and contains the search "ab", "abc" begins with and contains it, and
// "cab" only contains it, so the three search types give three different sets of matched lines.
const Lines kSmall = {"ab", "abc", "cab"};

TEST(FindString, whole_line_edits_by_every_search_type) {
  // Insert before and after add one "R" line next to each matched line, and delete drops matched
  // lines, so "contains delete" leaves no lines at all.
  const EditCase cases[] = {
      {"begins replace", kSmall, stBegins, rtReplace, true, "ab", "R", {"R", "R", "cab"}},
      {"equals replace", kSmall, stEquals, rtReplace, true, "ab", "R", {"R", "abc", "cab"}},
      {"contains replace", kSmall, stContains, rtReplace, true, "ab", "R", {"R", "R", "R"}},
      {"begins insert before", kSmall, stBegins, rtInsertBefore, true, "ab", "R", {"R", "ab", "R", "abc", "cab"}},
      {"equals insert before", kSmall, stEquals, rtInsertBefore, true, "ab", "R", {"R", "ab", "abc", "cab"}},
      {"contains insert before", kSmall, stContains, rtInsertBefore, true, "ab", "R",
       {"R", "ab", "R", "abc", "R", "cab"}},
      {"begins insert after", kSmall, stBegins, rtInsertAfter, true, "ab", "R", {"ab", "R", "abc", "R", "cab"}},
      {"equals insert after", kSmall, stEquals, rtInsertAfter, true, "ab", "R", {"ab", "R", "abc", "cab"}},
      {"contains insert after", kSmall, stContains, rtInsertAfter, true, "ab", "R",
       {"ab", "R", "abc", "R", "cab", "R"}},
      {"begins delete", kSmall, stBegins, rtDelete, true, "ab", "", {"cab"}},
      {"equals delete", kSmall, stEquals, rtDelete, true, "ab", "", {"abc", "cab"}},
      {"contains delete", kSmall, stContains, rtDelete, true, "ab", "", {}},
  };
  for (const EditCase& c : cases) check(c);
}

TEST(FindString, in_line_edits_by_every_search_type) {
  // In-line replace swaps the whole matched line for "+". Insert after keeps the text only up to
  // the end of the match, so "abc" becomes "ab+". Delete leaves an empty line in place.
  const EditCase cases[] = {
      {"begins replace", kSmall, stBegins, rtReplace, false, "ab", "+", {"+", "+", "cab"}},
      {"equals replace", kSmall, stEquals, rtReplace, false, "ab", "+", {"+", "abc", "cab"}},
      {"contains replace", kSmall, stContains, rtReplace, false, "ab", "+", {"+", "+", "+"}},
      {"begins insert before", kSmall, stBegins, rtInsertBefore, false, "ab", "+", {"+ab", "+abc", "cab"}},
      {"equals insert before", kSmall, stEquals, rtInsertBefore, false, "ab", "+", {"+ab", "abc", "cab"}},
      {"contains insert before", kSmall, stContains, rtInsertBefore, false, "ab", "+", {"+ab", "+abc", "c+ab"}},
      {"begins insert after", kSmall, stBegins, rtInsertAfter, false, "ab", "+", {"ab+", "ab+", "cab"}},
      {"equals insert after", kSmall, stEquals, rtInsertAfter, false, "ab", "+", {"ab+", "abc", "cab"}},
      {"contains insert after", kSmall, stContains, rtInsertAfter, false, "ab", "+", {"ab+", "ab+", "cab+"}},
      {"begins delete", kSmall, stBegins, rtDelete, false, "ab", "", {"", "", "cab"}},
      {"equals delete", kSmall, stEquals, rtDelete, false, "ab", "", {"", "abc", "cab"}},
      {"contains delete", kSmall, stContains, rtDelete, false, "ab", "", {"", "", ""}},
  };
  for (const EditCase& c : cases) check(c);
}

TEST(FindString, edge_cases_of_matching_and_inserting) {
  // An insert is skipped when the neighbouring line already equals the replacement. Overlapping
  // "aa" in "aaa" counts twice, so two copies go in. An empty search matches every line, the empty
  // one too. Insert after cuts the rest of the line, so "key=3 # note" becomes "key=5". In "xaya"
  // only the last "a" gets the in-line insert.
  const EditCase cases[] = {
      {"insert before the first line", {"a", "b"}, stEquals, rtInsertBefore, true, "a", "x", {"x", "a", "b"}},
      {"insert after the last line", {"a", "b"}, stEquals, rtInsertAfter, true, "b", "x", {"a", "b", "x"}},
      {"insert after when the line is there", {"a", "x", "b"}, stEquals, rtInsertAfter, true, "a", "x",
       {"a", "x", "b"}},
      {"insert before the line itself", {"x", "b"}, stEquals, rtInsertBefore, true, "x", "x", {"x", "b"}},
      {"two occurrences insert two copies before", {"a-a", "b"}, stContains, rtInsertBefore, true, "a", "x",
       {"x", "x", "a-a", "b"}},
      {"overlapping occurrences", {"aaa"}, stContains, rtInsertBefore, true, "aa", "x", {"x", "x", "aaa"}},
      {"delete of two lines", {"k=1", "a", "k=2", "b"}, stBegins, rtDelete, true, "k=", "", {"a", "b"}},
      {"case matters", {"Alpha"}, stEquals, rtReplace, true, "alpha", "x", {"Alpha"}},
      {"begins needs the whole search text", {"ke"}, stBegins, rtReplace, true, "key", "x", {"ke"}},
      {"empty search matches every line", {"a", ""}, stBegins, rtReplace, true, "", "x", {"x", "x"}},
      {"value after a key", {"key=3 # note"}, stBegins, rtInsertAfter, false, "key=", "5", {"key=5"}},
      {"insert before a match past the start", {"abcXYZ"}, stContains, rtInsertBefore, false, "XYZ", "++",
       {"abc++XYZ"}},
      {"insert after a match past the start", {"abcXYZdef"}, stContains, rtInsertAfter, false, "XYZ", "++",
       {"abcXYZ++"}},
      {"last of several occurrences stays", {"xaya"}, stContains, rtInsertBefore, false, "a", "+", {"xay+a"}},
      {"cyrillic in line", {"Машина, 1"}, stContains, rtInsertAfter, false, "Машина", "!", {"Машина!"}},
      {"replace by the same text", {"a", "b"}, stEquals, rtReplace, true, "a", "a", {"a", "b"}},
  };
  for (const EditCase& c : cases) check(c);
}

// The position is 1-based: "XYZ" starts at position 4 of "abcXYZ". Insert after keeps position - 1
// + length characters, so position 1 keeps "abc". Insert before at position 9 of "ab" lies past
// the end and simply appends.
TEST(ReplaseString, edits_inside_the_line) {
  struct Case {
    std::string line;
    size_t length;
    size_t position;
    uint32_t type;
    std::string expected;
  };
  const Case cases[] = {
      {"abcXYZ", 3, 4, rtReplace, "++"},       {"abcXYZ", 3, 4, rtInsertBefore, "abc++XYZ"},
      {"abcXYZ", 3, 1, rtInsertBefore, "++abcXYZ"}, {"abcXYZ", 3, 4, rtInsertAfter, "abcXYZ++"},
      {"abcXYZ", 3, 1, rtInsertAfter, "abc++"},  {"abcXYZ", 3, 4, rtDelete, ""},
      {"ab", 3, 9, rtInsertBefore, "ab++"},     {"ab", 3, 2, rtInsertAfter, "ab++"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TRVActionReplaseString::ReplaseString(c.line, "++", c.length, c.position, c.type), c.expected)
        << c.line << " type " << c.type << " at " << c.position;
  }
}

// The first field of each undo entry is 1 or 3, the index "new b" and "inserted" had when the
// install left them. With two lines added on top they now sit at 3 and 5, so ApplyUndo has to find
// them by their text. "inserted" is removed before "new b" is restored.
TEST(ApplyUndo, finds_the_line_as_the_install_left_it_even_when_other_lines_moved) {
  TextFile file = text_of({"a", "new b", "c", "inserted", "d"});
  // Another mod added two lines on top since.
  file.insert_line(0, "other 1");
  file.insert_line(0, "other 2");
  ReplaceEntry restore{1, rtRestore, "a.txt", "new b", "b", true};
  ReplaceEntry remove{3, rtRemove, "a.txt", "inserted", "", true};
  EXPECT_TRUE(TRVActionReplaseString::ApplyUndo(file, remove));
  EXPECT_TRUE(TRVActionReplaseString::ApplyUndo(file, restore));
  EXPECT_EQ(file.texts(), (Lines{"other 2", "other 1", "a", "b", "c", "d"}));
  // A line that is gone (edited again by someone else) is left alone.
  EXPECT_FALSE(TRVActionReplaseString::ApplyUndo(file, restore));
  EXPECT_EQ(file.texts(), (Lines{"other 2", "other 1", "a", "b", "c", "d"}));
}

// Both edited lines read "car, 9,9", so their text alone cannot tell them apart. The byte
// comparison proves that "car, 1,1" returns to the first line and "car, 2,2" to the third.
TEST(ApplyUndo, identical_new_lines_get_back_their_own_former_lines) {
  TextFile file = text_of({"car, 1,1", "x", "car, 2,2"});
  const std::string before = file.bytes();
  const TextEdit edit = TRVActionReplaseString::FindString(file, "car", "car, 9,9", stBegins, rtReplace, true);
  EXPECT_EQ(file.texts(), (Lines{"car, 9,9", "x", "car, 9,9"}));
  undo(file, edit);
  EXPECT_EQ(file.bytes(), before);
}

}  // namespace
}  // namespace varnel::actions
