/*
 * Reads, checks, describes and builds the "V6" replacement-model catalogue. The read_ and write_
 * helpers are the only code that touches the three fixed-size heads, and they put the fields in
 * the same order, so a change to one side needs the same change to the other. walk_record checks a
 * payload by reading the heads and skipping the variable fields in stream order. Packing runs
 * top-down from the manifest: the header, then each category's head and text, then each model's
 * head, picture and data.
 */
#include "records/replase_model_payload.h"

#include "engine/package_source.h"
#include "records/payload_fields.h"

namespace varnel::records {

using base::make_error;
namespace error = base::error;

namespace {

// The header stores the category count in two bytes, so pack_replase_model refuses a manifest with
// 65536 or more categories instead of letting the cast cut the count.
constexpr uint32_t kMaxCategoryCount = UINT16_MAX;

// Reads the header, then each category's head and text, then each model's head, picture and data.
// The text and pictures are skipped, not read, and skip_field refuses any length above its
// ceiling. With facts null the walk only checks the payload. The first failure ends the walk and
// leaves the source part of the way through.
base::Status walk_record(engine::PackageSource& payload, std::vector<engine::RecordFact>* facts) {
  auto header = read_replace_header(payload);
  if (!header) return make_error(error::kInvalidData, "catalogue header cut short");
  // The payload's can_hold checks the count against the ten-byte category head before the loop, so
  // an impossible count fails at once and not after many reads.
  if (!payload.can_hold(header->category_count, kCategoryHeadSize)) {
    return make_error(error::kInvalidData, "category count " + std::to_string(header->category_count) + " does not fit");
  }
  if (facts != nullptr) {
    facts->push_back({"marker", std::to_string(header->marker)});
    facts->push_back({"categories", std::to_string(header->category_count)});
  }
  for (uint32_t c = 0; c < header->category_count; ++c) {
    const std::string category = "category " + std::to_string(c);
    auto head = read_category_head(payload);
    if (!head) return make_error(error::kInvalidData, category + " head cut short");
    if (auto s = skip_field(payload, head->text_length, kMaxTextSize, category + " text length"); !s) return s;
    if (!payload.can_hold(head->model_count, kModelHeadSize)) {
      return make_error(error::kInvalidData, category + " model count " + std::to_string(head->model_count) + " does not fit");
    }
    if (facts != nullptr) {
      facts->push_back({"category[" + std::to_string(c) + "]", "kind " + std::to_string(head->kind) + ", " +
                                                                  std::to_string(head->model_count) + " models"});
    }
    for (uint32_t m = 0; m < head->model_count; ++m) {
      const std::string model = category + " model " + std::to_string(m);
      auto model_head = read_model_head(payload);
      if (!model_head) return make_error(error::kInvalidData, model + " head cut short");
      // The picture comes before the data: in each model the picture starts at offset 12 and the
      // data text at 12+P, so swapping these skips would misread every later field.
      if (auto s = skip_field(payload, model_head->picture_length, kMaxPictureSize, model + " picture length"); !s) return s;
      if (auto s = skip_field(payload, model_head->data_length, kMaxTextSize, model + " data length"); !s) return s;
      if (facts != nullptr) {
        // The key joins both indices, so the second model of the first category is named
        // "model[0.1]".
        facts->push_back({"model[" + std::to_string(c) + "." + std::to_string(m) + "]", std::to_string(model_head->id)});
      }
    }
  }
  return {};
}

// Writes the model head, then exactly picture->size picture bytes, then the data text. The head's
// lengths come from the same values that drive these writes, so a walk skips exactly what was
// written.
base::Status pack_model(const engine::ManifestTable& table, base::ByteSink& out) {
  auto id = table.number("id");
  if (!id) return id.error();
  auto data = table.text("data");
  if (!data) return data.error();
  auto data_length = text_size(*data, kMaxTextSize, table.where() + ": data");
  if (!data_length) return data_length.error();
  auto picture = open_manifest_file(table, "picture", kMaxPictureSize);
  if (!picture) return picture.error();
  if (auto s = write_model_head(out, {*id, picture->size, *data_length}); !s) return s;
  if (auto s = engine::copy_exact(*picture->file, out, picture->size); !s) return s;
  return out.write_all(text_bytes(*data));
}

base::Status pack_category(const engine::ManifestTable& table, base::ByteSink& out) {
  auto kind = table.number("kind");
  if (!kind) return kind.error();
  // The kind is stored in two bytes, so a value such as 70000 is refused here instead of wrapping
  // in the cast below.
  if (*kind > UINT16_MAX) return make_error(error::kInvalidParameter, table.where() + ": kind is two bytes");
  std::string text;
  if (table.has("text")) {
    auto value = table.text("text");
    if (!value) return value.error();
    text = *value;
  }
  auto text_length = text_size(text, kMaxTextSize, table.where() + ": text");
  if (!text_length) return text_length.error();
  auto models = table.tables("models");
  if (!models) return models.error();
  // The model count comes from the manifest list, so the head announces exactly as many models as
  // the loop below packs.
  const CategoryHead head{static_cast<uint16_t>(*kind), static_cast<uint32_t>(models->size()), *text_length};
  if (auto s = write_category_head(out, head); !s) return s;
  if (auto s = out.write_all(text_bytes(text)); !s) return s;
  for (const auto& model : *models) {
    if (auto s = pack_model(*model, out); !s) return s;
  }
  return {};
}

}  // namespace

base::Result<ReplaceHeader> read_replace_header(base::ByteSource& source) {
  auto marker = base::read_u32le(source);
  if (!marker) return marker.error();
  auto count = base::read_u16le(source);
  if (!count) return count.error();
  return ReplaceHeader{*marker, *count};
}

base::Result<CategoryHead> read_category_head(base::ByteSource& source) {
  auto kind = base::read_u16le(source);
  if (!kind) return kind.error();
  auto models = base::read_u32le(source);
  if (!models) return models.error();
  auto length = base::read_u32le(source);
  if (!length) return length.error();
  return CategoryHead{*kind, *models, *length};
}

base::Result<ModelHead> read_model_head(base::ByteSource& source) {
  ModelHead head;
  // The fields are read in the order id, picture length, data length, the same order
  // write_model_head uses.
  for (uint32_t* field : {&head.id, &head.picture_length, &head.data_length}) {
    auto value = base::read_u32le(source);
    if (!value) return value.error();
    *field = *value;
  }
  return head;
}

base::Status write_replace_header(base::ByteSink& sink, const ReplaceHeader& header) {
  if (auto s = base::write_u32le(sink, header.marker); !s) return s;
  return base::write_u16le(sink, header.category_count);
}

base::Status write_category_head(base::ByteSink& sink, const CategoryHead& head) {
  if (auto s = base::write_u16le(sink, head.kind); !s) return s;
  if (auto s = base::write_u32le(sink, head.model_count); !s) return s;
  return base::write_u32le(sink, head.text_length);
}

base::Status write_model_head(base::ByteSink& sink, const ModelHead& head) {
  for (uint32_t field : {head.id, head.picture_length, head.data_length}) {
    if (auto s = base::write_u32le(sink, field); !s) return s;
  }
  return {};
}

// The total size is 6 + 10 + 12 + P + D bytes: a 100-byte picture with a 20-byte data text gives
// 148 bytes. Both limits are checked before any byte is written.
base::Result<std::vector<uint8_t>> chosen_model_payload(uint32_t id, std::span<const uint8_t> picture,
                                                        std::string_view data) {
  if (picture.size() > kMaxPictureSize) return make_error(error::kInvalidParameter, "picture exceeds the limit");
  auto data_length = text_size(data, kMaxTextSize, "data text");
  if (!data_length) return data_length.error();
  base::MemorySink out;
  if (auto s = write_replace_header(out, {kFixedMarker, 1}); !s) return s.error();
  if (auto s = write_category_head(out, {kAllCategoryKind, 1, 0}); !s) return s.error();
  if (auto s = write_model_head(out, {id, static_cast<uint32_t>(picture.size()), *data_length}); !s) return s.error();
  if (auto s = out.write_all(picture); !s) return s.error();
  if (auto s = out.write_all(text_bytes(data)); !s) return s.error();
  return out.take();
}

std::vector<uint8_t> empty_replace_payload() {
  base::MemorySink out;
  (void)write_replace_header(out, {kFixedMarker, 0});
  return out.take();
}

base::Status walk_replase_model(engine::PackageSource& payload) { return walk_record(payload, nullptr); }

base::Status describe_replase_model(engine::PackageSource& payload, std::vector<engine::RecordFact>& facts) {
  return walk_record(payload, &facts);
}

base::Status pack_replase_model(const engine::ManifestTable& table, base::ByteSink& out) {
  // Without the key the payload is marked changeable. Only 0 and 1 are accepted, and they map to
  // kFixedMarker and kChangeableMarker.
  uint32_t changeable = 1;
  if (table.has("changeable")) {
    auto value = table.number("changeable");
    if (!value) return value.error();
    if (*value > 1) return make_error(error::kInvalidParameter, table.where() + ": changeable is 0 or 1");
    changeable = *value;
  }
  auto categories = table.tables("categories");
  if (!categories) return categories.error();
  if (categories->size() > kMaxCategoryCount) {
    return make_error(error::kInvalidParameter, table.where() + ": more than " + std::to_string(kMaxCategoryCount) + " categories");
  }
  const ReplaceHeader header{changeable != 0 ? kChangeableMarker : kFixedMarker, static_cast<uint16_t>(categories->size())};
  if (auto s = write_replace_header(out, header); !s) return s;
  for (const auto& category : *categories) {
    if (auto s = pack_category(*category, out); !s) return s;
  }
  return {};
}

// Built on first use and then shared, it ties the "V6" tag to the walk, pack and describe
// functions above.
const engine::RecordKind& replase_model_record_kind() {
  static const engine::RecordKind kind{
      "V6", "", "replacement models", &walk_replase_model, &pack_replase_model, &describe_replase_model};
  return kind;
}

}  // namespace varnel::records
