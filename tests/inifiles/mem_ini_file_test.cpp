/*
 * SetDataString parses text into named sections of lines. GetStrings writes them back as "[name]",
 * the section's lines and one empty line. Where names repeat, reads, writes and deletes reach the
 * last section and the last key of that name. Case is ignored by default and can be switched per
 * store. Section names containing backslashes can be listed as sub-sections.
 */
#include "inifiles/mem_ini_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel::inifiles {
namespace {

StringList Strings(const TSPMemIniFile& ini) {
  StringList list;
  ini.GetStrings(list);
  return list;
}

TSPMemIniFile Parsed(std::string_view text) {
  TSPMemIniFile ini;
  ini.SetDataString(text);
  return ini;
}

struct ParseCase {
  const char* name;
  std::string text;
  StringList strings;
};

TEST(MemIniFileParsing, BuildsSectionsAndLinesByTheLineRules) {
  // Blank lines, including the one between "\r" and "\r\n", are dropped while parsing. Control
  // characters \x01 to \x1f are stripped like blanks, but \x7f is kept. Text with no section at
  // all gives no output.
  const ParseCase cases[] = {
      {"blanks around key and value are stripped", "[S]\n  key  =  value  ", {"[S]", "key=value", ""}},
      {"only the first = splits", "[S]\nk=a=b", {"[S]", "k=a=b", ""}},
      {"lines before the first section are dropped", "x=1\nbare\n[S]\na=1", {"[S]", "a=1", ""}},
      {"section names are stripped", "[ Name ]\na=1", {"[Name]", "a=1", ""}},
      {"an empty section name", "[]\na=1", {"[]", "a=1", ""}},
      {"; comments are skipped, # lines are kept", "[S]\n; comment\n# comment", {"[S]", "# comment", ""}},
      {"CR, LF and CR LF end lines", "[S]\ra=1\r\nb=2\nc=3\r\r\nd=4", {"[S]", "a=1", "b=2", "c=3", "d=4", ""}},
      {"a zero character ends the text", std::string("[S]\na=1\0b=2", 11), {"[S]", "a=1", ""}},
      {"control characters count as blanks", "\t[S]\x01\n\x1f a\t=\x02" "1 \x7f", {"[S]", "a=1 \x7f", ""}},
      {"a repeated section name opens another section", "[A]\nx=1\n[A]\nx=2", {"[A]", "x=1", "", "[A]", "x=2", ""}},
      {"half headers are bare lines", "[S]\n[x\n]\nx]\n[", {"[S]", "[x", "]", "x]", "[", ""}},
      {"an empty section is kept", "[E]\n\n  \n[S]\na=", {"[E]", "", "[S]", "a=", ""}},
      {"an empty key", "[S]\n = v", {"[S]", "=v", ""}},
      {"nothing but comments", "; a\n;[S]\n", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Strings(Parsed(c.text)), c.strings) << c.name;
}

TEST(MemIniFileParsing, GetStringsParsesBackToTheSameStore) {
  // The text mixes an empty section name, a backslash name, brackets in a value, an empty key and
  // a repeated [A]; parsing GetStrings' output again must give the same lines.
  auto ini = Parsed("[A]\n k = v \n# bare\n[]\n[B\\C]\nx=[y]\n=z\n[A]\nk=w");
  StringList first = Strings(ini);
  TSPMemIniFile copy;
  copy.SetStrings(first);
  EXPECT_EQ(Strings(copy), first);
}

TEST(MemIniFileReads, ValueIsTheTextAfterTheFirstEquals) {
  auto ini = Parsed("[S]\nk=a=b\nempty=\n# note");
  EXPECT_EQ(ini.ReadString("S", "k", "d"), "a=b");
  EXPECT_EQ(ini.ReadString("S", "empty", "d"), "");
  EXPECT_EQ(ini.ReadString("S", "missing", "d"), "d");
  EXPECT_EQ(ini.ReadString("Missing", "k", "d"), "d");
  EXPECT_EQ(ini.ReadString("S", "# note", "d"), "d");
}

TEST(MemIniFileReads, SectionListingsKeepOrderAndBareLines) {
  // ReadSection answers from the last [S] only and replaces the stale contents of the list.
  auto ini = Parsed("[S]\nb=1\n# note\na=2\n[T]\n[S]\nc=3");
  StringList list = {"stale"};
  ini.ReadSection("S", list);
  EXPECT_EQ(list, StringList{"c"});  // the last [S]
  ini.SetDataString("[S]\nb=1\n# note\na=2\n[T]");
  ini.ReadSection("S", list);
  // The bare "# note" line has no '=', so it lists as the empty name.
  EXPECT_EQ(list, (StringList{"b", "", "a"}));
  ini.ReadSectionValues("S", list);
  EXPECT_EQ(list, (StringList{"b=1", "# note", "a=2"}));
  ini.ReadSection("Missing", list);
  EXPECT_TRUE(list.empty());
  ini.ReadSections(list);
  EXPECT_EQ(list, (StringList{"S", "T"}));
}

TEST(MemIniFileDuplicates, ReadsAndWritesReachTheLastKey) {
  auto ini = Parsed("[S]\nk=1\nk=2");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "2");
  // The write replaces the last "k" line. After that line is deleted, the first "k=1" answers.
  ini.WriteString("S", "k", "3");
  EXPECT_EQ(Strings(ini), (StringList{"[S]", "k=1", "k=3", ""}));
  ini.DeleteKey("S", "k");
  EXPECT_EQ(ini.ReadString("S", "k", ""), "1");
}

TEST(MemIniFileDuplicates, ReadsAndWritesReachTheLastSection) {
  auto ini = Parsed("[A]\nx=1\n[B]\n[A]\nx=2");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
  ini.WriteString("A", "y", "3");
  // "y" goes into the last [A]. EraseSection removes only that section, after which the first [A]
  // answers.
  EXPECT_EQ(Strings(ini), (StringList{"[A]", "x=1", "", "[B]", "", "[A]", "x=2", "y=3", ""}));
  ini.EraseSection("A");
  EXPECT_EQ(Strings(ini), (StringList{"[A]", "x=1", "", "[B]", ""}));
  EXPECT_EQ(ini.ReadString("A", "x", ""), "1");
}

TEST(MemIniFileWrites, AddsReplacesAndRemoves) {
  TSPMemIniFile ini;
  ini.WriteString("S", "a", "1");
  ini.WriteString("T", "b", "2");
  ini.WriteString("S", "c", "3");
  ini.WriteString("S", "a", "4");
  // Rewriting "a" replaces its line in place, so "a=4" stays ahead of "c=3".
  EXPECT_EQ(Strings(ini), (StringList{"[S]", "a=4", "c=3", "", "[T]", "b=2", ""}));
  ini.DeleteKey("S", "a");
  ini.DeleteKey("S", "missing");
  ini.DeleteKey("Missing", "a");
  ini.EraseSection("T");
  ini.EraseSection("Missing");
  EXPECT_EQ(Strings(ini), (StringList{"[S]", "c=3", ""}));
  ini.Clear();
  EXPECT_TRUE(Strings(ini).empty());
}

TEST(MemIniFileWrites, WriteKeyListWritesPairsInOrder) {
  auto ini = Parsed("[S]\nb=old");
  // Each pair is split at its first '='. The bare line is skipped, "b" is replaced in place, and
  // the later "a=2" overwrites "a=1".
  ini.WriteKeyList("S", {"a=1", "b=x=y", "bare", "a=2"});
  EXPECT_EQ(Strings(ini), (StringList{"[S]", "b=x=y", "a=2", ""}));
}

TEST(MemIniFileWrites, ManyKeysStayFoundWhileTheSectionGrows) {
  TSPMemIniFile ini;
  // Each of the 1000 names is written twice: key5 first gets 5 and then 1005. So the section holds
  // 1000 lines, each with the second value.
  for (int i = 0; i < 2000; ++i) ini.WriteInteger("S", "key" + std::to_string(i % 1000), i);
  StringList names;
  ini.ReadSection("S", names);
  ASSERT_EQ(names.size(), 1000u);
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(ini.ReadInteger("S", "key" + std::to_string(i), -1), 1000 + i);
}

TEST(MemIniFileCase, IgnoresCaseOfAllLettersByDefault) {
  TSPMemIniFile ini;
  // Six writes collapse to two lines, each keeping the spelling of its last write. The section
  // "Мод" is also found as "МОД".
  for (const char* key : {"MOD_NAME", "Mod_Name", "mod_name", "ИМЯ", "Имя", "имя"}) ini.WriteString("Мод", key, key);
  StringList names;
  ini.ReadSection("МОД", names);
  // One line per key, spelled as last written.
  EXPECT_EQ(names, (StringList{"mod_name", "имя"}));
  EXPECT_EQ(ini.ReadString("мод", "MoD_nAmE", ""), "mod_name");
  EXPECT_EQ(ini.ReadString("мод", "иМя", ""), "имя");
}

TEST(MemIniFileCase, CaseSensitiveStoreKeepsSpellingsApart) {
  TSPMemIniFile ini;
  ini.SetCaseSensitive(true);
  EXPECT_TRUE(ini.CaseSensitive());
  for (const char* key : {"MOD_NAME", "Mod_Name", "mod_name", "ИМЯ", "имя"}) ini.WriteString("S", key, key);
  StringList names;
  ini.ReadSection("S", names);
  EXPECT_EQ(names, (StringList{"MOD_NAME", "Mod_Name", "mod_name", "ИМЯ", "имя"}));
  // Section names become case-sensitive too, so "s" finds nothing.
  EXPECT_EQ(ini.ReadString("s", "mod_name", "none"), "none");
  EXPECT_EQ(ini.ReadString("S", "Mod_Name", ""), "Mod_Name");
  // ValueExists ignores case whatever the setting.
  EXPECT_TRUE(ini.ValueExists("S", "MOD_name"));
}

TEST(MemIniFileCase, SwitchingApplesToSectionsLoadedBefore) {
  // With case ignored, [Sec] and [SEC] share a name and the last one answers with 2. When case
  // matters, "Sec" reaches only the first section, whose key is spelled "Key"; switching back
  // restores the first answer.
  auto ini = Parsed("[Sec]\nKey=1\n[SEC]\nKEY=2");
  EXPECT_EQ(ini.ReadString("sec", "key", ""), "2");
  ini.SetCaseSensitive(true);
  EXPECT_EQ(ini.ReadString("Sec", "Key", ""), "1");
  EXPECT_EQ(ini.ReadString("Sec", "KEY", "none"), "none");
  ini.SetCaseSensitive(false);
  EXPECT_EQ(ini.ReadString("Sec", "Key", ""), "2");
}

TEST(MemIniFileSections, SectionExistsNeedsAtLeastOneLine) {
  // An empty section does not exist for SectionExists, but one bare line is enough.
  auto ini = Parsed("[Empty]\n[Bare]\n# x\n[Keyed]\na=1");
  EXPECT_FALSE(ini.SectionExists("Empty"));
  EXPECT_TRUE(ini.SectionExists("Bare"));
  EXPECT_TRUE(ini.SectionExists("keyed"));
  EXPECT_FALSE(ini.SectionExists("Missing"));
  EXPECT_TRUE(ini.ValueExists("Keyed", "A"));
  EXPECT_FALSE(ini.ValueExists("Keyed", "b"));
}

TEST(MemIniFileSections, AddSectionAppendsEvenUnderAnExistingName) {
  auto ini = Parsed("[A]\nx=1");
  // AddSection returns the new section's lines and appends it even though "A" exists ignoring
  // case, so the read reaches it and gives 2.
  ini.AddSection("a").Add("x=2");
  EXPECT_EQ(ini.ReadString("A", "x", ""), "2");
  StringList list;
  ini.ReadSections(list);
  EXPECT_EQ(list, (StringList{"A", "a"}));
}

struct SubSectionCase {
  const char* name;
  bool sub_section_names_only;
  const char* section;
  bool recurse;
  StringList expected;
};

TEST(MemIniFileSections, ListsSubSections) {
  // [A\] supplies the empty sub-section name in the first case. [AB] is never listed under A,
  // because a sub-section needs the backslash right after the name. The top level lists only names
  // with no backslash. Sub-section matching ignores case, so [a\b\C] counts under A.
  auto ini = Parsed("[A]\n[A\\B]\n[a\\b\\C]\n[X]\n[AB]\n[X\\A]\n[A\\]");
  const SubSectionCase cases[] = {
      {"one level below", true, "A", false, {"B", ""}},
      {"all levels below", true, "A", true, {"B", "b\\C", ""}},
      {"below a sub-section", true, "a\\B", false, {"C"}},
      {"below a name with its separator", true, "A\\", false, {"B"}},
      {"top level", true, "", false, {"A", "X", "AB"}},
      {"no sub-sections", true, "X\\A", true, {}},
      {"full names", false, "A", true, {"A", "A\\B", "a\\b\\C", "A\\"}},
      {"full names, one level", false, "A", false, {"A", "A\\B", "A\\"}},
      {"a name that merely begins alike is no sub-section", false, "X", true, {"X", "X\\A"}},
  };
  for (const auto& c : cases) {
    StringList list = {"stale"};
    // Every case starts from a stale entry to check that the list is emptied first.
    ini.InternalReadSections(c.section, list, c.sub_section_names_only, c.recurse);
    EXPECT_EQ(list, c.expected) << c.name;
  }
  StringList list;
  // ReadSubSections with recursion off gives the same result as the "one level below" case.
  // ReadSections with a name gives the recursive full names.
  ini.ReadSubSections("A", list, false);
  EXPECT_EQ(list, (StringList{"B", ""}));
  ini.ReadSections("A", list);
  EXPECT_EQ(list, (StringList{"A", "A\\B", "a\\b\\C", "A\\"}));
}

}  // namespace
}  // namespace varnel::inifiles
