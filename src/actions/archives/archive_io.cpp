#include "actions/archives/archive_io.h"

#include <algorithm>
#include <array>
#include <vector>

namespace varnel::archives {

namespace {

// Large enough to move entry data quickly, small enough to keep on the heap once per call.
constexpr size_t kCopyPiece = 64 * 1024;

Status seek_to(platform::File& file, uint64_t offset) {
  Result<uint64_t> at = file.seek(static_cast<int64_t>(offset), platform::SeekFrom::kBegin);
  if (!at) return at.error();
  return {};
}

}  // namespace

base::Error broken_archive(std::string what) {
  return base::make_error(base::error::kInvalidData, "broken archive: " + std::move(what));
}

base::Error stale_archive() {
  return base::make_error(base::error::kInvalidHandle, "the archive could not be read back after a failed write");
}

base::Error no_such_entry(size_t index) {
  return base::make_error(base::error::kInvalidParameter, "the archive has no entry " + std::to_string(index));
}

base::Error archive_full() { return base::make_error(base::error::kDiskFull, "the archive cannot grow any further"); }

Result<uint64_t> file_length(platform::File& file) { return file.size(); }

Status read_at(platform::File& file, uint64_t offset, std::span<uint8_t> out) {
  if (Status status = seek_to(file, offset); !status) return status;
  return base::read_exact(file, out);
}

Status write_at(platform::File& file, uint64_t offset, std::span<const uint8_t> data) {
  if (Status status = seek_to(file, offset); !status) return status;
  return file.write_all(data);
}

Status copy_within(platform::File& file, uint64_t from, uint64_t to, uint64_t length) {
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(length, kCopyPiece)));
  for (uint64_t done = 0; done < length;) {
    std::span<uint8_t> part(piece.data(), static_cast<size_t>(std::min<uint64_t>(length - done, piece.size())));
    if (Status status = read_at(file, from + done, part); !status) return status;
    if (Status status = write_at(file, to + done, part); !status) return status;
    done += part.size();
  }
  return {};
}

Status copy_out(platform::File& file, uint64_t offset, uint64_t length, base::ByteSink& out) {
  if (Status status = seek_to(file, offset); !status) return status;
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(length, kCopyPiece)));
  for (uint64_t done = 0; done < length;) {
    std::span<uint8_t> part(piece.data(), static_cast<size_t>(std::min<uint64_t>(length - done, piece.size())));
    if (Status status = base::read_exact(file, part); !status) return status;
    if (Status status = out.write_all(part); !status) return status;
    done += part.size();
  }
  return {};
}

Status write_padded(platform::File& file, uint64_t offset, base::ByteSource& source, uint64_t size,
                    uint64_t padded_size) {
  if (Status status = seek_to(file, offset); !status) return status;
  std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(std::max(size, padded_size), kCopyPiece)));
  for (uint64_t done = 0; done < padded_size;) {
    std::span<uint8_t> part(piece.data(),
                            static_cast<size_t>(std::min<uint64_t>(padded_size - done, piece.size())));
    uint64_t from_source = done < size ? std::min<uint64_t>(size - done, part.size()) : 0;
    if (from_source > 0) {
      if (Status status = base::read_exact(source, part.first(from_source)); !status) return status;
    }
    std::fill(part.begin() + static_cast<std::ptrdiff_t>(from_source), part.end(), uint8_t{0});
    if (Status status = file.write_all(part); !status) return status;
    done += part.size();
  }
  return {};
}

std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace varnel::archives
