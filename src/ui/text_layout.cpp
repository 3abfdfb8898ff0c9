/*
 * Breaks text into the lines a control shows and draws them, measuring every candidate string with
 * the TextEngine's width. split_lines cuts at CR, LF and CRLF. wrap_text wraps each paragraph at
 * spaces and tabs, and breaks words wider than the line between UTF-8 characters. elide shortens
 * one line with an ellipsis at its end, after a whole word or before a path's last part.
 * layout_lines chooses among these from the TextFormat, draw_text places the resulting block
 * vertically in its area, and draw_lines aligns and draws each line; fitting_prefix and
 * wrap_within search by doubling and halving, which relies on widths and line counts that never
 * shrink as text is added.
 */
#include "ui/text_layout.h"

#include <algorithm>

namespace varnel::ui {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx: 0xA9 & 0xC0 is 0x80, while a lead byte such as
// 0xC3 gives 0xC0.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
// Spaces and tabs are the only break points and the only spaces trimmed; line breaks are handled
// by split_lines instead.
bool is_space(char c) { return c == ' ' || c == '\t'; }

std::string_view trim_right(std::string_view text) {
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

// Steps past one whole UTF-8 character, and `at` must be inside the text. For "é" (C3 A9), a step
// from 0 returns 2.
size_t next_boundary(std::string_view text, size_t at) {
  ++at;
  while (at < text.size() && is_continuation(text[at])) ++at;
  return at;
}

// The longest prefix (cut at a character boundary) that with `suffix` behind it is no
// wider than `width`. Widths grow with the prefix: the prefix doubles until it no longer
// fits, then the step is halved, so that a long text costs about what its fitting part does.
size_t fitting_prefix(TextEngine& engine, const Font& font, std::string_view text, int width,
                      std::string_view suffix = {}) {
  // Each test builds the prefix plus the suffix afresh and costs one engine.width call.
  const auto fits = [&](size_t end) {
    std::string candidate(text.substr(0, end));
    candidate += suffix;
    return engine.width(font, candidate) <= width;
  };
  std::vector<size_t> cuts{0};  // cuts[n]: the end of the first n characters
  size_t low = 0;               // a count of characters that fits (none is taken to)
  size_t high = 0;              // a count that does not
  // Example: with 6 characters of which 3 fit, counts 1 and 2 fit (low 2) and 4 does not (high 4);
  // halving then tests 3, which fits, and the result is cuts[3].
  for (size_t count = 1;; count *= 2) {
    while (cuts.size() <= count && cuts.back() < text.size()) cuts.push_back(next_boundary(text, cuts.back()));
    // Clamps to the text's character count, so a short text is tested whole rather than past its
    // end.
    const size_t n = std::min(count, cuts.size() - 1);
    // If not even one character fits, the result is high 1, low 0 and a return of 0, which callers
    // must handle. On an empty text only the suffix is tested.
    if (!fits(cuts[n])) {
      high = n;
      break;
    }
    // cuts is extended only as far as the search reaches, so a long text is never walked beyond
    // its fitting part.
    low = n;
    if (cuts[n] == text.size()) return text.size();
  }
  while (high > low + 1) {
    const size_t mid = low + (high - low) / 2;
    if (fits(cuts[mid])) {
      low = mid;
    } else {
      high = mid;
    }
  }
  return cuts[low];
}

void wrap_paragraph(TextEngine& engine, const Font& font, std::string_view para, int width,
                    std::vector<std::string>& out) {
  std::string line;
  bool wrapped = false;  // the current line follows a wrap point, so leading spaces go
  size_t i = 0;
  while (i < para.size()) {
    const size_t space_start = i;
    while (i < para.size() && is_space(para[i])) ++i;
    const std::string_view spaces = para.substr(space_start, i - space_start);
    const size_t word_start = i;
    while (i < para.size() && !is_space(para[i])) ++i;
    const std::string_view word = para.substr(word_start, i - word_start);

    // Each turn takes one run of spaces and the word behind it, and tries both on the current
    // line.
    std::string candidate = line;
    // Spaces in front of the first word of a wrapped line are dropped, but a paragraph's own
    // leading spaces are kept.
    if (!(wrapped && line.empty())) candidate += spaces;
    candidate += word;
    if (engine.width(font, candidate) <= width) {
      line = std::move(candidate);
      continue;
    }
    // An empty word happens only at the paragraph's end.
    if (word.empty()) break;  // trailing spaces that do not fit are dropped
    // The full line is flushed without its trailing spaces, and the word alone starts the next
    // one. A line of nothing but spaces is not flushed; its spaces stay in the candidate that is
    // broken below.
    if (!trim_right(line).empty()) {
      out.emplace_back(trim_right(line));
      line.clear();
      wrapped = true;
      candidate = std::string(word);
      if (engine.width(font, candidate) <= width) {
        line = std::move(candidate);
        continue;
      }
    }
    // A word wider than the line is broken between characters; a last character that is
    // wider on its own stays on its line.
    std::string_view rest = candidate;
    while (true) {
      size_t cut = fitting_prefix(engine, font, rest, width);
      // At least one character is taken per piece, even one wider than the line, so the loop
      // always advances.
      if (cut == 0) cut = next_boundary(rest, 0);
      if (cut == rest.size()) break;
      out.emplace_back(rest.substr(0, cut));
      rest.remove_prefix(cut);
      wrapped = true;
    }
    // The last piece stays open as the current line so that the next word can still join it.
    line = std::string(rest);
  }
  // Every paragraph yields at least one line; an empty paragraph yields an empty line.
  out.push_back(std::move(line));
}

std::string elide_end(TextEngine& engine, const Font& font, std::string_view line, int width) {
  const size_t cut = fitting_prefix(engine, font, line, width, kEllipsis);
  // When even the ellipsis alone is too wide, as much of it as fits is returned, which may be
  // nothing.
  if (cut == 0 && engine.width(font, kEllipsis) > width) {
    return std::string(kEllipsis.substr(0, fitting_prefix(engine, font, kEllipsis, width)));
  }
  // Spaces before the cut are trimmed, so a prefix "ab " is followed by the ellipsis as "ab".
  std::string out(trim_right(line.substr(0, cut)));
  out += kEllipsis;
  return out;
}

// Byte offsets just past each word.
std::vector<size_t> word_ends(std::string_view text) {
  std::vector<size_t> ends;
  for (size_t i = 0; i < text.size(); ++i) {
    const bool space = is_space(text[i]) || text[i] == '\r' || text[i] == '\n';
    const bool next_space = i + 1 == text.size() || is_space(text[i + 1]) || text[i + 1] == '\r' || text[i + 1] == '\n';
    if (!space && next_space) ends.push_back(i + 1);
  }
  return ends;
}

std::string elide_word(TextEngine& engine, const Font& font, std::string_view line, int width) {
  const std::vector<size_t> ends = word_ends(line);
  // Words are tried from the last one backwards, so the first that fits is the longest. If no
  // whole word fits, the line is cut between characters instead.
  for (auto end = ends.rbegin(); end != ends.rend(); ++end) {
    std::string candidate(line.substr(0, *end));
    candidate += kEllipsis;
    if (engine.width(font, candidate) <= width) return candidate;
  }
  return elide_end(engine, font, line, width);
}

// Keeps the last separator and what follows it whole. For "C:/dir/file.txt" the tail is the
// ellipsis plus "/file.txt", and "C:/dir" is cut to fit in front of it.
std::string elide_path(TextEngine& engine, const Font& font, std::string_view line, int width) {
  const size_t separator = line.find_last_of("\\/");
  if (separator == std::string_view::npos) return elide_end(engine, font, line, width);
  const std::string_view head = line.substr(0, separator);
  std::string tail(kEllipsis);
  tail += line.substr(separator);
  if (engine.width(font, tail) > width) return elide_end(engine, font, tail, width);
  std::string out(head.substr(0, fitting_prefix(engine, font, head, width, tail)));
  out += tail;
  return out;
}

}  // namespace

// CRLF counts as a single break. "a\n\nb" gives {"a", "", "b"}, "a\n" gives {"a"}, and empty text
// gives {""}.
std::vector<std::string> split_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' || text[i] == '\n') {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line += text[i];
    }
  }
  if (lines.empty() || !line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::vector<std::string> wrap_text(TextEngine& engine, const Font& font, std::string_view text, int width) {
  std::vector<std::string> out;
  for (const std::string& paragraph : split_lines(text)) wrap_paragraph(engine, font, paragraph, width, out);
  return out;
}

std::string elide(TextEngine& engine, const Font& font, std::string_view line, int width, Ellipsis style) {
  // A line that already fits is returned unchanged whatever the style.
  if (style == Ellipsis::kNone || engine.width(font, line) <= width) return std::string(line);
  switch (style) {
    case Ellipsis::kEnd:
      return elide_end(engine, font, line, width);
    case Ellipsis::kWord:
      return elide_word(engine, font, line, width);
    case Ellipsis::kPath:
      return elide_path(engine, font, line, width);
    case Ellipsis::kNone:
      break;
  }
  return std::string(line);
}

std::vector<std::string> wrap_within(TextEngine& engine, const Font& font, std::string_view text, int width,
                                     int max_lines) {
  std::vector<std::string> lines = wrap_text(engine, font, text, width);
  // A max_lines of zero or below still allows one line.
  const size_t limit = static_cast<size_t>(std::max(max_lines, 1));
  if (lines.size() <= limit) return lines;
  // More words never take fewer lines, so the longest fitting prefix is found by halving.
  const std::vector<size_t> ends = word_ends(text);
  const auto wrapped_prefix = [&](size_t words) {
    // Zero words is the ellipsis alone. ends indexes the whole text, across its line breaks.
    std::string candidate(text.substr(0, words == 0 ? 0 : ends[words - 1]));
    candidate += kEllipsis;
    return wrap_text(engine, font, candidate, width);
  };
  size_t low = 0, high = ends.size();
  while (low < high) {
    // Rounding up makes each step move: with low 2 and high 3, mid is 3, so the loop cannot stall.
    const size_t mid = (low + high + 1) / 2;
    if (wrapped_prefix(mid).size() <= limit) {
      low = mid;
    } else {
      high = mid - 1;
    }
  }
  lines = wrapped_prefix(low);
  // Even the ellipsis alone may wrap to more lines than the limit, so the result is cut to the
  // limit.
  if (lines.size() > limit) lines.resize(limit);
  return lines;
}

std::string strip_accelerators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // The character behind a marker is shown plainly; a marker at the very end shows nothing.
    if (text[i] == '&') {
      // "&&" shows as one "&", and "&File" shows as "File".
      if (i + 1 < text.size()) out += text[++i];
      continue;
    }
    out += text[i];
  }
  return out;
}

std::vector<std::string> layout_lines(TextEngine& engine, const Font& font, std::string_view text, Size area,
                                      const TextFormat& format) {
  const std::string shown = format.accelerators ? strip_accelerators(text) : std::string(text);
  std::vector<std::string> lines;
  // With wrapping and an end or word ellipsis, only as many lines as fit the height are kept: a
  // height of 40 with a line height of 16 allows 2. The line height is at least 1, so the division
  // is safe.
  if (format.word_wrap && (format.ellipsis == Ellipsis::kEnd || format.ellipsis == Ellipsis::kWord)) {
    const int line_height = std::max(1, engine.metrics(font).line_height());
    return wrap_within(engine, font, shown, area.width, area.height / line_height);
  }
  lines = format.word_wrap ? wrap_text(engine, font, shown, area.width) : split_lines(shown);
  for (std::string& line : lines) line = elide(engine, font, line, area.width, format.ellipsis);
  return lines;
}

Size measure_text(TextEngine& engine, const Font& font, std::string_view text, const TextFormat& format,
                  int wrap_width) {
  const std::string shown = format.accelerators ? strip_accelerators(text) : std::string(text);
  const std::vector<std::string> lines =
      format.word_wrap ? wrap_text(engine, font, shown, wrap_width) : split_lines(shown);
  // The height is the line count times the line height, and the width is the widest line.
  // wrap_width is used for wrapping only.
  Size size{0, static_cast<int>(lines.size()) * engine.metrics(font).line_height()};
  for (const std::string& line : lines) size.width = std::max(size.width, engine.width(font, line));
  return size;
}

void draw_text(Canvas& canvas, TextEngine& engine, const Font& font, std::string_view text, Rect area,
               const TextFormat& format, int scroll) {
  const std::vector<std::string> lines = layout_lines(engine, font, text, Size{area.width(), area.height()}, format);
  const int block = static_cast<int>(lines.size()) * engine.metrics(font).line_height();
  int top = area.top - scroll;
  // Centring a 48-pixel block in 100 pixels starts it 26 pixels down. A block taller than the area
  // gives a negative offset, which moves it upwards.
  if (format.layout == VAlign::kCenter) top += (area.height() - block) / 2;
  if (format.layout == VAlign::kBottom) top += area.height() - block;
  // clip_to is applied to this local Canvas, not to the canvas the caller passed.
  Canvas clipped = canvas;
  clipped.clip_to(area);
  draw_lines(clipped, engine, font, lines, area, format.align, top);
}

void draw_lines(Canvas& canvas, TextEngine& engine, const Font& font, const std::vector<std::string>& lines,
                Rect area, HAlign align, int top) {
  const int line_height = engine.metrics(font).line_height();
  const Rect clip = canvas.clip();
  for (size_t i = 0; i < lines.size(); ++i) {
    const int y = top + static_cast<int>(i) * line_height;
    // Lines wholly outside the clip are skipped before any width is measured or any glyph drawn.
    if (y >= clip.bottom || y + line_height <= clip.top) continue;
    int x = area.left;
    if (align != HAlign::kLeft) {
      // free is negative for a line wider than the area, so a centred or right-aligned line then
      // starts left of area.left.
      const int free = area.width() - engine.width(font, lines[i]);
      x += align == HAlign::kCenter ? free / 2 : free;
    }
    engine.draw(canvas, font, Point{x, y}, lines[i]);
  }
}

}  // namespace varnel::ui
