/*
 * Serializes screenshot, X-tag and replacement-model catalogue payloads through the records' own
 * writers and builds the INI-style data text of a model. Each encoder writes a 32-bit count or a
 * catalogue header first, then the head and bytes of each item, in the order the readers take
 * them. load_presentation wraps records in a package file and has a manager load it. written_back
 * reads an action's output back through the size-then-data calls.
 */
#include "records/presentation_payloads.h"

#include <gtest/gtest.h>

namespace varnel::records::testing {

// The characters are copied byte for byte, with no terminator.
std::vector<uint8_t> bytes_of(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

std::vector<uint8_t> scrins(const std::vector<Screenshot>& pictures) {
  base::MemorySink out;
  // The count is a little-endian 32-bit value, and each picture head carries its format and byte
  // length.
  EXPECT_TRUE(base::write_u32le(out, static_cast<uint32_t>(pictures.size())));
  for (const Screenshot& picture : pictures) {
    EXPECT_TRUE(write_scrin_head(out, {picture.format, static_cast<uint32_t>(picture.bytes.size())}));
    EXPECT_TRUE(out.write_all(bytes_of(picture.bytes)));
  }
  return out.take();
}

std::vector<uint8_t> xtags(const std::vector<XTagEntry>& entries) {
  base::MemorySink out;
  EXPECT_TRUE(base::write_u32le(out, static_cast<uint32_t>(entries.size())));
  for (const XTagEntry& entry : entries) EXPECT_TRUE(write_xtag_entry(out, entry));
  return out.take();
}

std::vector<uint8_t> catalogue(uint32_t marker, const std::vector<Category>& categories) {
  base::MemorySink out;
  // The header holds the marker and the category count narrowed to 16 bits, so a count above 65535
  // would wrap.
  EXPECT_TRUE(write_replace_header(out, {marker, static_cast<uint16_t>(categories.size())}));
  for (const Category& category : categories) {
    // Within a category the order is: the head (kind, model count, text length), the text, then
    // for each model its head (id, picture length, data length), its picture and its data.
    EXPECT_TRUE(write_category_head(
        out, {category.kind, static_cast<uint32_t>(category.models.size()), static_cast<uint32_t>(category.text.size())}));
    EXPECT_TRUE(out.write_all(bytes_of(category.text)));
    for (const Model& model : category.models) {
      EXPECT_TRUE(write_model_head(out, {model.id, static_cast<uint32_t>(model.picture.size()),
                                         static_cast<uint32_t>(model.data.size())}));
      EXPECT_TRUE(out.write_all(bytes_of(model.picture)));
      EXPECT_TRUE(out.write_all(bytes_of(model.data)));
    }
  }
  return out.take();
}

std::string model_data(uint32_t id, const std::string& english, const std::vector<std::string>& files,
                       const std::string& russian) {
  // For id 411, "Infernus" and files {"a.dff"} the result is
  // "[411]\r\nen=Infernus\r\n[N3]\r\n0=a.dff\r\n". The ru line appears only when `russian` is not
  // empty.
  std::string text = "[" + std::to_string(id) + "]\r\nen=" + english + "\r\n";
  if (!russian.empty()) text += "ru=" + russian + "\r\n";
  text += "[N3]\r\n";
  for (size_t i = 0; i < files.size(); ++i) text += std::to_string(i) + "=" + files[i] + "\r\n";
  return text;
}

void load_presentation(engine::TRVActionManager& manager, const platform::testing::TempFolder& folder,
                       const std::vector<Record>& records, const std::string& name) {
  // Each load gets a file of its own: the manager keeps the last one open.
  static int loads = 0;
  // The install group is left empty.
  const std::vector<uint8_t> package = build_package(records, {});
  // The counter is shared by every call in the process, so the names go "1 Mod.exe", "2 Mod.exe",
  // and so on, even across tests.
  const std::string file = folder.join(std::to_string(++loads) + " " + name);
  // ASSERT_TRUE returns from this void function on failure, so LoadData is not reached.
  ASSERT_TRUE(platform::testing::write_file(platform::native_file_system(), file, std::string(package.begin(), package.end())));
  manager.wFileName(file);
  manager.LoadData();
}

std::vector<uint8_t> written_back(engine::TRVAction& action) {
  // The buffer is sized from GetDataSize before GetData fills it.
  std::vector<uint8_t> buffer(action.GetDataSize());
  action.GetData(buffer);
  return buffer;
}

}  // namespace varnel::records::testing
