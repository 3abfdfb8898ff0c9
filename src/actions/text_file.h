#pragma once
// The game's text files as the settings-file edit and the string replacement see them: a
// list of lines, each with its own line end, in the encoding the file came in. A file
// with a byte-order mark keeps its encoding and its mark; one without is single-byte text
// in the ANSI code page. Lines that are not edited are written back with exactly the bytes
// they were read with, so an edit and its undo give back the file byte for byte.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "platform/files.h"

namespace varnel::actions {

enum class TextEncoding { kAnsi, kUtf8, kUtf16Le, kUtf16Be };

// Text files are read whole; anything larger is not a settings file.
inline constexpr uint64_t kMaxTextFileSize = 64ull * 1024 * 1024;
// The line end of lines added to a file that has none to copy.
inline constexpr std::string_view kDefaultLineEnd = "\r\n";
// Beside the target while a new version is written; renamed over it when complete.
inline constexpr std::string_view kNewFileSuffix = ".varnel-new";

class TextFile {
 public:
  // Splits at CR LF, LF or CR. A final line end does not start another line.
  static TextFile parse(std::string_view bytes);
  // The file as it would be written: the mark, then every line with its own end (the
  // last one only when the file ended with one).
  std::string bytes() const;

  TextEncoding encoding() const { return encoding_; }
  bool has_mark() const { return encoding_ != TextEncoding::kAnsi; }
  size_t size() const { return lines_.size(); }
  bool empty() const { return lines_.empty(); }
  // Line texts are UTF-8, without their line ends.
  const std::string& line(size_t index) const { return lines_[index].text; }
  std::vector<std::string> texts() const;

  // A changed line is written in the file's encoding; setting the same text keeps its bytes.
  void set_line(size_t index, std::string text);
  // A new line takes the line end of the line before it (the first line's when it goes
  // first). `index` may be size(): the line is appended.
  void insert_line(size_t index, std::string text);
  void erase_line(size_t index);

  // The index of the line equal to `text` nearest to `near` (the earlier one of two as
  // near); none when no line equals it.
  std::optional<size_t> nearest_equal(std::string_view text, size_t near) const;

  // Tells apart two versions of the lines: the digest of every line's text, each ended by
  // a line feed. Line ends and encoding play no part.
  std::string fingerprint() const;

 private:
  struct Line {
    std::string text;
    std::string end;                 // "\r\n", "\n", "\r"; the file's usual end for an unended last line
    std::optional<std::string> raw;  // the bytes read, while the text is unchanged
  };
  std::string encode(std::string_view text) const;
  std::string line_end_near(size_t index) const;

  TextEncoding encoding_ = TextEncoding::kAnsi;
  std::vector<Line> lines_;
  bool ends_with_line_end_ = true;
};

// The ANSI code page's conversions (base::ansi_to_utf8, base::utf8_to_ansi) with plain
// ASCII, the same bytes in every code page and in UTF-8 and what most settings files are,
// passed through as it is.
std::string ansi_to_text(std::string_view bytes);
std::string text_to_ansi(std::string_view text);

// Reads a text file whole. Fails with the file system's code, or kInvalidData for a file
// past kMaxTextFileSize.
base::Result<TextFile> load_text_file(platform::FileSystem& files, std::string_view path);

// The lines of a file that has at least one line; none for a file that is missing or has
// no line (nothing to edit). A file that is there but cannot be read is a failure, not a
// file with nothing in it: its edits would be passed over unseen.
base::Result<std::optional<TextFile>> LoadFile(platform::FileSystem& files, std::string_view path);

// Whether a failure to open `path` means that nothing is there.
bool is_missing(const base::Error& error);

// Writes the file beside the target (target + kNewFileSuffix), then renames it over the
// target, so that an interruption leaves the old text or the new one, never a mix. Every
// write is checked; on failure the partial new file is removed and the target is as it was.
base::Status save_text_file(platform::FileSystem& files, std::string_view path, const TextFile& file);
// The same for the bytes of a text file (TextFile::bytes()).
base::Status save_text_bytes(platform::FileSystem& files, std::string_view path, std::string_view bytes);

}  // namespace varnel::actions
