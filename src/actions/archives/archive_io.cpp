/*
 * Provides the building blocks the archive formats use to move bytes around inside an archive
 * file: positioned reads and writes, copies, padded writes, and zero-filled reads past the file's
 * end. Each bulk move passes through one Piece buffer of at most 128 KiB per call. The
 * claimed-range checks let an undo test whether rewriting an entry would disturb bytes other
 * entries own. It then writes them with write_entry_data, reusing the bytes
 * read_same_where_claimed already held.
 */
#include "actions/archives/archive_io.h"

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace varnel::archives {

namespace {

// Large enough to move entry data quickly, small enough to keep on the heap once per call.
constexpr size_t kCopyPiece = 128 * 1024;

// A buffer for moving up to `bytes` bytes, left uncleared: each byte is filled before use.
struct Piece {
  explicit Piece(uint64_t bytes)
      : size(static_cast<size_t>(std::min<uint64_t>(bytes, kCopyPiece))), data(std::make_unique_for_overwrite<uint8_t[]>(size)) {}
  std::span<uint8_t> first(uint64_t bytes) { return {data.get(), static_cast<size_t>(std::min<uint64_t>(bytes, size))}; }
  size_t size;
  std::unique_ptr<uint8_t[]> data;
};

// Moves exactly `length` bytes from one stream's position to the other's.
Status stream(base::ByteSource& from, base::ByteSink& to, uint64_t length) {
  Piece piece(length);
  for (uint64_t done = 0; done < length;) {
    // Each turn moves a full piece, or the shorter rest; read_exact fails the whole stream when
    // the source runs out first.
    std::span<uint8_t> part = piece.first(length - done);
    if (Status status = base::read_exact(from, part); !status) return status;
    if (Status status = to.write_all(part); !status) return status;
    done += part.size();
  }
  return {};
}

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
  // Fails rather than returning fewer bytes when the file ends inside the range.
  return base::read_exact(file, out);
}

Status write_at(platform::File& file, uint64_t offset, std::span<const uint8_t> data) {
  if (Status status = seek_to(file, offset); !status) return status;
  return file.write_all(data);
}

Result<std::vector<uint8_t>> read_before_end(platform::File& file, uint64_t at, uint64_t size, uint64_t length) {
  // The size is clipped to the file's end: at 90 with size 20 and length 100 reads 10 bytes, and
  // an `at` at or past the end reads none.
  std::vector<uint8_t> bytes(at < length ? static_cast<size_t>(std::min(size, length - at)) : 0);
  if (Status status = read_at(file, at, bytes); !status) return status.error();
  return bytes;
}

std::vector<size_t> entries_in_way(const std::vector<std::optional<uint64_t>>& begins, uint64_t trigger_end,
                                   uint64_t needed_end) {
  std::vector<size_t> order;
  for (size_t i = 0; i < begins.size(); ++i) {
    if (begins[i]) order.push_back(i);
  }
  // Sorting by start is stable, so entries with the same start keep their index order.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return *begins[a] < *begins[b]; });
  std::vector<size_t> in_way;
  for (size_t i : order) {
    // The loop stops at the first entry that does not qualify; since the list is sorted, the rest
    // lie further out. For example, begins {500, none, 200, 900}, trigger_end 300 and needed_end
    // 600 give {2, 0}.
    if (*begins[i] >= (in_way.empty() ? std::max(trigger_end, needed_end) : needed_end)) break;
    in_way.push_back(i);
  }
  return in_way;
}

Status cut_at(platform::File& file, uint64_t end) {
  if (auto moved = file.seek(static_cast<int64_t>(end), platform::SeekFrom::kBegin); !moved) return moved.error();
  return file.truncate_here();
}

Status write_unused(platform::File& file, uint64_t at, std::span<const uint8_t> bytes, uint64_t length,
                    const std::function<bool(uint64_t begin, uint64_t end)>& unused) {
  // Nothing past the file's end is written, and the result is still success.
  if (at >= length) return {};
  bytes = bytes.first(static_cast<size_t>(std::min<uint64_t>(bytes.size(), length - at)));
  // The check covers only the clipped range; a range still in use is skipped, again with success.
  if (bytes.empty() || !unused(at, at + bytes.size())) return {};
  return write_at(file, at, bytes);
}

Status copy_within(platform::File& file, uint64_t from, uint64_t to, uint64_t length) {
  Piece piece(length);
  // Copies piece by piece from the front.
  for (uint64_t done = 0; done < length;) {
    std::span<uint8_t> part = piece.first(length - done);
    if (Status status = read_at(file, from + done, part); !status) return status;
    if (Status status = write_at(file, to + done, part); !status) return status;
    done += part.size();
  }
  return {};
}

Status copy_out(platform::File& file, uint64_t offset, uint64_t length, uint64_t file_length, base::ByteSink& out) {
  // The number of bytes the file really holds in the range: offset 90 with length 20 and file
  // length 100 holds 10, then 10 zeros follow.
  const uint64_t held = std::min(length, file_length - std::min(file_length, offset));
  if (held > 0) {
    if (Status status = seek_to(file, offset); !status) return status;
    if (Status status = stream(file, out, held); !status) return status;
  }
  // Zeros are written from one buffer of at most 128 KiB, reused for each part.
  const std::vector<uint8_t> zeros(static_cast<size_t>(std::min<uint64_t>(length - held, kCopyPiece)), 0);
  for (uint64_t left = length - held; left > 0;) {
    const size_t part = static_cast<size_t>(std::min<uint64_t>(left, zeros.size()));
    if (Status status = out.write_all(std::span(zeros).first(part)); !status) return status;
    left -= part;
  }
  return {};
}

Result<bool> same_where_claimed(platform::File& file, uint64_t length, uint64_t at, std::span<const uint8_t> data,
                                std::span<const std::pair<uint64_t, uint64_t>> claimed) {
  for (const auto& [begin, end] : claimed) {
    // Only the overlap of each claimed range with [at, at + size) is compared; a range with no
    // overlap passes.
    const uint64_t low = std::max(begin, at);
    const uint64_t high = std::min(end, at + data.size());
    if (low >= high) continue;
    Result<std::vector<uint8_t>> held = read_before_end(file, low, high - low, length);
    if (!held) return held.error();
    // File bytes past its end count as zeros, as copy_out streams them.
    held->resize(static_cast<size_t>(high - low), 0);
    // Stops at the first claimed range that would change.
    if (!std::equal(held->begin(), held->end(), data.begin() + static_cast<std::ptrdiff_t>(low - at))) return false;
  }
  return true;
}

Result<bool> read_same_where_claimed(platform::File& file, uint64_t length, uint64_t at, base::ByteSource& source,
                                     uint64_t size, uint64_t padded_size,
                                     std::span<const std::pair<uint64_t, uint64_t>> claimed,
                                     std::vector<uint8_t>& held) {
  held.resize(static_cast<size_t>(size));
  if (Status status = base::read_exact(source, held); !status) return status.error();
  // The zero padding is compared too, since it is what write_entry_data will write.
  held.resize(static_cast<size_t>(std::max(size, padded_size)), 0);
  return same_where_claimed(file, length, at, held, claimed);
}

Status write_entry_data(platform::File& file, uint64_t offset, base::ByteSource& source, uint64_t size,
                        std::span<const uint8_t> held, uint64_t padded_size) {
  // An empty `held` means nothing was read ahead, so `size` bytes are streamed from `source`.
  if (held.empty()) return write_padded(file, offset, source, size, padded_size);
  base::MemorySource from(held);
  // `held` is already padded to its full length, so write_padded adds no more zeros.
  return write_padded(file, offset, from, held.size(), padded_size);
}

Status write_padded(platform::File& file, uint64_t offset, base::ByteSource& source, uint64_t size,
                    uint64_t padded_size) {
  if (Status status = seek_to(file, offset); !status) return status;
  // When padded_size is smaller than size, all `size` bytes are still written, unpadded.
  const uint64_t total = std::max(size, padded_size);
  Piece piece(total);
  for (uint64_t done = 0; done < total;) {
    std::span<uint8_t> part = piece.first(total - done);
    // For example, 200 KiB of data padded to 256 KiB gives a first piece of 128 KiB of data, then
    // 72 KiB of data plus 56 KiB of zeros.
    const size_t data = static_cast<size_t>(std::min<uint64_t>(part.size(), size - std::min(size, done)));
    if (Status status = base::read_exact(source, part.first(data)); !status) return status;
    std::fill(part.begin() + static_cast<std::ptrdiff_t>(data), part.end(), uint8_t{0});
    if (Status status = file.write_all(part); !status) return status;
    done += part.size();
  }
  return {};
}

std::string_view extension_of(std::string_view name) {
  size_t dot = name.rfind('.');
  // The dot is kept: "a.b.dff" gives ".dff".
  return dot == std::string_view::npos ? std::string_view{} : name.substr(dot);
}

std::string lower_ascii(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    // Only A to Z change; every other byte, including non-ASCII, is left as it is.
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace varnel::archives
