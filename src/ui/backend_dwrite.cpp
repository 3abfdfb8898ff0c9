// The text engine on DirectWrite, the system's own text stack on Windows. A family the
// system lacks gives way to its stand-in (the fonts that Linux draws it with, which Wine
// and some systems carry), then to the default family and its stand-in. Glyphs are drawn
// one at a time into coverage masks.
#include <dwrite.h>
#include <wrl/client.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/text.h"
#include "ui/glyph_text_engine.h"

namespace varnel::ui {

namespace {

using Microsoft::WRL::ComPtr;

// The coverage of one pixel comes as three bytes, one per colour stripe of the screen;
// their mean is the pixel's.
constexpr int kStripesPerPixel = 3;

struct Face {
  ComPtr<IDWriteFontFace> face;  // null when not even a stand-in exists
  DWRITE_FONT_METRICS metrics{};
  uint64_t id = 0;  // tells its glyphs apart from other faces' in the cache
};

// Design units scaled to a pixel size.
double scaled(const Face& face, int size, double design) { return design * size / face.metrics.designUnitsPerEm; }

class DWriteTextEngine final : public GlyphTextEngine {
 public:
  DWriteTextEngine(ComPtr<IDWriteFactory> factory, ComPtr<IDWriteFontCollection> fonts)
      : factory_(std::move(factory)), fonts_(std::move(fonts)) {}

  bool can_load(const Font& font) { return face_for(font).face != nullptr; }

  FontMetrics metrics(const Font& font) override {
    if (!select(font)) return FontMetrics{};
    return FontMetrics{static_cast<int>(std::ceil(scaled(*current_, size_, current_->metrics.ascent))),
                       static_cast<int>(std::ceil(scaled(*current_, size_, current_->metrics.descent)))};
  }

 private:
  bool select(const Font& font) override {
    const Face& face = face_for(font);
    if (!face.face) return false;
    current_ = &face;
    size_ = std::max(1, font.size);
    return true;
  }

  const Glyph& glyph(char32_t c) override {
    return cached_glyph(current_->id, size_, c, [&] { return render(*current_, size_, c); });
  }

  // The font's own line, below the baseline.
  UnderlineMetrics underline() override {
    const DWRITE_FONT_METRICS& m = current_->metrics;
    const double thickness = scaled(*current_, size_, m.underlineThickness);
    return UnderlineMetrics{static_cast<int>(std::lround(-scaled(*current_, size_, m.underlinePosition))),
                            std::max(1, static_cast<int>(std::lround(thickness)))};
  }

  const Face& face_for(const Font& font) {
    // Captions are measured many times in a row in one font.
    if (last_face_ && last_font_.family == font.family && last_font_.bold == font.bold &&
        last_font_.italic == font.italic) {
      return *last_face_;
    }
    const auto key = std::make_tuple(font.family, font.bold, font.italic);
    auto found = faces_.find(key);
    if (found == faces_.end()) {
      found = faces_.emplace(key, open_face(font)).first;
      found->second.id = faces_.size();
    }
    last_font_ = font;
    last_face_ = &found->second;
    return found->second;
  }

  Face open_face(const Font& font) {
    const std::string fallback = Font{}.family;
    for (std::string_view family :
         {std::string_view(font.family), stand_in_family(font.family), std::string_view(fallback),
          stand_in_family(fallback)}) {
      const std::u16string name = base::utf8_to_utf16(family);
      UINT32 index = 0;
      BOOL exists = FALSE;
      if (FAILED(fonts_->FindFamilyName(reinterpret_cast<const wchar_t*>(name.c_str()), &index, &exists)) ||
          !exists) {
        continue;
      }
      ComPtr<IDWriteFontFamily> found;
      ComPtr<IDWriteFont> matching;
      Face out;
      // A family without a bold or italic face gets one simulated by the system.
      if (SUCCEEDED(fonts_->GetFontFamily(index, &found)) &&
          SUCCEEDED(found->GetFirstMatchingFont(font.bold ? DWRITE_FONT_WEIGHT_BOLD : DWRITE_FONT_WEIGHT_NORMAL,
                                                DWRITE_FONT_STRETCH_NORMAL,
                                                font.italic ? DWRITE_FONT_STYLE_ITALIC : DWRITE_FONT_STYLE_NORMAL,
                                                &matching)) &&
          SUCCEEDED(matching->CreateFontFace(&out.face))) {
        out.face->GetMetrics(&out.metrics);
        if (out.metrics.designUnitsPerEm > 0) return out;
      }
    }
    return Face{};
  }

  Glyph render(const Face& face, int size, char32_t c) {
    Glyph g;
    const UINT32 code = c;
    UINT16 index = 0;
    // The advance in whole pixels as the system's plain text drawing (GDI) lays glyphs out,
    // hinted at this size, as the layouts were made for.
    DWRITE_GLYPH_METRICS advance_metrics{};
    if (FAILED(face.face->GetGlyphIndices(&code, 1, &index)) ||
        FAILED(face.face->GetGdiCompatibleGlyphMetrics(static_cast<FLOAT>(size), 1.0f, nullptr, FALSE, &index, 1,
                                                       &advance_metrics, FALSE))) {
      return g;
    }
    g.advance = static_cast<int>(std::lround(scaled(face, size, advance_metrics.advanceWidth)));
    const FLOAT advance = 0;
    const DWRITE_GLYPH_OFFSET offset{};
    DWRITE_GLYPH_RUN run{};
    run.fontFace = face.face.Get();
    run.fontEmSize = static_cast<FLOAT>(size);
    run.glyphCount = 1;
    run.glyphIndices = &index;
    run.glyphAdvances = &advance;
    run.glyphOffsets = &offset;
    ComPtr<IDWriteGlyphRunAnalysis> analysis;
    RECT bounds{};
    if (FAILED(factory_->CreateGlyphRunAnalysis(&run, 1.0f, nullptr, DWRITE_RENDERING_MODE_NATURAL,
                                                DWRITE_MEASURING_MODE_NATURAL, 0.0f, 0.0f, &analysis)) ||
        FAILED(analysis->GetAlphaTextureBounds(DWRITE_TEXTURE_CLEARTYPE_3x1, &bounds)) ||
        bounds.right <= bounds.left || bounds.bottom <= bounds.top) {
      return g;  // a space, or a character the face cannot draw
    }
    g.left = bounds.left;
    g.top = -bounds.top;
    g.width = bounds.right - bounds.left;
    g.height = bounds.bottom - bounds.top;
    const size_t pixels = static_cast<size_t>(g.width) * static_cast<size_t>(g.height);
    std::vector<BYTE> stripes(pixels * kStripesPerPixel);
    if (FAILED(analysis->CreateAlphaTexture(DWRITE_TEXTURE_CLEARTYPE_3x1, &bounds, stripes.data(),
                                            static_cast<UINT32>(stripes.size())))) {
      g.width = g.height = 0;
      return g;
    }
    g.coverage.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
      const BYTE* s = &stripes[i * kStripesPerPixel];
      g.coverage[i] = static_cast<uint8_t>((s[0] + s[1] + s[2] + 1) / kStripesPerPixel);
    }
    return g;
  }

  ComPtr<IDWriteFactory> factory_;
  ComPtr<IDWriteFontCollection> fonts_;
  std::map<std::tuple<std::string, bool, bool>, Face> faces_;
  Font last_font_;
  Face* last_face_ = nullptr;  // map nodes stay put
  const Face* current_ = nullptr;  // the face select() chose, at size_ pixels
  int size_ = 1;
};

}  // namespace

base::Result<std::unique_ptr<TextEngine>> make_text_engine() {
  ComPtr<IDWriteFactory> factory;
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(factory.GetAddressOf())))) {
    return base::make_error(base::error::kNotEnoughMemory, "the text engine could not be started");
  }
  ComPtr<IDWriteFontCollection> fonts;
  if (FAILED(factory->GetSystemFontCollection(&fonts, FALSE))) {
    return base::make_error(base::error::kFileNotFound, "the system's fonts could not be listed");
  }
  auto engine = std::make_unique<DWriteTextEngine>(std::move(factory), std::move(fonts));
  if (!engine->can_load(Font{})) {
    return base::make_error(base::error::kFileNotFound,
                            "no font for " + Font{}.family + " nor for " + std::string(stand_in_family(Font{}.family)));
  }
  return std::unique_ptr<TextEngine>(std::move(engine));
}

}  // namespace varnel::ui
