#pragma once
// The 1024-byte path field that copy and delete payloads share: a path relative to the game
// folder, UTF-8, "\" separators, zero-terminated inside the field.
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace varnel::actions {

inline constexpr size_t kPathFieldSize = 1024;
// The longest path text a field holds: one byte stays for the terminating zero.
inline constexpr size_t kMaxPathLength = kPathFieldSize - 1;

// Reads one path field; a field without a terminating zero is refused (kInvalidData).
base::Result<std::string> read_path_field(base::ByteSource& source);
// The same for a field already read.
base::Result<std::string> parse_path_field(std::span<const uint8_t, kPathFieldSize> field);
// Writes `path` zero-padded to the field; a path longer than kMaxPathLength is refused
// (kFilenameTooLong) and nothing is written.
base::Status write_path_field(base::ByteSink& sink, std::string_view path);
// The same into a field in memory.
base::Status store_path_field(std::span<uint8_t, kPathFieldSize> field, std::string_view path);

}  // namespace varnel::actions
