#pragma once
// The "N5" payload (string replacement in text files), the one definition of its bytes:
//
//   u32 entry count, then per entry one 3081-byte block:
//     u32 search type, u32 replace type, path field (1024), search text (1024),
//     replacement text (1024), u8 inserting flag (not 0: whole-line operations).
//
// The texts are single-byte text in the ANSI code page, zero-terminated in their fields;
// inside the core they are UTF-8.
//
// Undo records of the string replacement and of the settings-file edit are "N5" records
// too. They restore exactly the lines an install changed, with replace types that only
// undo records carry; in those entries the first field holds, instead of a search type,
// the number (from 0) of the line the change left behind, and the inserting flag is 1.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "actions/path_field.h"
#include "base/bytes.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::actions {

inline constexpr size_t kReplaceCountSize = 4;
inline constexpr size_t kTextFieldSize = kPathFieldSize;
inline constexpr size_t kReplaceTypeFieldSize = 4;
inline constexpr size_t kInsertingFlagSize = 1;
inline constexpr size_t kReplaceEntrySize =
    2 * kReplaceTypeFieldSize + kPathFieldSize + 2 * kTextFieldSize + kInsertingFlagSize;
static_assert(kReplaceEntrySize == 3081);

enum TSearchType : uint32_t {
  stBegins = 0,    // the line begins with the search text
  stEquals = 1,    // the line equals it
  stContains = 2,  // it occurs in the line; every occurrence is a match
};
inline constexpr uint32_t kSearchTypeCount = 3;

enum TReplaseType : uint32_t {
  rtReplace = 0,
  rtInsertBefore = 1,
  rtInsertAfter = 2,
  rtDelete = 3,
  // Undo records only. The line equal to the search text nearest to the recorded line
  // number is put back to the replacement text (rtRestore) or removed (rtRemove); rtReinsert
  // puts the replacement text back as a line at the recorded number. No line found, no change.
  rtRestore = 4,
  rtRemove = 5,
  rtReinsert = 6,
  // The last entry of every undo record: its search text is the fingerprint of the file's
  // lines as the save after the record left them. A rollback applies the record only to
  // a file that still reads so; a save that failed after its record was written leaves
  // nothing to put back. An uninstall later on passes over it: other mods may have edited
  // other lines since.
  rtSaved = 7,
};
inline constexpr uint32_t kReplaceTypeCount = 8;

bool is_undo_only(uint32_t replace_type);

struct ReplaceEntry {
  uint32_t search_type = stEquals;  // for the undo-only replace types: the line number
  uint32_t replace_type = rtReplace;
  std::string path;
  std::string search;
  std::string replacement;
  bool inserting = false;
};

// One-field texts in the ANSI code page. Reading refuses a field without its terminating
// zero; writing refuses a text that does not fit or that the code page cannot hold
// unchanged (an undo record must give back exactly the text it saved).
base::Result<std::string> read_ansi_field(base::ByteSource& source);
// The field bytes of a text (no padding), refused as write_ansi_field refuses it.
base::Result<std::string> ansi_field_bytes(std::string_view text);
base::Status write_ansi_field(base::ByteSink& sink, std::string_view text);

// One change an edit made to a text file's lines; `index` is where the change left the
// line (for a deletion: where the line stood).
struct LineChange {
  enum class Kind { kChanged, kInserted, kDeleted };
  Kind kind = Kind::kChanged;
  size_t index = 0;
  std::string former;  // the line before (changed, deleted)
  std::string now;     // the line after (changed, inserted)
};

// The undo entries that put back these changes on `path` when applied in reverse order,
// closed by the rtSaved entry of `fingerprint`.
std::vector<ReplaceEntry> undo_entries(std::string_view path, const std::vector<LineChange>& changes,
                                       std::string_view fingerprint);

base::Result<uint32_t> read_replace_count(base::ByteSource& source);
base::Result<ReplaceEntry> read_replace_entry(base::ByteSource& source);
base::Status write_replace_count(base::ByteSink& sink, uint32_t count);
base::Status write_replace_entry(base::ByteSink& sink, const ReplaceEntry& entry);

base::Status walk_replace_string(engine::PackageSource& payload);
// Walks like walk_replace_string and names the entries: "entries", "path[i]", "search[i]",
// "search_type[i]", "replace_type[i]".
base::Status describe_replace_string(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: entries = [{ path = "data\\handling.cfg", search = "...", replacement = "...",
//   search_type = "begins" | "equals" | "contains", replace_type = "replace" | "insert_before" |
//   "insert_after" | "delete", inserting = 0 | 1 }, ...]
base::Status pack_replace_string(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& replace_string_record_kind();

}  // namespace varnel::actions
