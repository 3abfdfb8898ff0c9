/*
 * Backs the `varnel-pack img` commands. list_img has the archive listing code read whatever
 * archive is at the path and formats its entries as text. parse_img_source splits one NAME=SOURCE
 * argument. create_img opens a file that must not yet exist and has fill_img write an empty IMG
 * version 2 archive into it, then append each source's bytes under its name in the given order; on
 * any failure it closes and deletes the half-written file.
 */
#include "tools/pack/img_command.h"

#include "actions/archive_payload.h"
#include "actions/archives/img_v2.h"
#include "actions/archives/listing.h"

namespace varnel::pack {

using base::make_error;
namespace error = base::error;

base::Result<std::string> list_img(platform::FileSystem& files, std::string_view path) {
  auto listing = archives::list_archive(files, path, std::nullopt);
  if (!listing) return listing.error();
  return archives::format_listing(*listing);
}

base::Result<ImgSource> parse_img_source(std::string_view argument) {
  const size_t equals = argument.find('=');
  // Splits at the first "=", so "a=b=c" gives name "a" and source "b=c"; "x", "=x" and "x=" are
  // refused.
  if (equals == std::string_view::npos || equals == 0 || equals + 1 == argument.size()) {
    return make_error(error::kInvalidParameter, "\"" + std::string(argument) + "\" is not NAME=SOURCE");
  }
  return ImgSource{std::string(argument.substr(0, equals)), std::string(argument.substr(equals + 1))};
}

namespace {

// Writes an empty archive first and reopens it for appending. Each name is checked before its
// source is opened, and open or add errors are prefixed with the source path or entry name.
base::Status fill_img(platform::FileSystem& files, platform::File& file, const std::vector<ImgSource>& sources) {
  if (auto s = archives::ImgV2Archive::create(file); !s) return s;
  auto archive = archives::ImgV2Archive::open(file);
  if (!archive) return archive.error();
  for (const ImgSource& source : sources) {
    if (auto s = actions::check_entry_name(source.name); !s) return s;
    // The limit is the archive's fixed name width, kNameWidth bytes; a longer name could not be
    // stored.
    if (source.name.size() > archives::img_entry::kNameWidth) {
      return make_error(error::kInvalidParameter, "entry name \"" + source.name + "\" is longer than 24 bytes");
    }
    auto data = files.open(source.source, platform::Access::kRead, platform::share::kRead,
                           platform::Disposition::kOpenExisting);
    if (!data) return make_error(data.code(), source.source + ": " + data.error().message);
    auto size = (*data)->size();
    if (!size) return size.error();
    if (auto s = archive->add(source.name, **data, *size); !s) return make_error(s.code(), source.name + ": " + s.error().message);
  }
  // Flushes so that success is only reported once the archive's bytes have been handed to the
  // file.
  return file.flush();
}

}  // namespace

base::Status create_img(platform::FileSystem& files, std::string_view path, const std::vector<ImgSource>& sources) {
  auto file = files.open(path, platform::Access::kReadWrite, platform::share::kNone, platform::Disposition::kCreateNew);
  if (!file) return make_error(file.code(), std::string(path) + ": " + file.error().message);
  base::Status status = fill_img(files, **file, sources);
  // Closes the handle, opened with no sharing, before any delete. The delete's own failure is
  // ignored, and the fill's error is the one returned.
  file->reset();
  if (!status) (void)files.delete_file(path);
  return status;
}

}  // namespace varnel::pack
