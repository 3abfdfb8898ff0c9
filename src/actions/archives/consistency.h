#pragma once
// What an archive's directory says against what its file holds. Archives come from many
// tools, and the findings fall in three kinds: harmless ones change nothing; tolerable ones
// (an entry that claims sectors past the file's end, entries that share sectors) leave an
// archive that can be listed and written to, as long as nothing new lands where an entry
// claims; fatal ones leave nothing to trust (a wrong tag or version, a directory larger
// than the file, numbers that overflow their fields). The archive readers and the lister
// all sort what they find through here.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "actions/archives/img_entry.h"

namespace varnel::archives {

enum class Severity { kHarmless, kTolerable, kFatal };

enum class FindingKind {
  // harmless
  kBytesAfterName,  // other bytes than zeros after a name's terminator
  kFullWidthName,   // a name that fills its field, with no terminator
  kPartialSector,   // a file length that is no whole number of units
  kHole,            // space between data regions that no entry claims
  kEmptyEntry,      // an entry of size 0
  // tolerable
  kPastEnd,  // an entry that claims data past the end of the file
  kOverlap,  // an entry whose data shares bytes with another entry's
  // fatal
  kWrongTag,          // a tag, magic or version this system does not read
  kDirectoryPastEnd,  // a directory (or table) that does not fit in the file
  kOverflow,          // a count or offset that overflows its field
  kDataInDirectory,   // entry data inside the directory, which grows over it
  kBrokenTable,       // a table whose names or layout do not add up
};

Severity severity_of(FindingKind kind);

struct Finding {
  FindingKind kind;
  std::optional<size_t> entry;  // the entry it concerns
  std::optional<size_t> other;  // for an overlap: an entry it overlaps with
  std::string text;             // what was found, for people
  bool operator==(const Finding&) const = default;
};

class ConsistencyReport {
 public:
  void add(Finding finding) { findings_.push_back(std::move(finding)); }
  const std::vector<Finding>& findings() const { return findings_; }
  Severity worst() const;
  // The first fatal finding; none when the archive can be used.
  const Finding* fatal() const;
  size_t count(FindingKind kind) const;
  // The findings about entry `index`.
  std::vector<const Finding*> about(size_t index) const;
  // The fatal finding as an error value (code 13); success when there is none.
  Status refusal() const;

 private:
  std::vector<Finding> findings_;
};

// The data entry `index` claims, in bytes from the start of its data file.
struct Claim {
  size_t index = 0;
  std::string_view name;
  uint64_t begin = 0;
  uint64_t end = 0;
};

// The findings about where entries claim data: `unit` is the size of a sector or block
// (1 for byte offsets), `floor` where the directory ends, `length` the data file's length.
// Data past the end counts from the file's length rounded up to whole units: a short last
// sector is harmless.
void check_claims(std::span<const Claim> claims, uint64_t floor, uint64_t length, uint64_t unit,
                  ConsistencyReport& report);

// The name fields of an IMG version 1 or 2 directory, and its offsets and sizes against
// the fields' range and the data file.
void check_img_directory(const ImgDirectory& directory, uint64_t floor, uint64_t length,
                         ConsistencyReport& report);

// How far the data [begin, end) counts as in use when an undo cuts the file back, not below
// `not_below`, its former end: data that starts before that end and reaches past it is an
// entry that claimed more than the file held (data written since starts at or past it),
// and the file held only its part up to the former end.
constexpr uint64_t end_held(uint64_t begin, uint64_t end, uint64_t not_below) {
  return begin < not_below && end > not_below ? not_below : end;
}

// How findings name an entry: its number and its name in quotes.
std::string entry_label(size_t index, std::string_view name);

// A fatal finding about the archive as a whole.
Finding fatal_finding(FindingKind kind, std::string text);

}  // namespace varnel::archives
