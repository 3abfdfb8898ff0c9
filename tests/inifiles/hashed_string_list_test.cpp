/*
 * Tests TSPHashedStringList lookups. IndexOfName matches the key before the first '=' and returns
 * the last line with it. IndexOf matches whole lines. Both must stay right after Add, Put, Delete
 * and Clear, and both ignore letter case until SetCaseSensitive(true).
 */
#include "inifiles/hashed_string_list.h"

#include <gtest/gtest.h>

namespace varnel::inifiles {
namespace {

TSPHashedStringList ListOf(std::initializer_list<const char*> lines) {
  TSPHashedStringList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

TEST(HashedStringList, NameLookUpFindsTheLastKeyAndSkipsBareLines) {
  // Worked example: "a" is found at 2, not 0, because the last match wins; "b" has no '=' and so
  // no name; "c=3=4" splits at its first '='; "=empty" has the empty name.
  auto list = ListOf({"a=1", "b", "a=2", "c=3=4", "=empty"});
  EXPECT_EQ(list.IndexOfName("a"), 2);
  EXPECT_EQ(list.IndexOfName("b"), TSPHashedStringList::kNotFound);
  EXPECT_EQ(list.IndexOfName("c"), 3);
  EXPECT_EQ(list.IndexOfName(""), 4);
  EXPECT_EQ(list.IndexOf("b"), 1);
  // IndexOf("a") fails because IndexOf compares whole lines, and no line is just "a".
  EXPECT_EQ(list.IndexOf("a"), TSPHashedStringList::kNotFound);
}

TEST(HashedStringList, LookUpsFollowEveryKindOfChange) {
  auto list = ListOf({"a=1", "b=2"});
  ASSERT_EQ(list.IndexOfName("b"), 1);
  ASSERT_EQ(list.IndexOf("a=1"), 0);

  list.Add("a=3");  // added while both hashes are built
  EXPECT_EQ(list.IndexOfName("a"), 2);
  EXPECT_EQ(list.IndexOf("a=3"), 2);

  list.Put(2, "c=3");  // renames the line
  EXPECT_EQ(list.IndexOfName("a"), 0);
  EXPECT_EQ(list.IndexOfName("c"), 2);
  EXPECT_EQ(list.IndexOf("a=3"), TSPHashedStringList::kNotFound);

  list.Put(2, "c=4");  // keeps the name
  EXPECT_EQ(list.IndexOfName("c"), 2);
  EXPECT_EQ(list.IndexOf("c=4"), 2);

  // After Delete(0), the lines that follow are found one index lower.
  list.Delete(0);  // shifts the rest down
  EXPECT_EQ(list.IndexOfName("a"), TSPHashedStringList::kNotFound);
  EXPECT_EQ(list.IndexOfName("b"), 0);
  EXPECT_EQ(list.IndexOfName("c"), 1);

  list.Clear();
  EXPECT_EQ(list.IndexOfName("b"), TSPHashedStringList::kNotFound);
  EXPECT_EQ(list.Count(), 0);
}

TEST(HashedStringList, IgnoresCaseOfAllLettersUntilMadeCaseSensitive) {
  // The keys include Cyrillic and accented Latin letters, so case folding has to go beyond ASCII.
  auto list = ListOf({"Mod_Name=x", "Ключ=y", "Çà=z"});
  EXPECT_EQ(list.IndexOfName("MOD_NAME"), 0);
  EXPECT_EQ(list.IndexOfName("ключ"), 1);
  EXPECT_EQ(list.IndexOfName("ÇÀ"), 2);
  // The whole-line lookup ignores case as well, including the value part ("X" against "x").
  EXPECT_EQ(list.IndexOf("mod_name=X"), 0);

  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName("MOD_NAME"), TSPHashedStringList::kNotFound);
  EXPECT_EQ(list.IndexOfName("ключ"), TSPHashedStringList::kNotFound);
  EXPECT_EQ(list.IndexOfName("Ключ"), 1);
}

TEST(HashedStringList, ReplacingAValueUnderAnotherCaseKeepsFindingTheLine) {
  auto list = ListOf({"key=1"});
  ASSERT_EQ(list.IndexOfName("KEY"), 0);
  // Put gives the same name in another case; the line must stay findable under the old spelling
  // while case is ignored, and only under the new one once case matters.
  list.Put(0, "KEY=2");
  EXPECT_EQ(list.IndexOfName("key"), 0);
  list.SetCaseSensitive(true);
  EXPECT_EQ(list.IndexOfName("key"), TSPHashedStringList::kNotFound);
  EXPECT_EQ(list.IndexOfName("KEY"), 0);
}

}  // namespace
}  // namespace varnel::inifiles
