/*
 * Reads, checks and writes the fixed zero-terminated path field, in memory or through a byte
 * stream.
 */
#include "actions/path_field.h"

#include <algorithm>
#include <array>

#include "platform/errors.h"

namespace varnel::actions {

base::Result<std::string> read_path_field(base::ByteSource& source) {
  std::array<uint8_t, kPathFieldSize> field{};
  if (auto s = base::read_exact(source, field); !s) return s.error();
  return parse_path_field(field);
}

base::Result<std::string> parse_path_field(std::span<const uint8_t, kPathFieldSize> field) {
  // A field with no zero byte at all is refused.
  if (std::find(field.begin(), field.end(), uint8_t{0}) == field.end()) {
    return base::make_error(base::error::kInvalidData, "path field without a terminating zero");
  }
  return base::load_fixed_text(field);
}

base::Status store_path_field(std::span<uint8_t, kPathFieldSize> field, std::string_view path) {
  // A 1023-byte path fits; 1024 bytes leaves no room for the zero.
  if (path.size() > kMaxPathLength) {
    return base::make_error(platform::error::kFilenameTooLong,
                            "path of " + std::to_string(path.size()) + " bytes does not fit its field");
  }
  // A path holding a zero byte is refused.
  if (!base::store_fixed_text(field, path)) {
    return base::make_error(base::error::kInvalidParameter, "the path holds a zero byte");
  }
  return {};
}

base::Status write_path_field(base::ByteSink& sink, std::string_view path) {
  // The zero-initialised field makes the padding after the path zero.
  std::array<uint8_t, kPathFieldSize> field{};
  if (auto s = store_path_field(field, path); !s) return s;
  return sink.write_all(field);
}

}  // namespace varnel::actions
