// Feeds arbitrary bytes to the reader of the game's text files. Checks, beyond memory
// safety, that a file read and written unedited gives back the same bytes, that setting a
// line to its own text keeps its bytes, and that a line inserted and removed again leaves
// the file as it was, with the inserted line read back in between; that the ANSI
// conversions' pass-through of plain ASCII gives what the code page's tables give; and that
// the fingerprint of the lines tells the edited file from the original.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "actions/text_file.h"
#include "base/text.h"

namespace {

using varnel::actions::TextFile;

constexpr std::string_view kInserted = "fuzz";

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  varnel::base::set_ansi_code_page((data[0] & 1) ? varnel::base::CodePage::kWindows1252
                                                 : varnel::base::CodePage::kWindows1251);
  const std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);
  Require(varnel::actions::ansi_to_text(input) == varnel::base::ansi_to_utf8(input));
  Require(varnel::actions::text_to_ansi(input) == varnel::base::utf8_to_ansi(input));

  TextFile file = TextFile::parse(input);
  Require(file.bytes() == input);
  const std::string fingerprint = file.fingerprint();

  for (size_t i = 0; i < file.size(); ++i) file.set_line(i, std::string(file.line(i)));
  Require(file.bytes() == input);
  if (!file.empty()) Require(file.nearest_equal(file.line(file.size() - 1), 0).has_value());

  const size_t at = file.empty() ? 0 : data[0] % (file.size() + 1);
  file.insert_line(at, std::string(kInserted));
  const std::string edited = file.bytes();
  const TextFile reread = TextFile::parse(edited);
  Require(reread.bytes() == edited);
  Require(reread.encoding() == file.encoding());
  Require(file.fingerprint() != fingerprint);
  file.erase_line(at);
  Require(file.bytes() == input);
  Require(file.fingerprint() == fingerprint);
  return 0;
}
