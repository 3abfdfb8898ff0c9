#pragma once
// The "V6" payload (replacement-model catalogue), the one definition of its bytes. All
// integers little-endian; texts UTF-8 without terminator, taken at their counted length.
//
//   offset  width  field
//   0       4      marker: kChangeableMarker shows the "Change" button
//   4       2      category count
//   6       ...    categories, each:
//                    0   2  kind (kAllCategoryKind: the "All" page)
//                    2   4  model count
//                    6   4  category text length, then the text (INI: section = kind,
//                           one key per language with the tab caption)
//                    10  ...  models, each:
//                           0   4  model id
//                           4   4  picture length P
//                           8   4  data text length D
//                           12  P  picture: a PNG file
//                           12+P D data text (INI: section = id with one name per
//                                  language; sections named by install records, such
//                                  as "N3", with the model's game file names)
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "base/skin_selector.h"
#include "base/result.h"
#include "engine/record_kind.h"

namespace varnel::records {

inline constexpr size_t kReplaceHeaderSize = 6;
inline constexpr size_t kCategoryHeadSize = 10;
inline constexpr size_t kModelHeadSize = 12;

inline constexpr uint32_t kChangeableMarker = 216584;
// What a payload the installer writes itself carries as its marker.
inline constexpr uint32_t kFixedMarker = 0;
inline constexpr uint16_t kAllCategoryKind = 1;
// The Skin Selector entry: installing for it needs the Skin Selector mod's archive.
using base::kSkinSelectorModelId;

struct ReplaceHeader {
  uint32_t marker = 0;
  uint16_t category_count = 0;
};

struct CategoryHead {
  uint16_t kind = 0;
  uint32_t model_count = 0;
  uint32_t text_length = 0;
};

struct ModelHead {
  uint32_t id = 0;
  uint32_t picture_length = 0;
  uint32_t data_length = 0;
};

base::Result<ReplaceHeader> read_replace_header(base::ByteSource& source);
base::Result<CategoryHead> read_category_head(base::ByteSource& source);
base::Result<ModelHead> read_model_head(base::ByteSource& source);
base::Status write_replace_header(base::ByteSink& sink, const ReplaceHeader& header);
base::Status write_category_head(base::ByteSink& sink, const CategoryHead& head);
base::Status write_model_head(base::ByteSink& sink, const ModelHead& head);

// The payload a selection writes back: marker kFixedMarker, one "All" category without
// text holding the one chosen model. Refused when the picture or the data text is beyond
// its ceiling.
base::Result<std::vector<uint8_t>> chosen_model_payload(uint32_t id, std::span<const uint8_t> picture,
                                                        std::string_view data);
// A payload that announces no category.
std::vector<uint8_t> empty_replace_payload();

base::Status walk_replase_model(engine::PackageSource& payload);
// Walks like walk_replase_model and names "marker", "categories", and each "category[i]"
// ("kind 2, 3 models") and "model[i.j]" (the id).
base::Status describe_replase_model(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts);
// Manifest: changeable (optional, 1), categories = [{ kind, text, models = [{ id,
// picture, data }] }].
base::Status pack_replase_model(const engine::ManifestTable& table, base::ByteSink& out);
const engine::RecordKind& replase_model_record_kind();

}  // namespace varnel::records
