// The text engine on FreeType and fontconfig. Faces are found once per family and style;
// rendered glyphs are kept per face, size and character, since captions repaint often.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <cmath>
#include <map>
#include <string>
#include <tuple>

#include "ui/glyph_text_engine.h"

namespace varnel::ui {

namespace {

// 26.6 fixed point keeps 64 sub-pixels per pixel.
constexpr long kSubPixels = 64;  // FreeType's 26.6 fixed point

// Rounds a positive value up to whole pixels: 1000 sub-pixels (15.6 pixels) give 16.
int pixels_up(long value) { return static_cast<int>((value + kSubPixels - 1) / kSubPixels); }
// Rounds to the nearest pixel: 1000 gives (1000 + 32) / 64 = 16.
int pixels_round(long value) { return static_cast<int>((value + kSubPixels / 2) / kSubPixels); }

struct Face {
  FT_Face face = nullptr;
  uint64_t id = 0;        // tells its glyphs apart from other faces' in the cache
  int size = 0;           // the pixel size the face is set to (setting it runs the hinting program)
  bool embolden = false;  // bold asked for, the file has none
  bool slant = false;     // italic asked for, the file has none
};

class FreeTypeTextEngine final : public GlyphTextEngine {
 public:
  FreeTypeTextEngine(FT_Library library, FcConfig* config) : library_(library), config_(config) {}
  ~FreeTypeTextEngine() override {
    for (auto& [key, face] : faces_) {
      if (face.face) FT_Done_Face(face.face);
    }
    // Faces are freed first because they belong to the library; the fontconfig configuration goes
    // last.
    FT_Done_FreeType(library_);
    FcConfigDestroy(config_);
  }
  FreeTypeTextEngine(const FreeTypeTextEngine&) = delete;
  FreeTypeTextEngine& operator=(const FreeTypeTextEngine&) = delete;

  bool can_load(const Font& font) { return face_for(font).face != nullptr; }

  FontMetrics metrics(const Font& font) override {
    if (!select(font)) return FontMetrics{};
    const FT_Size_Metrics& m = current_->face->size->metrics;
    // FreeType gives the descender as a negative value below the baseline, so it is negated to a
    // positive depth; both values are rounded up.
    return FontMetrics{pixels_up(m.ascender), pixels_up(-m.descender)};
  }

 private:
  bool select(const Font& font) override {
    Face& face = face_for(font);
    // A failed face or size returns false and leaves current_ on the face chosen before.
    if (!face.face || !sized(face, font)) return false;
    current_ = &face;
    return true;
  }

  const Glyph& glyph(char32_t c) override {
    // The cache key holds the face id and the pixel size, so a character drawn at two sizes is
    // kept twice; render runs only on a miss.
    return cached_glyph(current_->id, current_->size, c, [&] { return render(*current_, c); });
  }

  UnderlineMetrics underline() override {
    const FT_Face f = current_->face;
    const FT_Fixed scale_y = f->size->metrics.y_scale;
    // underline_position is negative below the baseline; scaling gives 26.6 units, and negating
    // them counts pixels downwards. The thickness is never below one pixel.
    return UnderlineMetrics{-pixels_round(FT_MulFix(f->underline_position, scale_y)),
                            std::max(1, pixels_round(FT_MulFix(f->underline_thickness, scale_y)))};
  }

  bool sized(Face& face, const Font& font) {
    const int size = std::max(1, font.size);
    // Setting a size runs the hinting program, so it is skipped when the face already has that
    // size. A face that fonts of several sizes share is set again at each switch.
    if (face.size == size) return true;
    if (FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(size)) != 0) return false;
    face.size = size;
    return true;
  }

  Face& face_for(const Font& font) {
    // Captions are measured many times in a row in one font.
    if (last_face_ && last_font_.family == font.family && last_font_.bold == font.bold &&
        last_font_.italic == font.italic) {
      return *last_face_;
    }
    const auto key = std::make_tuple(std::string(stand_in_family(font.family)), font.bold, font.italic);
    auto found = faces_.find(key);
    if (found == faces_.end()) {
      found = faces_.emplace(key, open_face(std::get<0>(key), font.bold, font.italic)).first;
      // The id is the map's size just after the insert, so ids run 1, 2, 3 in order of first use.
      // A face that failed to open stays in the map, so its lookup is not repeated.
      found->second.id = faces_.size();
    }
    last_font_ = font;
    last_face_ = &found->second;
    return found->second;
  }

  Face open_face(const std::string& family, bool bold, bool italic) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Fontconfig's own substitutions, then its defaults, fill in the pattern before it is matched.
    FcConfigSubstitute(config_, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config_, pattern, &result);
    FcPatternDestroy(pattern);
    Face out;
    if (!match) return out;
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    if (FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
      FcPatternGetInteger(match, FC_INDEX, 0, &index);
      FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
      FcPatternGetInteger(match, FC_SLANT, 0, &slant);
      // On failure the face is set back to null so it counts as missing. `file` points into
      // `match`, so the face is opened before `match` is destroyed.
      if (FT_New_Face(library_, reinterpret_cast<const char*>(file), index, &out.face) != 0) out.face = nullptr;
    }
    FcPatternDestroy(match);
    // The file's own weight and slant decide whether bold or italic must be made synthetically; an
    // oblique match counts as already slanted.
    out.embolden = bold && weight < FC_WEIGHT_DEMIBOLD;
    out.slant = italic && slant == FC_SLANT_ROMAN;
    return out;
  }

  Glyph render(const Face& face, char32_t c) {
    Glyph g;
    FT_GlyphSlot slot = face.face->glyph;
    // When the character cannot be loaded, the glyph stays empty with a zero advance.
    if (FT_Load_Char(face.face, c, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
      // Emboldening and slanting change the outline, so they come before the advance is read and
      // before rendering.
      if (face.embolden) FT_GlyphSlot_Embolden(slot);
      if (face.slant) FT_GlyphSlot_Oblique(slot);
      g.advance = pixels_round(slot->advance.x);
      // Only 8-bit grey bitmaps are copied; in any other mode the glyph keeps its advance but has
      // no coverage.
      if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 && slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
        const FT_Bitmap& bitmap = slot->bitmap;
        g.left = slot->bitmap_left;
        g.top = slot->bitmap_top;
        g.width = static_cast<int>(bitmap.width);
        g.height = static_cast<int>(bitmap.rows);
        g.coverage.resize(static_cast<size_t>(g.width) * static_cast<size_t>(g.height));
        for (int row = 0; row < g.height; ++row) {
          // The pitch may be larger than the width because of row padding, so rows are copied one
          // at a time: with width 7 and pitch 8 the padding byte is left out.
          const unsigned char* src = bitmap.buffer + static_cast<ptrdiff_t>(row) * bitmap.pitch;
          std::copy(src, src + g.width, g.coverage.begin() + static_cast<ptrdiff_t>(row) * g.width);
        }
      }
    }
    return g;
  }

  FT_Library library_;
  FcConfig* config_;
  std::map<std::tuple<std::string, bool, bool>, Face> faces_;
  Font last_font_;
  Face* last_face_ = nullptr;  // map nodes stay put
  Face* current_ = nullptr;    // the face select() chose
};

}  // namespace

base::Result<std::unique_ptr<TextEngine>> make_text_engine() {
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (!config) return base::make_error(base::error::kFileNotFound, "the font configuration could not be loaded");
  FT_Library library = nullptr;
  if (FT_Init_FreeType(&library) != 0) {
    FcConfigDestroy(config);
    return base::make_error(base::error::kNotEnoughMemory, "the font renderer could not be started");
  }
  // From here on the engine owns the library and the configuration; its destructor frees them on
  // the error return below.
  auto engine = std::make_unique<FreeTypeTextEngine>(library, config);
  // Fails when the default font cannot be opened, so a later text call will not find the fallback
  // missing.
  if (!engine->can_load(Font{})) {
    return base::make_error(base::error::kFileNotFound, "no font for " + std::string(stand_in_family(Font{}.family)));
  }
  return std::unique_ptr<TextEngine>(std::move(engine));
}

}  // namespace varnel::ui
