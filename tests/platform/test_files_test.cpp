/*
 * Checks the test helpers. A TempFolder gives an empty folder whose Windows-form path ends in a
 * backslash, and on destruction deletes it with all its contents, removing links without entering
 * them. hash_folder maps each entry's backslash-separated relative path to "folder", "link" or a
 * 32-character text for a file. describe_changes turns two such maps into "added:", "removed:" and
 * "changed:" lines, and gives an empty text when they match.
 */
#include "platform/testing/test_files.h"

#include <gtest/gtest.h>

#include <optional>

#include "platform/testing/folder_hash.h"

namespace varnel::platform::testing {
namespace {

FileSystem& files() { return native_file_system(); }

TEST(TempFolder, is_fresh_and_goes_away_with_what_it_holds) {
  std::string path;
  {
    TempFolder temp;
    path = temp.path();
    EXPECT_TRUE(path.ends_with("\\"));
    EXPECT_TRUE(files().list(path).value().empty());
    ASSERT_TRUE(write_file(files(), temp.join("a\\b\\c.txt"), "x"));
    // A read-only file deep inside must not stop the folder from being removed.
    ASSERT_TRUE(files().set_attributes(temp.join("a\\b\\c.txt"), attribute::kReadOnly));
  }
  EXPECT_FALSE(files().folder_exists(path));
}

TEST(TempFolder, removes_links_without_following_them) {
  TempFolder outside;
  ASSERT_TRUE(write_file(files(), outside.join("keep\\me.txt"), "kept"));
  {
    TempFolder temp;
    ASSERT_TRUE(create_link(temp.join("to_outside"), outside.native() + "/keep"));
    // Ordinary access follows the link, so only the removal has to leave the target alone.
    ASSERT_TRUE(files().file_exists(temp.join("to_outside\\me.txt")));
  }
  EXPECT_EQ(read_file(files(), outside.join("keep\\me.txt")).value(), "kept");
}

TEST(FolderHash, same_tree_gives_no_changes) {
  TempFolder temp;
  ASSERT_TRUE(write_file(files(), temp.join("Models\\gta3.img"), "archive"));
  ASSERT_TRUE(files().create_folders(temp.join("empty")));
  auto first = hash_folder(files(), temp.path());
  ASSERT_TRUE(first);
  // Two folders and one file: the file's parent folder Models is an entry of its own.
  EXPECT_EQ(first->size(), 3u);
  EXPECT_EQ(first->at("Models"), "folder");
  EXPECT_EQ(first->at("empty"), "folder");
  EXPECT_EQ(first->at("Models\\gta3.img").size(), 32u);
  EXPECT_EQ(describe_changes(*first, hash_folder(files(), temp.path()).value()), "");
}

TEST(FolderHash, reports_each_kind_of_change) {
  TempFolder temp;
  ASSERT_TRUE(write_file(files(), temp.join("same.txt"), "same"));
  ASSERT_TRUE(write_file(files(), temp.join("changed.txt"), "before"));
  ASSERT_TRUE(write_file(files(), temp.join("removed.txt"), "gone"));
  ASSERT_TRUE(files().create_folders(temp.join("old folder")));
  FolderHash before = hash_folder(files(), temp.path()).value();

  ASSERT_TRUE(write_file(files(), temp.join("changed.txt"), "after"));
  ASSERT_TRUE(files().delete_file(temp.join("removed.txt")));
  ASSERT_TRUE(files().remove_folder(temp.join("old folder")));
  ASSERT_TRUE(write_file(files(), temp.join("new\\added.txt"), "new"));
  FolderHash after = hash_folder(files(), temp.path()).value();

  std::string changes = describe_changes(before, after);
  // "added: new\n" checks the line for the new folder itself, since "added: new" alone would also
  // match inside the file's line.
  for (const char* line : {"changed: changed.txt", "removed: removed.txt", "removed: old folder", "added: new\n",
                           "added: new\\added.txt"}) {
    EXPECT_NE(changes.find(line), std::string::npos) << line << " in\n" << changes;
  }
  EXPECT_EQ(changes.find("same.txt"), std::string::npos);
}

TEST(FolderHash, links_are_listed_not_followed) {
  TempFolder outside;
  ASSERT_TRUE(write_file(files(), outside.join("big.txt"), "outside"));
  TempFolder temp;
  ASSERT_TRUE(create_link(temp.join("link"), outside.native()));
  ASSERT_TRUE(create_link(temp.join("self"), "."));
  FolderHash hash = hash_folder(files(), temp.path()).value();
  // The link to "." leads back into the tree; listing links as entries without their contents
  // keeps the walk finite and leaves the outside file out.
  EXPECT_EQ(hash, (FolderHash{{"link", "link"}, {"self", "link"}}));
}

}  // namespace
}  // namespace varnel::platform::testing
