/*
 * Shows pages of pictures under a row of skinned tabs; each page has a caption and a grid of named
 * pictures held as unique_ptr records. SetLanguage rereads captions and names from the INI text
 * stored with each page and picture, and rereads phrases from Langs. Each paint lays out the
 * active page's grid, storing each picture's rect and laid_out_, and then the tab row, storing
 * each tab_rect. The pointer handlers hit-test those stored rectangles, so hits follow what was
 * last painted. Pictures whose id is listed by SetDisabledNames get a hint, a different back or
 * faded alpha, and a label.
 */
#include "controls/kest_page_graphic_control.h"

#include <algorithm>
#include <cctype>

#include "base/skin_selector.h"
#include "controls/caption_text.h"
#include "inifiles/mem_ini_file.h"
#include "ui/blend.h"
#include "ui/window.h"

namespace varnel::controls {

namespace {

constexpr std::string_view kFallbackLanguage = "en";
constexpr std::string_view kAllCaption = "All";
constexpr std::string_view kHintPhrase = "0";
constexpr std::string_view kReplacedWordPhrase = "1";
constexpr std::string_view kModelPlaceholder = "<model>";
// Captions keep more than this many characters when they are shortened.
constexpr size_t kShortestCaption = 4;
constexpr size_t kEllipsisLength = 3;
constexpr int kPercent = 100;
// Balloons appear below the pointer's arrow.
constexpr int kHintBelowPointer = 20;

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The value of `key` in `section` of an INI text; "" when either is missing.
std::string ini_value(std::string_view text, std::string_view section, std::string_view key) {
  inifiles::TSPMemIniFile ini;
  ini.SetDataString(text);
  return ini.ReadString(section, key, "");
}

// The value for the language, else for "en".
std::string in_language(std::string_view text, std::string_view section, std::string_view language) {
  // An empty language goes straight to the "en" value, and a language with no value falls back to
  // it too.
  std::string value = language.empty() ? std::string() : ini_value(text, section, language);
  return value.empty() ? ini_value(text, section, kFallbackLanguage) : value;
}

// Byte offsets where the characters of a UTF-8 text start.
std::vector<size_t> character_starts(std::string_view text) {
  std::vector<size_t> starts;
  for (size_t i = 0; i < text.size(); ++i) {
    // Keeps every byte that is not a UTF-8 continuation byte (10xxxxxx), so "né" gives offsets 0
    // and 1, and the vector's size is the character count.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) starts.push_back(i);
  }
  return starts;
}

// Each search lowers the whole current text again; lowering keeps the length, so match offsets are
// offsets in text. The search resumes after the inserted text, so a replacement containing `from`
// is not replaced again.
std::string replace_ignoring_case(std::string text, std::string_view from, std::string_view to) {
  const std::string lowered_from = lower_ascii(from);
  size_t at = 0;
  while ((at = lower_ascii(text).find(lowered_from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

ui::Font with_color(ui::Font font, ui::Color color) {
  font.color = color;
  return font;
}

}  // namespace

KestPageGraphicControl::KestPageGraphicControl() {
  // One-shot: the tick stops the timer before repainting, so each start from Scroll gives one
  // repaint.
  scroll_repaint_.set_on_tick([this] {
    scroll_repaint_.stop();
    invalidate();
  });
}

// --- pages and pictures ---

int KestPageGraphicControl::AddPage(const std::string& caption, const std::string& config, uint16_t kind) {
  // Pads or trims tabs_ to the page count first, so the caption lands at the new page's index even
  // after wTabs set a list of another length.
  tabs_.resize(pages_.size());
  tabs_.push_back(caption);
  auto page = std::make_unique<TObjectData>();
  page->config = config;
  page->kind = kind;
  pages_.push_back(std::move(page));
  compute_middle_width();
  invalidate();
  return page_count() - 1;
}

int KestPageGraphicControl::AddPage(const std::string& config, uint16_t kind, const std::string& language) {
  // Section is the kind in decimal and key the lowercased language, then key "en", then "All";
  // e.g. kind 7 and "DE" read key "de" in section [7].
  const std::string section = std::to_string(kind);
  std::string caption = ini_value(config, section, lower_ascii(language));
  if (caption.empty()) caption = ini_value(config, section, kFallbackLanguage);
  if (caption.empty()) caption = kAllCaption;
  return AddPage(caption, config, kind);
}

void KestPageGraphicControl::AddImage(const std::string& name, int page, const ui::Picture& picture, bool enabled,
                                      const std::string& hint, const std::string& data, uint32_t id) {
  TImageData record;
  record.picture = picture;
  record.enabled = enabled;
  record.name = name;
  record.hint = hint;
  record.data = data;
  record.id = id;
  AddImage(record, page);
}

void KestPageGraphicControl::AddImage(const TImageData& record, int page) {
  // Out-of-range pages drop the picture silently. The copy starts with no rect and unfaded, as
  // paint sets both.
  if (page < 0 || page >= page_count()) return;
  auto copy = std::make_unique<TImageData>(record);
  copy->rect = {};
  copy->faded = false;
  // The last added picture's height is the row height until the next paint takes the first
  // picture's height.
  row_height_ = copy->picture.height();
  pages_[static_cast<size_t>(page)]->images.push_back(std::move(copy));
  invalidate();
}

int KestPageGraphicControl::image_count(int page) const {
  const TObjectData* data = page_data(page);
  return data ? static_cast<int>(data->images.size()) : 0;
}

const TObjectData* KestPageGraphicControl::page_data(int page) const {
  if (page < 0 || page >= page_count()) return nullptr;
  return pages_[static_cast<size_t>(page)].get();
}

TObjectData* KestPageGraphicControl::active_page() {
  return const_cast<TObjectData*>(std::as_const(*this).active_page());
}

const TObjectData* KestPageGraphicControl::active_page() const { return page_data(active_); }

void KestPageGraphicControl::wTabs(const std::vector<std::string>& tabs) {
  tabs_ = tabs;
  invalidate();
}

// Out-of-range indexes leave the active tab as it was.
void KestPageGraphicControl::SetActiveTab(int index) {
  if (index < 0 || index >= page_count()) return;
  active_ = index;
  invalidate();
}

void KestPageGraphicControl::SetLanguage(const std::string& language) {
  language_ = language;
  // Rebuilds every tab caption and picture name from the stored INI texts, here with the language
  // as given, not lowercased as AddPage does.
  tabs_.resize(pages_.size());
  bool skin_selector_met = false;
  for (size_t p = 0; p < pages_.size(); ++p) {
    TObjectData& page = *pages_[p];
    tabs_[p] = in_language(page.config, std::to_string(page.kind), language);
    for (auto& image : page.images) {
      image->name = in_language(image->data, std::to_string(image->id), language);
      if (image->id == base::kSkinSelectorModelId) skin_selector_met = true;
    }
    // stable_sort keeps pictures whose names differ only in letter case in their former order.
    std::stable_sort(page.images.begin(), page.images.end(),
                     [](const auto& a, const auto& b) { return _SortByName(*a, *b) < 0; });
    // skin_selector_met stays true for the pages after the one holding the Skin Selector; on those
    // pages find_if finds nothing and nothing moves.
    if (!skin_selector_met) continue;
    const auto selector = std::find_if(page.images.begin(), page.images.end(),
                                       [](const auto& image) { return image->id == base::kSkinSelectorModelId; });
    // Moves the Skin Selector to the front while the rest keep their sorted order: A B S C becomes
    // S A B C.
    if (selector != page.images.end()) std::rotate(page.images.begin(), selector, selector + 1);
  }
  inifiles::TSPMemIniFile phrases;
  phrases.SetStrings(Langs);
  // Phrase "1" of the language's section in Langs, else of the "en" section.
  LabelDisableText = phrases.ReadString(language, kReplacedWordPhrase, "");
  if (LabelDisableText.empty()) LabelDisableText = phrases.ReadString(kFallbackLanguage, kReplacedWordPhrase, "");
  invalidate();
}

// Uppercases only a to z, so other bytes, UTF-8 letters included, compare by byte value; returns
// below 0, 0 or above 0, as compare does.
int KestPageGraphicControl::_SortByName(const TImageData& a, const TImageData& b) {
  const auto upper = [](std::string_view text) {
    std::string out(text);
    for (char& c : out) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
  };
  return upper(a.name).compare(upper(b.name));
}

// --- marking ---

void KestPageGraphicControl::SetDisabledNames(const std::vector<std::string>& names) {
  disabled_names_ = names;
  // Every picture becomes enabled and unfaded; the next paint's mark disables the pictures the new
  // list names.
  for (auto& page : pages_) {
    for (auto& image : page->images) {
      image->enabled = true;
      image->faded = false;
    }
  }
  invalidate();
}

std::string KestPageGraphicControl::disabled_name(uint32_t id) const {
  // Lines look like "id=name"; the first line starting with the id and "=" wins, so id 4 does not
  // match "42=Foo".
  const std::string key = std::to_string(id) + "=";
  for (const std::string& line : disabled_names_) {
    if (line.starts_with(key)) return line.substr(key.size());
  }
  return {};
}

std::string KestPageGraphicControl::GenerateLangPhrase(const std::string& name) const {
  // No name gives no phrase. Otherwise phrase "0" of the current language in Langs is taken, with
  // each "<model>" replaced by the name whatever its case.
  if (name.empty()) return {};
  inifiles::TSPMemIniFile phrases;
  phrases.SetStrings(Langs);
  return replace_ignoring_case(phrases.ReadString(language_, kHintPhrase, ""), kModelPlaceholder, name);
}

void KestPageGraphicControl::mark(TImageData& image) const {
  // Rebuilt at every paint. mark only ever clears enabled, so a picture stays disabled until
  // SetDisabledNames resets it.
  image.hint = GenerateLangPhrase(disabled_name(image.id));
  // The Skin Selector entry is never replaced, so it carries no "replaced" hint either.
  if (image.id == base::kSkinSelectorModelId) {
    image.hint.clear();
  } else if (!image.hint.empty()) {
    image.enabled = false;
  }
}

// --- prepared pictures ---

const ui::Picture& KestPageGraphicControl::prepared(const ui::Picture& picture, const ui::Picture& back) {
  // The result is as large as the larger of the two pictures on each axis, with the back drawn
  // first and the picture over it at the top left. It lives in prepared_, which the next call of
  // prepared, GetPreparedPicture or DrawMainPicture overwrites. A failed make_picture yields an
  // empty picture.
  const int width = std::max(picture.width(), back.width());
  const int height = std::max(picture.height(), back.height());
  base::Result<ui::Picture> made = ui::make_picture(static_cast<uint64_t>(width), static_cast<uint64_t>(height));
  prepared_ = made ? std::move(*made) : ui::Picture{};
  if (prepared_.empty()) return prepared_;
  ui::Canvas canvas(prepared_);
  canvas.draw(back, ui::Point{});
  canvas.draw(picture, ui::Point{});
  return prepared_;
}

const ui::Picture& KestPageGraphicControl::GetPreparedPicture(int index, int page, bool raw) {
  const TImageData* record = fImageDataList(page, index);
  if (!record) {
    prepared_ = {};
    return prepared_;
  }
  // raw gives a copy of the stored picture, still held in prepared_.
  if (raw) {
    prepared_ = record->picture;
    return prepared_;
  }
  // Same test as the grid: a listed id picks the disabled back, except for the Skin Selector.
  const bool replaced = record->id != base::kSkinSelectorModelId && !disabled_name(record->id).empty();
  return prepared(record->picture, replaced ? picture_back_disable_ : picture_back_);
}

const ui::Picture& KestPageGraphicControl::DrawMainPicture(const ui::Picture& picture, bool normal) {
  return prepared(picture, normal ? picture_back_ : picture_back_disable_);
}

const TImageData* KestPageGraphicControl::fImageDataList(int page, int index) const {
  const TObjectData* data = page_data(page);
  if (!data || index < 0 || index >= static_cast<int>(data->images.size())) return nullptr;
  return data->images[static_cast<size_t>(index)].get();
}

// Points into the record, which keeps its place when the page is sorted because the page holds it
// through unique_ptr.
const ui::Picture* KestPageGraphicControl::FGetPicture(int index) const {
  const TImageData* record = fImageDataList(active_, index);
  return record ? &record->picture : nullptr;
}

// --- scrolling ---

int KestPageGraphicControl::GetScrollCount() const {
  const TObjectData* page = active_page();
  // Rows that fit the visible height are counted with band as the row pitch, rounded up.
  const int band = tab_skin_.height() + top_image_margin_;
  if (!page || band <= 0) return 0;
  const int visible = height() - top_first_margin_;
  int rows = visible / band;
  if (visible % band != 0) ++rows;
  const int rest = static_cast<int>(page->images.size()) - rows;
  const int row = row_height_ + top_image_margin_;
  // The remaining pictures form rows of line_count_; the range is one row fewer than that, times
  // the row pitch, plus a row for a partial last row. E.g. height 400, top_first_margin_ 40, tab
  // height 30, image margin 10, row_height_ 80, 4 per row and 30 pictures: 9 rows, rest 21, range
  // 4*90+90 = 450, which beats 9 and is returned.
  int range = (rest / line_count_ - 1) * row;
  if (rest % line_count_ != 0) range += row;
  return range > visible / band ? range : 0;
}

void KestPageGraphicControl::Scroll(int position) {
  const TObjectData* page = active_page();
  if (!page || page->images.empty()) return;
  // Stored negated, as paint_pictures adds offset_ to each row's top.
  offset_ = -position;
  // Slider moves come faster than paints are worth: the grid follows after a short pause.
  if (ui::TimerService* service = timers()) {
    // While the timer runs, further moves only update offset_, so a burst of moves repaints once,
    // after kScrollRepaintDelay.
    if (!scroll_repaint_.running()) scroll_repaint_.start(*service, kScrollRepaintDelay);
  } else {
    invalidate();
  }
}

// --- events ---

void KestPageGraphicControl::ImageClick(const std::string& name, const std::string& data, int index,
                                        const std::string& tab_name, uint32_t& id) {
  if (!OnImageClick) return;
  // Copied first so that a handler replacing OnImageClick does not destroy the function while it
  // runs.
  const auto handler = OnImageClick;  // the handler may replace itself
  handler(*this, name, data, index, tab_name, id);
}

void KestPageGraphicControl::Select(const std::string& name, int index, const std::string& tab_name) {
  if (!OnSelect) return;
  const auto handler = OnSelect;
  handler(*this, name, index, tab_name);
}

// --- properties ---

void KestPageGraphicControl::assign(ui::Picture& slot, const ui::Picture& picture) {
  slot = picture;
  invalidate();
}

void KestPageGraphicControl::store_margin(int& slot, int value) {
  // Negative margins are stored as 0.
  slot = std::max(value, 0);
  invalidate();
}

void KestPageGraphicControl::wTabSkin(const ui::Picture& picture) {
  assign(tab_skin_, picture);
  // The tab skin's width enters the middle width.
  compute_middle_width();
}

void KestPageGraphicControl::wLineCount(int value) {
  // At least one column, as GetScrollCount divides by it and paint_pictures wraps rows by it.
  line_count_ = std::max(value, 1);
  invalidate();
}

// --- tab geometry ---

void KestPageGraphicControl::compute_middle_width() {
  const int n = page_count();
  const int w = tab_skin_.width();
  // When the control is wide enough for every tab at MaxWidthTab, that is the middle width.
  if (n == 0 || width() >= n * (w + MaxWidthTab)) {
    middle_width_ = MaxWidthTab;
    return;
  }
  // The widest middle, starting from the room per tab, whose tabs fit the allowed run.
  const int allowed = width() + MaxTabsWidth;
  // Otherwise each tab gets an equal share of width() plus MaxTabsWidth, less the skin width, and
  // never below 0. E.g. width 500, MaxTabsWidth 20, 4 tabs, skin 40 and MaxWidthTab 120 need 640,
  // so the middle width is 520/4 - 40 = 90 and the tabs span 520.
  const int start = allowed / n;
  // Rounds the share down even for a negative allowed: -7 over 2 tabs gives -4, where plain
  // division gives -3.
  const int fitting = (allowed >= 0 ? allowed / n : -((-allowed + n - 1) / n)) - w;
  middle_width_ = std::max(0, std::min(start, fitting));
}

std::string KestPageGraphicControl::shortened(const ui::Font& font, const std::string& text, int width,
                                              bool& cut) const {
  std::string shown = text;
  cut = false;
  for (;;) {
    const std::vector<size_t> starts = character_starts(shown);
    // Stops once the text fits or has at most kShortestCaption characters, so a very narrow width
    // can still get a caption wider than it.
    if (starts.size() <= kShortestCaption || caption_width(*this, font, shown) <= width) return shown;
    // Drop the last character, then the three before the end give way to "...".
    shown.resize(starts[starts.size() - 1 - kEllipsisLength]);
    shown += ui::kEllipsis;
    cut = true;
  }
}

// --- painting ---

void KestPageGraphicControl::paint(ui::Canvas& canvas) {
  // Nothing is drawn until both tab skins are set.
  if (tab_skin_.empty() || active_tab_skin_.empty()) return;
  canvas.draw(background_, ui::Point{});
  // Taken at the first paint that gets here and kept while first_row_top_ holds a value.
  if (!first_row_top_) first_row_top_ = active_tab_skin_.height() + top_first_margin_ + TabsTop;
  // The tabs are painted after the grid so they cover pictures scrolled up under them.
  paint_pictures(canvas);
  paint_tab_band(canvas);
}

void KestPageGraphicControl::paint_pictures(ui::Canvas& canvas) {
  // Reset first, so that if this paint returns early the hit tests use none of an earlier layout's
  // rects.
  laid_out_ = 0;
  TObjectData* page = active_page();
  if (!page || page->images.empty()) return;
  // Every cell takes the first picture's size, so all pictures are placed at that pitch.
  const int cell_width = page->images.front()->picture.width();
  const int cell_height = page->images.front()->picture.height();
  row_height_ = cell_height;
  // A first picture without pixels gives no grid to lay out.
  if (cell_height <= 0) return;
  const int top_row = *first_row_top_;
  const int visible_rows = (height() - top_row) / cell_height;
  // Lays out rows up to one past the visible ones, counting rows scrolled past. E.g. height 500,
  // top row 60, cell 80 and offset_ -170 give 5 visible and 2 scrolled rows, so 8 rows of
  // line_count_ pictures; 64 bits keep the product from overflowing before the clamp.
  const int64_t wanted = int64_t{line_count_} * (-offset_ / cell_height + visible_rows + 1);
  const int considered = static_cast<int>(std::clamp<int64_t>(wanted, 0, static_cast<int64_t>(page->images.size())));
  int column = 0, row = 0;
  for (int i = 0; i < considered; ++i) {
    TImageData& image = *page->images[static_cast<size_t>(i)];
    const int left = (cell_width + image_margin_) * column + left_first_margin_;
    const int top = (cell_height + top_image_margin_) * row + top_row + offset_;
    image.rect = ui::Rect::of_size(left, top, image.picture.width(), image.picture.height());
    // Rects are kept for every considered picture, but only pictures whose top lies between one
    // cell above the control and its bottom are drawn.
    if (top >= -cell_height && top <= height()) paint_picture(canvas, image, cell_width);
    if (++column > line_count_ - 1) {
      column = 0;
      ++row;
    }
  }
  laid_out_ = considered;
}

void KestPageGraphicControl::paint_picture(ui::Canvas& canvas, TImageData& image, int cell_width) {
  // mark updates hint and enabled before drawing, so a replaced picture shows as such from its
  // first paint.
  mark(image);
  const bool replaced = !image.enabled;
  const ui::Point at{image.rect.left, image.rect.top};
  // Fading rewrites the stored picture's alpha in place, and faded keeps the next paint from
  // fading it again. With DisableAlphaValue 30, an alpha of 200 becomes 200 - 60 = 140.
  if (DisabledAlpha && replaced && !image.faded) {
    const int percent = std::clamp(DisableAlphaValue, 0, kPercent);
    for (int y = 0; y < image.picture.height(); ++y) {
      for (int x = 0; x < image.picture.width(); ++x) {
        uint8_t& alpha = image.picture.pixel(x, y)[ui::kAlpha];
        alpha = static_cast<uint8_t>(alpha - alpha * percent / kPercent);
      }
    }
    image.faded = true;
  }
  // With DisabledAlpha the fade alone marks a replaced picture: no back, label or word is drawn.
  if (!DisabledAlpha) canvas.draw(replaced ? picture_back_disable_ : picture_back_, at);
  canvas.draw(image.picture, at);
  // Horizontal centre of the cell, measured from the picture's right edge.
  const int centre = image.rect.right - cell_width / 2;
  if (!DisabledAlpha && replaced) {
    canvas.draw(picture_label_, at);
    const int word = caption_width(*this, LabelFontDisable, LabelDisableText);
    draw_caption(canvas, *this, LabelFontDisable,
                 ui::Point{centre - word / 2 + LabelDisableDeltaWidth, image.rect.top + LabelDisableDeltaTop},
                 LabelDisableText);
  }
  bool cut = false;
  // The name is cut to the picture's width; for an enabled picture a cut name becomes its hint, so
  // the pointer can show the name in full.
  const std::string caption = shortened(FontLabels, image.name, image.rect.width(), cut);
  if (image.enabled && cut) image.hint = image.name;
  const ui::Font font = replaced ? with_color(FontLabels, FontColorDisableImages) : FontLabels;
  draw_caption(canvas, *this, font, ui::Point{centre - caption_width(*this, font, caption) / 2, image.rect.bottom},
               caption);
}

void KestPageGraphicControl::paint_tab_band(ui::Canvas& canvas) {
  // The band is drawn off-screen: it is filled with TransparentColor, then the background and the
  // tabs go over it, and it goes onto the canvas skipping TabTransparentColor pixels.
  const int band_height = active_tab_skin_.height() + top_first_margin_ + TabsTop - TabBufferHeight;
  if (band_height <= 0 || width() <= 0) return;
  base::Result<ui::Picture> band = ui::make_picture(static_cast<uint64_t>(width()), static_cast<uint64_t>(band_height));
  if (!band) return;
  ui::Canvas off(*band);
  off.fill(ui::Rect{0, 0, width(), band_height}, TransparentColor, ui::Blend::kCopy);
  off.draw(background_, ui::Point{});
  // Recomputed at each paint, so width changes reach the tabs.
  compute_middle_width();
  for (int i = 0; i < page_count(); ++i) {
    // The active tab is left out here and drawn last, over its neighbours; a lone page is drawn
    // both ways.
    if (i != active_ || page_count() == 1) paint_tab(off, i, false);
  }
  if (active_page()) paint_tab(off, active_, true);
  canvas.draw(*band, ui::Point{}, ui::DrawStyle{.key = TabTransparentColor});
}

void KestPageGraphicControl::paint_tab(ui::Canvas& canvas, int index, bool active) {
  // The active skin wins over the hover skin, which is used only when it is set.
  const ui::Picture& skin = active                                               ? active_tab_skin_
                            : index == hovered_tab_ && !tab_skin_mouse_.empty() ? tab_skin_mouse_
                                                                                 : tab_skin_;
  const int w = skin.width();
  const int half = w / 2;
  const int bottom = active_tab_skin_.height() + TabsTop;
  // Inactive tabs share their bottom with the active tab, whose top is TabsTop.
  const int top = active ? TabsTop : bottom - skin.height();
  const int left = (w + middle_width_) * index;
  // The active middle is half a skin wider, so the active tab juts half a skin width over the next
  // tab.
  const int middle = active ? half + middle_width_ : middle_width_;
  const int h = bottom - top;
  const ui::DrawStyle keyed{.key = TabTransparentColor};
  // Three slices: the two halves keep their size and skip TabTransparentColor, and the middle
  // stretches a two-pixel column at the skin's centre, drawn opaque. E.g. skin 40, middle 90 and
  // index 2 give left 260, middle 280 to 370, right half to 390.
  canvas.draw(skin, ui::Rect{0, 0, half, skin.height()}, ui::Rect::of_size(left, top, half, h), keyed);
  canvas.draw(skin, ui::Rect{half - 1, 0, half + 1, skin.height()}, ui::Rect::of_size(left + half, top, middle, h));
  const int right_left = left + half + middle;
  canvas.draw(skin, ui::Rect{half, 0, w, skin.height()}, ui::Rect::of_size(right_left, top, w - half, h), keyed);
  TObjectData& page = *pages_[static_cast<size_t>(index)];
  // Kept for the pointer hit tests.
  page.tab_rect = ui::Rect{left, top, right_left + w - half, bottom};

  const std::string& full = static_cast<size_t>(index) < tabs_.size() ? tabs_[static_cast<size_t>(index)] : "";
  // Cut to middle_width_ even on the wider active tab; caption_shortened lets on_pointer_move show
  // the full caption as a hint.
  const std::string caption = shortened(font(), full, middle_width_, page.caption_shortened);
  const ui::Size size = caption_size(*this, font(), caption);
  draw_caption(canvas, *this, font(),
               ui::Point{left + (page.tab_rect.width() - size.width) / 2, top + (h - size.height) / 2}, caption);
}

// --- pointer ---

void KestPageGraphicControl::show_hint_at(const std::string& text, ui::Point at) {
  if (ui::Window* shown_in = window()) {
    // Converts the point to window coordinates and places the balloon kHintBelowPointer pixels
    // lower.
    const ui::Point p = to_window(at);
    shown_in->show_hint(text, ui::Point{p.x, p.y + kHintBelowPointer});
  }
}

void KestPageGraphicControl::clear_hover_hint() {
  set_hint({});
  hint_tab_ = -1;
  if (ui::Window* shown_in = window()) shown_in->hide_hint();
}

void KestPageGraphicControl::leave_hover() {
  set_cursor(ui::Cursor::kDefault);
  clear_hover_hint();
  // Only the tab skins follow hover, so a repaint is needed only when a tab was hovered.
  const bool tabs_changed = hovered_tab_ != -1;
  hovered_tab_ = -1;
  hovered_picture_ = -1;
  if (tabs_changed) invalidate();
}

bool KestPageGraphicControl::on_pointer_down(const ui::PointerEvent& event) {
  if (event.button == ui::MouseButton::kLeft) {
    // Tests the tab rects of the last paint in index order and activates the first hit directly,
    // then passes OnTabClick the tab's caption, or "" when tabs_ is shorter.
    for (int i = 0; i < page_count(); ++i) {
      if (!holds(pages_[static_cast<size_t>(i)]->tab_rect, event.at)) continue;
      active_ = i;
      if (OnTabClick) {
        const auto handler = OnTabClick;
        handler(*this, static_cast<size_t>(i) < tabs_.size() ? tabs_[static_cast<size_t>(i)] : std::string(), i);
      }
      invalidate();
      break;
    }
  }
  Control::on_pointer_down(event);
  return true;
}

bool KestPageGraphicControl::on_pointer_up(const ui::PointerEvent& event) {
  // Kept for on_click, which gets no position.
  release_point_ = event.at;
  return Control::on_pointer_up(event);
}

void KestPageGraphicControl::on_click() {
  const TObjectData* page = active_page();
  // A release below the tab skin and both margins tests the pictures of the last layout; a hit
  // goes to OnImageClick and skips the base click.
  const int threshold = tab_skin_.height() + top_first_margin_ + top_image_margin_;
  if (page && release_point_.y > threshold) {
    // Only what the last paint laid out is where the user sees it.
    const int count = std::min(laid_out_, static_cast<int>(page->images.size()));
    for (int i = 0; i < count; ++i) {
      const TImageData& image = *page->images[static_cast<size_t>(i)];
      if (!holds(image.rect, release_point_)) continue;
      // The handler gets a local copy of the id, so changing it does not reach the record.
      uint32_t id = image.id;
      const std::string tab = static_cast<size_t>(active_) < tabs_.size() ? tabs_[static_cast<size_t>(active_)] : "";
      ImageClick(image.name, image.data, i, tab, id);
      return;
    }
  }
  Control::on_click();
}

bool KestPageGraphicControl::on_pointer_move(const ui::PointerEvent& event) {
  const ui::Point p = event.at;
  bool over = false;
  // Tab zone: above the active tab's bottom, with the lowest FontLabels.size pixels of each tab
  // left out. Picture zone: below the inactive tabs' bottom, with each rect extended down by
  // FontLabels.size to cover its caption. A point between the zones is over nothing.
  if (p.y <= active_tab_skin_.height() + TabsTop) {
    for (int i = 0; i < page_count() && !over; ++i) {
      TObjectData& page = *pages_[static_cast<size_t>(i)];
      ui::Rect zone = page.tab_rect;
      zone.bottom -= FontLabels.size;
      if (!holds(zone, p)) continue;
      over = true;
      set_cursor(ui::Cursor::kHand);
      // Staying on the same tab keeps its hint and skips the repaint.
      if (hovered_tab_ == i) break;
      hovered_picture_ = -1;
      clear_hover_hint();
      if (page.caption_shortened && static_cast<size_t>(i) < tabs_.size()) {
        show_hint_at(tabs_[static_cast<size_t>(i)], p);
        hint_tab_ = i;
      }
      hovered_tab_ = i;
      invalidate();
    }
  } else if (p.y > tab_skin_.height() + TabsTop) {
    const TObjectData* page = active_page();
    const int count = page ? std::min(laid_out_, static_cast<int>(page->images.size())) : 0;
    for (int i = 0; i < count && !over; ++i) {
      const TImageData& image = *page->images[static_cast<size_t>(i)];
      ui::Rect zone = image.rect;
      zone.bottom += FontLabels.size;
      if (!holds(zone, p)) continue;
      over = true;
      set_cursor(ui::Cursor::kHand);
      // Staying on the same picture keeps its hint as it is.
      if (hovered_picture_ == i) break;
      clear_hover_hint();
      // Moving from a hovered tab to a picture repaints to drop the tab's hover skin.
      if (hovered_tab_ != -1) invalidate();
      hovered_tab_ = -1;
      if (!image.hint.empty()) {
        set_hint(image.hint);
        show_hint_at(image.hint, p);
      }
      hovered_picture_ = i;
    }
  }
  // When nothing is under the pointer, any hover ends.
  if (!over) leave_hover();
  return Control::on_pointer_move(event);
}

bool KestPageGraphicControl::on_pointer_leave() {
  leave_hover();
  invalidate();
  return Control::on_pointer_leave();
}

}  // namespace varnel::controls
