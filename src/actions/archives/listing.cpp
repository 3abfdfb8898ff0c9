/*
 * Works out an archive's format from its path's extension, its first four bytes and the files
 * beside it. It then opens the archive with the matching reader, only for reading, and copies each
 * entry's name, offset and size into an ArchiveListing together with the reader's consistency
 * report. Each archive object lives only inside its list_ function. format_listing turns a listing
 * into text: marks adds each entry's findings after its name, and summarize writes the closing
 * line.
 */
#include "actions/archives/listing.h"

#include <array>
#include <memory>

#include "actions/archives/img_v1.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/img_v3.h"
#include "actions/archives/rpf.h"
#include "base/path_text.h"

namespace varnel::archives {

namespace {

constexpr size_t kProbeSize = 4;
constexpr size_t kColumnWidth = 12;

// Sharing both reading and writing lets a listing open a file that another handle holds open, even
// one that is writing to it.
Result<std::unique_ptr<platform::File>> open_for_reading(platform::FileSystem& files, std::string_view path) {
  return files.open(path, platform::Access::kRead, platform::share::kRead | platform::share::kWrite,
                    platform::Disposition::kOpenExisting);
}

// For readers whose entries carry a byte or sector size in `size`; version 3 and RPF entries are
// copied field by field in their own functions.
template <class Entries>
std::vector<ListedEntry> img_listing(const Entries& entries) {
  std::vector<ListedEntry> listed;
  for (const auto& entry : entries) listed.push_back({entry.name, entry.offset, entry.size});
  return listed;
}

// Version 1 keeps its entries in a separate directory file, so two files are opened, and both must
// open before the archive is read.
Result<ArchiveListing> list_img_v1(platform::FileSystem& files, std::string_view data_path) {
  Result<std::unique_ptr<platform::File>> data = open_for_reading(files, data_path);
  if (!data) return data.error();
  Result<std::unique_ptr<platform::File>> directory = open_for_reading(files, img_v1_directory_path(data_path));
  if (!directory) return directory.error();
  Result<ImgV1Archive> archive = ImgV1Archive::open(**data, **directory);
  if (!archive) return archive.error();
  return ArchiveListing{ArchiveKind::kImgV1, kSectorSize, img_listing(archive->entries()), archive->consistency()};
}

Result<ArchiveListing> list_img_v2(platform::File& file) {
  Result<ImgV2Archive> archive = ImgV2Archive::open(file);
  if (!archive) return archive.error();
  return ArchiveListing{ArchiveKind::kImgV2, kSectorSize, img_listing(archive->entries()), archive->consistency()};
}

Result<ArchiveListing> list_img_v3(platform::File& file, const std::optional<ArchiveKey>& key) {
  Result<ImgV3Archive> archive = ImgV3Archive::open(file, key);
  if (!archive) return archive.error();
  // Offsets and sizes stay in 2048-byte blocks as stored; the listing's unit says so, and no value
  // is converted to bytes.
  ArchiveListing listing{ArchiveKind::kImgV3, img_v3::kBlockSize, {}, archive->consistency()};
  for (const ImgV3Entry& entry : archive->entries()) listing.entries.push_back({entry.name, entry.offset, entry.blocks});
  return listing;
}

Result<ArchiveListing> list_rpf(platform::File& file, const std::optional<ArchiveKey>& key) {
  Result<TRPFWriter> archive = TRPFWriter::open(file, key);
  if (!archive) return archive.error();
  // RPF offsets and sizes are in bytes, hence the unit 1.
  ArchiveListing listing{archive->version() == 2 ? ArchiveKind::kRpf2 : ArchiveKind::kRpf3, 1, {},
                         archive->consistency()};
  for (const TRPFFile& entry : archive->entries()) {
    // Directories have no data of their own, so they are listed with offset and size 0, which
    // format_listing prints as "-".
    listing.entries.push_back(
        {entry.name, entry.directory ? 0 : entry.offset, entry.directory ? 0 : entry.size, entry.directory});
  }
  return listing;
}

// What the listing says after an entry's name: its tolerable findings.
std::string marks(const ConsistencyReport& report, size_t index) {
  std::string text;
  for (const Finding* finding : report.about(index)) {
    std::string mark;
    if (finding->kind == FindingKind::kPastEnd) mark = "past end";
    if (finding->kind == FindingKind::kOverlap) mark = "overlaps with " + std::to_string(*finding->other);
    if (mark.empty()) continue;
    text += (text.empty() ? "  [" : ", ") + mark;
  }
  return text.empty() ? text : text + "]";
}

// How the summary counts findings of a kind: one word for one, another for more.
struct KindWords {
  FindingKind kind;
  const char* one;
  const char* more;
};

// Kinds missing from this table are never counted in the summary. Their order here is the order of
// the counts within each severity.
constexpr std::array<KindWords, 7> kKindWords = {{
    {FindingKind::kPastEnd, "past end", "past end"},
    {FindingKind::kOverlap, "overlapping", "overlapping"},
    {FindingKind::kHole, "hole", "holes"},
    {FindingKind::kEmptyEntry, "empty", "empty"},
    {FindingKind::kFullWidthName, "name of 24 characters", "names of 24 characters"},
    {FindingKind::kBytesAfterName, "name with bytes after it", "names with bytes after them"},
    {FindingKind::kPartialSector, "short last sector", "short last sector"},
}};

// Pads on the left to 12 characters, then adds a space: "offset" gets 6 leading spaces. A text of
// 12 or more characters gets no padding, so that row's columns shift.
std::string right_aligned(const std::string& text) {
  return text.size() >= kColumnWidth ? text + " " : std::string(kColumnWidth - text.size(), ' ') + text + " ";
}

}  // namespace

std::string_view archive_kind_name(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kImgV1: return "IMG version 1";
    case ArchiveKind::kImgV2: return "IMG version 2";
    case ArchiveKind::kImgV3: return "IMG version 3";
    case ArchiveKind::kRpf2: return "RPF version 2";
    case ArchiveKind::kRpf3: return "RPF version 3";
  }
  // Reached only for a value outside the enumeration, since every enumerator returns above.
  return "archive";
}

Result<ArchiveListing> list_archive(platform::FileSystem& files, std::string_view path,
                                    const std::optional<ArchiveKey>& key) {
  // A directory file given as the path is listed through its data file: the path with its
  // extension replaced by the data extension.
  const std::string extension = lower_ascii(extension_of(base::file_name_part(path)));
  if (extension == img_v1::kDirectoryExtension) {
    return list_img_v1(files, std::string(path.substr(0, path.size() - extension.size())) + std::string(img_v1::kDataExtension));
  }
  Result<std::unique_ptr<platform::File>> file = open_for_reading(files, path);
  if (!file) return file.error();
  std::array<uint8_t, kProbeSize> probe{};
  Result<uint64_t> length = (*file)->size();
  if (!length) return length.error();
  // A file shorter than the probe is left all zeros, so it matches no tag or magic and falls
  // through to the tests by file name below.
  if (*length >= probe.size()) {
    if (Status status = read_at(**file, 0, probe); !status) return status.error();
  }
  const uint32_t magic = base::load_u32le(probe.data());
  // The version 2 tag is compared byte for byte before the other magics are tried.
  if (std::equal(probe.begin(), probe.end(), img_v2::kTag.begin())) return list_img_v2(**file);
  if (magic == img_v3::kMagic) return list_img_v3(**file, key);
  if (magic == rpf::kMagicVersion2 || magic == rpf::kMagicVersion3) return list_rpf(**file, key);
  if (files.file_exists(img_v1_directory_path(path))) return list_img_v1(files, path);
  // Neither tagged nor beside a directory file: an enciphered version 3 archive, or nothing.
  if (extension == img_v1::kDataExtension) return list_img_v3(**file, key);
  return broken_archive("not an IMG or RPF archive");
}

std::string format_listing(const ArchiveListing& listing) {
  // A unit of 1 gives "bytes", and 2048 gives "2048-byte units".
  const std::string unit = listing.unit == 1 ? "bytes" : std::to_string(listing.unit) + "-byte units";
  std::string text = std::string(archive_kind_name(listing.kind)) + ", " + std::to_string(listing.entries.size()) +
                     " entries, offsets and sizes in " + unit + "\n";
  text += right_aligned("offset") + right_aligned("size") + "name\n";
  for (size_t i = 0; i < listing.entries.size(); ++i) {
    const ListedEntry& entry = listing.entries[i];
    if (entry.directory) {
      text += right_aligned("-") + right_aligned("-") + entry.name + " (directory)";
    } else {
      text += right_aligned(std::to_string(entry.offset)) + right_aligned(std::to_string(entry.size)) + entry.name;
    }
    text += marks(listing.consistency, i) + "\n";
  }
  if (!listing.consistency.findings().empty()) text += summarize(listing.consistency) + "\n";
  return text;
}

std::string summarize(const ConsistencyReport& report) {
  std::string text;
  // Fatal findings never reach a listing: the archive is refused.
  for (Severity severity : {Severity::kTolerable, Severity::kHarmless}) {
    std::string counts;
    for (const KindWords& words : kKindWords) {
      const size_t count = report.count(words.kind);
      // A count is printed only in the pass for its kind's severity, so each kind shows up at most
      // once. With one hole and nothing else, the result is "harmless: 1 hole".
      if (count == 0 || severity_of(words.kind) != severity) continue;
      counts += (counts.empty() ? "" : ", ") + std::to_string(count) + " " + (count == 1 ? words.one : words.more);
    }
    if (counts.empty()) continue;
    if (!text.empty()) text += "; ";
    text += std::string(severity == Severity::kTolerable ? "tolerable: " : "harmless: ") + counts;
  }
  return text.empty() ? "no findings" : text;
}

}  // namespace varnel::archives
