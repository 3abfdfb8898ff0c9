/*
 * Writes an installer file as three parts in order: the stub's bytes copied unchanged, two groups
 * of manifest records, and a trailer that records the stub's size. build_installer owns the file's
 * lifetime. It creates a ".partial" file next to the output, passes it to write_installer, renames
 * it into place only after that succeeds, and deletes it on any failure. write_installer checks
 * the stub and the final size, and calls write_group once for each group. write_group turns each
 * record into a header plus a body written by that record kind's pack function.
 */
#include "tools/pack/package_writer.h"

#include <string>

#include "engine/package_format.h"
#include "engine/package_source.h"

namespace varnel::pack {

using base::make_error;
namespace error = base::error;

namespace {

constexpr std::string_view kPartialSuffix = ".partial";

// A group is a 32-bit count followed by each record's header and body. The count goes out before
// any record is checked, so the first failing record leaves a half-written group behind; that file
// is then deleted by build_installer. Every error is prefixed with the record's table location.
base::Status write_group(platform::File& out, const std::vector<ManifestRecord>& records, const KindTable& kinds) {
  if (auto s = engine::write_count(out, static_cast<uint32_t>(records.size())); !s) return s;
  for (const ManifestRecord& record : records) {
    const std::string& where = record.table->where();
    // The identifier is parsed before the kind is looked up, so a malformed identifier reports the
    // parser's message rather than "no record kind".
    auto header = engine::parse_record_identifier(record.id);
    if (!header) return make_error(error::kInvalidParameter, where + ": " + header.error().message);
    // With an empty variant, the first kind with this identifier is taken. A kind without a pack
    // function is refused here, as if it were missing.
    const engine::RecordKind* kind = kinds.find(record.id, record.variant);
    if (kind == nullptr || kind->pack == nullptr) {
      return make_error(error::kInvalidParameter, where + ": no record kind \"" + record.id +
                                                      (record.variant.empty() ? "" : "\" variant \"" + record.variant) +
                                                      "\" can be written");
    }
    if (auto s = engine::write_record_header(out, *header); !s) return s;
    if (auto s = kind->pack(*record.table, out); !s) return s;
    // This runs after pack, so a manifest key that pack never read fails the build even though its
    // bytes were already written.
    if (auto s = record.check_all_keys_used(); !s) return s;
  }
  return {};
}

base::Status write_installer(const Manifest& manifest, const KindTable& kinds, std::string_view stub_path,
                             platform::File& out, platform::FileSystem& files) {
  auto stub = files.open(stub_path, platform::Access::kRead, platform::share::kRead, platform::Disposition::kOpenExisting);
  if (!stub) return make_error(stub.code(), "cannot open the stub \"" + std::string(stub_path) + "\": " + stub.error().message);
  auto stub_size = (*stub)->size();
  if (!stub_size) return stub_size.error();
  // The stub size must be between 1 and kMaxPackageFileSize, because the trailer stores it as a
  // 32-bit value.
  if (*stub_size == 0 || *stub_size > engine::kMaxPackageFileSize) {
    return make_error(error::kInvalidData, "the stub \"" + std::string(stub_path) + "\" is empty or too large");
  }
  if (auto s = engine::copy_exact(**stub, out, *stub_size); !s) return s;
  // The presentation group is always written before the install group.
  if (auto s = write_group(out, manifest.presentation, kinds); !s) return s;
  if (auto s = write_group(out, manifest.install, kinds); !s) return s;
  if (auto s = engine::write_trailer(out, static_cast<uint32_t>(*stub_size)); !s) return s;
  // The total size is only known once the trailer is written. An oversized result returns an
  // error, and build_installer then removes the partial file.
  auto size = out.size();
  if (!size) return size.error();
  if (*size > engine::kMaxPackageFileSize) return make_error(error::kInvalidData, "the installer would reach 4 GiB");
  return out.flush();
}

}  // namespace

base::Status build_installer(const Manifest& manifest, const KindTable& kinds, std::string_view stub_path,
                             std::string_view out_path, platform::FileSystem& files) {
  // For example, "out/setup.exe" is written first as "out/setup.exe.partial".
  const std::string partial = std::string(out_path) + std::string(kPartialSuffix);
  base::Status status;
  {
    auto out = files.open(partial, platform::Access::kReadWrite, platform::share::kNone, platform::Disposition::kCreateAlways);
    if (!out) return make_error(out.code(), "cannot create \"" + partial + "\": " + out.error().message);
    status = write_installer(manifest, kinds, stub_path, **out, files);
  }
  // The rename runs only after a full write. If the rename itself fails, the partial file is
  // deleted too, and the rename's error is returned.
  if (status) status = files.rename(partial, out_path);
  if (!status) (void)files.delete_file(partial);
  return status;
}

}  // namespace varnel::pack
