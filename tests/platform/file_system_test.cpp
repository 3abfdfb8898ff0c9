// The file interface, run against every file system kind (file_system_kinds.h).
#include <gtest/gtest.h>

#include "base/path_text.h"
#include "base/text.h"
#include "file_system_kinds.h"
#include "platform/errors.h"

namespace varnel::platform {
namespace {

using testing::read_file;
using testing::write_file;

// Every share flag together, so an opener using this mode never blocks another opener's access.
constexpr unsigned kShareAll = share::kRead | share::kWrite | share::kDelete;

// The fixture from file_system_kinds.h is used directly as the typed suite, so each test gets a
// fresh temporary folder and a fresh instance of each kind.
TYPED_TEST_SUITE(FileSystemTest, FileSystemKinds);

TYPED_TEST(FileSystemTest, written_bytes_read_back_after_seek_and_truncate) {
  auto file = this->files().open(this->at("data.bin"), Access::kReadWrite, share::kNone, Disposition::kCreateNew);
  ASSERT_TRUE(file) << file.error().message;
  // Ten bytes are written from offset 0, so the position afterwards is 10.
  ASSERT_TRUE((*file)->write_all(as_bytes("0123456789")));
  EXPECT_EQ((*file)->position().value(), 10u);
  // Four bytes back from an end at 10 is offset 6. Writing "ab" there turns the data into
  // "012345ab89".
  EXPECT_EQ((*file)->seek(-4, SeekFrom::kEnd).value(), 6u);
  ASSERT_TRUE((*file)->write_all(as_bytes("ab")));
  EXPECT_EQ((*file)->seek(3, SeekFrom::kBegin).value(), 3u);
  // kCurrent is relative to the position of 3 set just before, which gives 4.
  EXPECT_EQ((*file)->seek(1, SeekFrom::kCurrent).value(), 4u);
  std::array<uint8_t, 8> out{};
  // Only six bytes remain after offset 4. The 8-byte buffer is therefore filled only up to the
  // returned count.
  auto count = (*file)->read_some(out);
  ASSERT_TRUE(count);
  EXPECT_EQ(std::string(out.begin(), out.begin() + *count), "45ab89");
  // At end of file, read_some reports 0 bytes rather than an error.
  EXPECT_EQ((*file)->read_some(out).value(), 0u);

  ASSERT_TRUE((*file)->seek(7, SeekFrom::kBegin));
  // Cuts the file at the current offset 7, which keeps "012345a".
  ASSERT_TRUE((*file)->truncate_here());
  ASSERT_TRUE((*file)->flush());
  EXPECT_EQ((*file)->size().value(), 7u);
  // A negative absolute offset is refused with kNegativeSeek, which comes from platform errors
  // rather than base.
  EXPECT_EQ((*file)->seek(-1, SeekFrom::kBegin).code(), error::kNegativeSeek);
  // Resets the unique_ptr inside the result, closing the share::kNone handle before read_file and
  // file_size reopen the file.
  file->reset();
  EXPECT_EQ(read_file(this->files(), this->at("data.bin")).value(), "012345a");
  EXPECT_EQ(this->files().file_size(this->at("data.bin")).value(), 7u);
}

TYPED_TEST(FileSystemTest, offsets_beyond_four_gigabytes) {
  // Five GiB plus 3, an offset that does not fit in 32 bits.
  constexpr uint64_t kFar = (uint64_t{5} << 30) + 3;
  auto file = this->files().open(this->at("big.bin"), Access::kReadWrite, share::kNone, Disposition::kCreateNew);
  ASSERT_TRUE(file);
  // Seeking far past the current end is allowed. The one-byte write there sets the size to kFar +
  // 1.
  ASSERT_EQ((*file)->seek(static_cast<int64_t>(kFar), SeekFrom::kBegin).value(), kFar);
  ASSERT_TRUE((*file)->write_all(as_bytes("z")));
  EXPECT_EQ((*file)->size().value(), kFar + 1);
  ASSERT_EQ((*file)->seek(-1, SeekFrom::kEnd).value(), kFar);
  std::array<uint8_t, 1> out{};
  ASSERT_EQ((*file)->read_some(out).value(), 1u);
  EXPECT_EQ(out[0], 'z');
  file->reset();
  EXPECT_EQ(this->files().file_size(this->at("big.bin")).value(), kFar + 1);
}

// One row of the disposition table. code is 0 when the open must succeed.
struct DispositionCase {
  const char* name;
  bool exists;
  Disposition disposition;
  uint32_t code;
  const char* content_after;  // nullptr: no file afterwards
};

TYPED_TEST(FileSystemTest, dispositions_create_keep_or_refuse) {
  // kOpenExisting fails on a missing file. kCreateNew fails on an existing file and keeps it.
  // kCreateAlways always leaves an empty file. kOpenAlways creates an empty file or keeps the old
  // one.
  const DispositionCase cases[] = {
      {"open existing, missing", false, Disposition::kOpenExisting, base::error::kFileNotFound, nullptr},
      {"open existing, there", true, Disposition::kOpenExisting, 0, "old"},
      {"create new, missing", false, Disposition::kCreateNew, 0, ""},
      {"create new, there", true, Disposition::kCreateNew, base::error::kFileExists, "old"},
      {"create always, missing", false, Disposition::kCreateAlways, 0, ""},
      {"create always, there", true, Disposition::kCreateAlways, 0, ""},
      {"open always, missing", false, Disposition::kOpenAlways, 0, ""},
      {"open always, there", true, Disposition::kOpenAlways, 0, "old"},
  };
  for (const DispositionCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row uses its own name as the file name, so no row sees a file left by another.
    std::string path = this->at(c.name);
    if (c.exists) {
      ASSERT_TRUE(write_file(this->files(), path, "old"));
    }
    // Even an opener that only reads gets an emptied file from kCreateAlways.
    auto file = this->files().open(path, Access::kRead, share::kRead, c.disposition);
    EXPECT_EQ(file.code(), c.code);
    // Closes the handle before the content check, which opens the file again.
    if (file) file->reset();
    if (c.content_after == nullptr) {
      EXPECT_FALSE(this->files().file_exists(path));
    } else {
      EXPECT_EQ(read_file(this->files(), path).value(), c.content_after);
    }
  }
}

TYPED_TEST(FileSystemTest, missing_file_is_2_and_missing_folder_is_3) {
  ASSERT_TRUE(write_file(this->files(), this->at("plain.txt"), "x"));
  struct Case {
    const char* relative;
    uint32_t code;
  };
  const Case cases[] = {
      {"missing.txt", base::error::kFileNotFound},
      {"no folder\\missing.txt", base::error::kPathNotFound},
      {"no folder\\deeper\\missing.txt", base::error::kPathNotFound},
      {"plain.txt\\below.txt", base::error::kPathNotFound},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    std::string path = this->at(c.relative);
    // All four calls must report the same code for the same missing path.
    EXPECT_EQ(this->files().open(path, Access::kRead, share::kRead, Disposition::kOpenExisting).code(), c.code);
    EXPECT_EQ(this->files().file_size(path).code(), c.code);
    EXPECT_EQ(this->files().attributes(path).code(), c.code);
    EXPECT_EQ(this->files().delete_file(path).code(), c.code);
  }
  // open does not create missing parent folders, even with kCreateAlways.
  EXPECT_EQ(this->files().open(this->at("no folder\\new.txt"), Access::kWrite, share::kNone, Disposition::kCreateAlways).code(),
            base::error::kPathNotFound);
}

TYPED_TEST(FileSystemTest, read_only_file_refuses_writes_and_deletion) {
  std::string path = this->at("locked.txt");
  std::string other = this->at("other.txt");
  ASSERT_TRUE(write_file(this->files(), path, "keep"));
  ASSERT_TRUE(write_file(this->files(), other, "new"));
  ASSERT_TRUE(this->files().set_attributes(path, attribute::kReadOnly));
  // After the set, the attributes are exactly kReadOnly with no other bit.
  EXPECT_EQ(this->files().attributes(path).value(), attribute::kReadOnly);

  EXPECT_EQ(this->files().open(path, Access::kWrite, share::kNone, Disposition::kOpenExisting).code(), base::error::kAccessDenied);
  EXPECT_EQ(this->files().open(path, Access::kReadWrite, share::kNone, Disposition::kOpenAlways).code(), base::error::kAccessDenied);
  // kCreateAlways is refused even for a read-only opener, because it would empty the file.
  EXPECT_EQ(this->files().open(path, Access::kRead, share::kNone, Disposition::kCreateAlways).code(), base::error::kAccessDenied);
  EXPECT_EQ(this->files().delete_file(path).code(), base::error::kAccessDenied);
  // Renaming another file onto a read-only name is refused as well, and the content check below
  // shows it was not replaced.
  EXPECT_EQ(this->files().rename(other, path).code(), base::error::kAccessDenied);
  EXPECT_EQ(read_file(this->files(), path).value(), "keep");

  // Clearing the attribute back to kNormal makes writes and deletion succeed again.
  ASSERT_TRUE(this->files().set_attributes(path, attribute::kNormal));
  EXPECT_EQ(this->files().attributes(path).value(), attribute::kNormal);
  ASSERT_TRUE(write_file(this->files(), path, "changed"));
  EXPECT_EQ(read_file(this->files(), path).value(), "changed");
  EXPECT_TRUE(this->files().delete_file(path));
}

TYPED_TEST(FileSystemTest, handle_refuses_the_direction_it_was_not_opened_for) {
  ASSERT_TRUE(write_file(this->files(), this->at("f.txt"), "abc"));
  // kShareAll lets the reader and the writer coexist, so each refusal comes from the handle's own
  // access rather than from sharing.
  auto reader = this->files().open(this->at("f.txt"), Access::kRead, kShareAll, Disposition::kOpenExisting);
  ASSERT_TRUE(reader);
  EXPECT_EQ((*reader)->write_all(as_bytes("x")).code(), base::error::kAccessDenied);
  EXPECT_EQ((*reader)->truncate_here().code(), base::error::kAccessDenied);
  auto writer = this->files().open(this->at("f.txt"), Access::kWrite, kShareAll, Disposition::kOpenExisting);
  ASSERT_TRUE(writer);
  std::array<uint8_t, 4> out{};
  EXPECT_EQ((*writer)->read_some(out).code(), base::error::kAccessDenied);
}

// The access and share mode of one open call in a sharing row.
struct Opener {
  Access access;
  unsigned share_mode;
};

struct SharingCase {
  const char* name;
  Opener first;
  Opener second;
  bool second_opens;
};

TYPED_TEST(FileSystemTest, incompatible_opens_are_sharing_violations) {
  // In every row, the second open succeeds only when the first opener's share mode covers the
  // second's access and the second's share mode covers the first's access. For example, a writer
  // that shares only writes fails after a reader.
  const SharingCase cases[] = {
      {"two readers sharing reads", {Access::kRead, share::kRead}, {Access::kRead, share::kRead}, true},
      {"writer after reader that shares only reads", {Access::kRead, share::kRead}, {Access::kWrite, kShareAll}, false},
      {"two writers sharing everything", {Access::kReadWrite, kShareAll}, {Access::kReadWrite, kShareAll}, true},
      {"anything after an exclusive opener", {Access::kWrite, share::kNone}, {Access::kRead, kShareAll}, false},
      {"reader that does not share writes after a writer", {Access::kWrite, kShareAll}, {Access::kRead, share::kRead}, false},
      {"writer after a reader, both sharing writes", {Access::kRead, kShareAll}, {Access::kWrite, share::kRead | share::kWrite}, true},
      {"exclusive opener after a reader", {Access::kRead, kShareAll}, {Access::kRead, share::kNone}, false},
      {"writer that does not share reads after a reader", {Access::kRead, kShareAll}, {Access::kWrite, share::kWrite}, false},
  };
  for (const SharingCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = this->at(c.name);
    // Each row uses its own file, so handles from earlier rows cannot interfere.
    ASSERT_TRUE(write_file(this->files(), path, "x"));
    auto first = this->files().open(path, c.first.access, c.first.share_mode, Disposition::kOpenExisting);
    ASSERT_TRUE(first);
    // Another spelling of the same name reaches the same file.
    std::string other_spelling = this->at(base::upper_utf8(c.name));
    auto second = this->files().open(other_spelling, c.second.access, c.second.share_mode, Disposition::kOpenExisting);
    EXPECT_EQ(second.code(), c.second_opens ? 0u : base::error::kSharingViolation);
    first->reset();
    if (!c.second_opens) {
      // Once the first handle is closed, the refused open succeeds, which shows the refusal came
      // only from that handle.
      EXPECT_TRUE(this->files().open(path, c.second.access, c.second.share_mode, Disposition::kOpenExisting));
    }
  }
}

TYPED_TEST(FileSystemTest, create_always_leaves_a_file_in_use_untouched) {
  std::string path = this->at("busy.txt");
  ASSERT_TRUE(write_file(this->files(), path, "content"));
  auto holder = this->files().open(path, Access::kRead, share::kRead, Disposition::kOpenExisting);
  ASSERT_TRUE(holder);
  // The holder reads without sharing writes, so kCreateAlways is refused. The holder then still
  // sees all 7 bytes of "content", so nothing was emptied.
  EXPECT_EQ(this->files().open(path, Access::kWrite, kShareAll, Disposition::kCreateAlways).code(), base::error::kSharingViolation);
  EXPECT_EQ((*holder)->size().value(), 7u);
}

// Three ways to take a name away from an open file: delete it, rename it elsewhere, or rename
// another file onto it.
enum class Removal { kDelete, kRenameAway, kReplace };

TYPED_TEST(FileSystemTest, open_file_is_deleted_or_renamed_only_when_it_shares_deletion) {
  struct Case {
    const char* name;
    unsigned share_mode;
    Removal removal;
    uint32_t code;
  };
  // Each removal needs the holder to share deletion. Sharing reads and writes without
  // share::kDelete is not enough.
  const Case cases[] = {
      {"delete, shared", kShareAll, Removal::kDelete, 0},
      {"delete, not shared", share::kRead | share::kWrite, Removal::kDelete, base::error::kSharingViolation},
      {"rename away, shared", kShareAll, Removal::kRenameAway, 0},
      {"rename away, not shared", share::kRead, Removal::kRenameAway, base::error::kSharingViolation},
      {"replace, shared", kShareAll, Removal::kReplace, 0},
      {"replace, not shared", share::kRead | share::kWrite, Removal::kReplace, base::error::kSharingViolation},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each row works in its own subfolder named after the row.
    std::string held = this->at(std::string(c.name) + "\\held.txt");
    std::string other = this->at(std::string(c.name) + "\\other.txt");
    ASSERT_TRUE(write_file(this->files(), held, "held"));
    ASSERT_TRUE(write_file(this->files(), other, "other"));
    auto holder = this->files().open(held, Access::kRead, c.share_mode, Disposition::kOpenExisting);
    ASSERT_TRUE(holder);
    // Picks the removal for the row. kReplace renames other onto the held name.
    Status removed = c.removal == Removal::kDelete       ? this->files().delete_file(held)
                     : c.removal == Removal::kRenameAway ? this->files().rename(held, other)
                                                         : this->files().rename(other, held);
    EXPECT_EQ(removed.code(), c.code);
    // A refused removal leaves both files as they were.
    if (c.code != 0) {
      EXPECT_EQ(read_file(this->files(), held).value(), "held");
      EXPECT_EQ(read_file(this->files(), other).value(), "other");
    }
  }
}

TYPED_TEST(FileSystemTest, rename_replaces_the_target) {
  ASSERT_TRUE(write_file(this->files(), this->at("new.tmp"), "fresh"));
  ASSERT_TRUE(write_file(this->files(), this->at("main.txt"), "stale"));
  // rename succeeds even though main.txt exists, replacing its content and removing the source
  // name.
  ASSERT_TRUE(this->files().rename(this->at("new.tmp"), this->at("main.txt")));
  EXPECT_FALSE(this->files().file_exists(this->at("new.tmp")));
  EXPECT_EQ(read_file(this->files(), this->at("main.txt")).value(), "fresh");
}

TYPED_TEST(FileSystemTest, folders_are_created_listed_and_removed) {
  ASSERT_TRUE(this->files().create_folders(this->at("a\\b\\c")));
  // Asking again for folders that already exist, with a trailing separator, still succeeds.
  ASSERT_TRUE(this->files().create_folders(this->at("a\\b\\c\\")));
  EXPECT_TRUE(this->files().folder_exists(this->at("a\\b\\c")));
  EXPECT_FALSE(this->files().file_exists(this->at("a\\b\\c")));
  ASSERT_TRUE(write_file(this->files(), this->at("a\\b\\file.txt"), "12345"));
  // A folder's attributes are exactly kDirectory.
  EXPECT_EQ(this->files().attributes(this->at("a\\b")).value(), attribute::kDirectory);

  auto entries = this->files().list(this->at("a\\b"));
  ASSERT_TRUE(entries);
  // The listing holds only the direct children: folder "c" first, then file.txt with its size of 5
  // bytes.
  ASSERT_EQ(entries->size(), 2u);
  EXPECT_EQ((*entries)[0].name, "c");
  EXPECT_TRUE((*entries)[0].is_folder);
  EXPECT_EQ((*entries)[1].name, "file.txt");
  EXPECT_FALSE((*entries)[1].is_folder);
  EXPECT_EQ((*entries)[1].size, 5u);

  // A name already used by a file gives kAlreadyExists. A folder below a file gives kPathNotFound.
  EXPECT_EQ(this->files().create_folders(this->at("a\\b\\file.txt")).code(), base::error::kAlreadyExists);
  EXPECT_EQ(this->files().create_folders(this->at("a\\b\\file.txt\\d")).code(), base::error::kPathNotFound);
  EXPECT_EQ(this->files().remove_folder(this->at("a\\b")).code(), base::error::kDirNotEmpty);
  // Deleting a folder as a file, and opening it, are both refused with kAccessDenied.
  EXPECT_EQ(this->files().delete_file(this->at("a\\b\\c")).code(), base::error::kAccessDenied);
  EXPECT_EQ(this->files().open(this->at("a\\b\\c"), Access::kRead, kShareAll, Disposition::kOpenExisting).code(),
            base::error::kAccessDenied);
  ASSERT_TRUE(this->files().remove_folder(this->at("a\\b\\c")));
  EXPECT_FALSE(this->files().folder_exists(this->at("a\\b\\c")));
  // Removing the folder a second time reports kFileNotFound.
  EXPECT_EQ(this->files().remove_folder(this->at("a\\b\\c")).code(), base::error::kFileNotFound);
  EXPECT_EQ(this->files().list(this->at("a\\missing")).code(), base::error::kPathNotFound);
}

TYPED_TEST(FileSystemTest, names_match_ignoring_case_and_new_ones_keep_the_asked_spelling) {
  ASSERT_TRUE(write_file(this->files(), this->at("Models\\GTA3.img"), "archive"));
  // Lookups ignore case in every component, including the extension.
  EXPECT_TRUE(this->files().file_exists(this->at("MODELS\\gta3.IMG")));
  EXPECT_EQ(read_file(this->files(), this->at("models\\Gta3.Img")).value(), "archive");

  // Writing through the lower-case spelling goes into the existing "Models" folder, which is why
  // the top listing below still has one entry.
  ASSERT_TRUE(write_file(this->files(), this->at("models\\NewFile.TXT"), "new"));
  ASSERT_TRUE(this->files().create_folders(this->at("MODELS\\Sub\\Deeper")));
  auto top = this->files().list(this->temp_.path());
  ASSERT_TRUE(top);
  ASSERT_EQ(top->size(), 1u);
  EXPECT_EQ((*top)[0].name, "Models");
  auto models = this->files().list(this->at("Models"));
  ASSERT_TRUE(models);
  ASSERT_EQ(models->size(), 3u);
  // The existing file keeps its spelling. The new file and the new folder keep the spelling they
  // were created with.
  EXPECT_EQ((*models)[0].name, "GTA3.img");
  EXPECT_EQ((*models)[1].name, "NewFile.TXT");
  EXPECT_EQ((*models)[2].name, "Sub");
  EXPECT_TRUE(this->files().folder_exists(this->at("Models\\Sub\\Deeper")));
}

TYPED_TEST(FileSystemTest, rename_to_another_spelling_of_the_same_name_changes_its_case) {
  ASSERT_TRUE(write_file(this->files(), this->at("readme.txt"), "r"));
  // Renaming to a name that differs only in case changes the stored spelling and leaves a single
  // entry.
  ASSERT_TRUE(this->files().rename(this->at("readme.txt"), this->at("README.TXT")));
  auto entries = this->files().list(this->temp_.path());
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].name, "README.TXT");
}

TYPED_TEST(FileSystemTest, resolve_keeps_the_missing_rest_as_asked) {
  ASSERT_TRUE(this->files().create_folders(this->at("Game")));
  // The existing part of a path resolves to its spelling on disk, so "game" comes back ending in
  // "\Game".
  auto folder = this->files().resolve(this->at("game"));
  ASSERT_TRUE(folder);
  auto target = this->files().resolve(this->at("GAME\\New Folder\\File.txt"));
  ASSERT_TRUE(target);
  // The missing tail "New Folder\File.txt" is appended exactly as asked after the resolved folder.
  EXPECT_EQ(*target, *folder + "\\New Folder\\File.txt");
  EXPECT_TRUE(folder->ends_with("\\Game"));
}

}  // namespace
}  // namespace varnel::platform
