#pragma once
// Positioned reads, writes and copies inside an archive file, shared by every archive format.
// All of them fail with an error value; none reads past what the file holds.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/result.h"
#include "platform/files.h"

namespace varnel::archives {

using base::Result;
using base::Status;

// A broken archive: code 13 (invalid data) with a message that says what is wrong.
base::Error broken_archive(std::string what);

// An archive object whose file could not be read back after a failed write (code 6).
base::Error stale_archive();
base::Error no_such_entry(size_t index);
// An offset past what the format's fields can hold (code 112).
base::Error archive_full();

// Streams entry `index` of any archive into memory.
template <class Archive>
Result<std::vector<uint8_t>> read_into_memory(Archive& archive, size_t index) {
  base::MemorySink sink;
  if (Status status = archive.read(index, sink); !status) return status.error();
  return sink.take();
}

Result<uint64_t> file_length(platform::File& file);
Status read_at(platform::File& file, uint64_t offset, std::span<uint8_t> out);
Status write_at(platform::File& file, uint64_t offset, std::span<const uint8_t> data);
// The bytes at [at, at + size) that lie before `length`, the file's end.
Result<std::vector<uint8_t>> read_before_end(platform::File& file, uint64_t at, uint64_t size, uint64_t length);
// Cuts the file at `end`.
Status cut_at(platform::File& file, uint64_t end);
// Writes the part of `bytes` that lies before `length`, the file's end, at `at`, when
// `unused` says nothing uses those bytes; the rest is not written.
Status write_unused(platform::File& file, uint64_t at, std::span<const uint8_t> bytes, uint64_t length,
                    const std::function<bool(uint64_t begin, uint64_t end)>& unused);
// Whether `data` written at `at` leaves the ranges others claim, [begin, end) each, as the
// file holds them (zeros past its end, `length`): an undo may put an entry back over the
// data it shared with another one, as the archive had it.
Result<bool> same_where_claimed(platform::File& file, uint64_t length, uint64_t at, std::span<const uint8_t> data,
                                std::span<const std::pair<uint64_t, uint64_t>> claimed);

// What an undo needs to put an entry back over data it shared: reads `size` bytes of
// `source` into `held`, zero-padded to `padded_size`, and tells whether, written at `at`,
// they leave the `claimed` ranges as the file holds them.
Result<bool> read_same_where_claimed(platform::File& file, uint64_t length, uint64_t at, base::ByteSource& source,
                                     uint64_t size, uint64_t padded_size,
                                     std::span<const std::pair<uint64_t, uint64_t>> claimed,
                                     std::vector<uint8_t>& held);
// Writes an entry's data at `offset`, padded to `padded_size`: `held` when the data was
// read already, else `size` bytes from `source`.
Status write_entry_data(platform::File& file, uint64_t offset, base::ByteSource& source, uint64_t size,
                        std::span<const uint8_t> held, uint64_t padded_size);

// Copies `length` bytes from `from` to `to`; the regions must not overlap.
Status copy_within(platform::File& file, uint64_t from, uint64_t to, uint64_t length);
// Streams `length` bytes at `offset` into `out`: those that lie before `file_length`, then
// zeros for the part an entry claims past the end of the file.
Status copy_out(platform::File& file, uint64_t offset, uint64_t length, uint64_t file_length, base::ByteSink& out);
// Writes `size` bytes taken from `source` at `offset`, then zero bytes up to `padded_size`.
// The data passes through a buffer of 128 KiB with the zeros in its last piece: an entry of
// up to 128 KiB is one read and one write. (The kernel's copy between files is slower here,
// since entry data in a package or archive rarely starts on a page boundary.)
Status write_padded(platform::File& file, uint64_t offset, base::ByteSource& source, uint64_t size,
                    uint64_t padded_size);

// The entries whose data a growing table would run into, in the order they move to the
// end: by `begins` (where each entry's data starts; none for entries that never move), the
// first one when it starts before `trigger_end`, and every one that starts before
// `needed_end`, the end of the grown table.
std::vector<size_t> entries_in_way(const std::vector<std::optional<uint64_t>>& begins, uint64_t trigger_end,
                                   uint64_t needed_end);

// The name's extension from its last "." on ("" when it has none), and ASCII lower case:
// resource types go by the extension in lower case.
std::string_view extension_of(std::string_view name);
std::string lower_ascii(std::string_view text);

// Whole units of `unit` bytes that hold `bytes` bytes.
constexpr uint64_t round_up_units(uint64_t bytes, uint64_t unit) { return (bytes + unit - 1) / unit; }

}  // namespace varnel::archives
