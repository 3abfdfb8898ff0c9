/*
 * Draws solid fills, rounded fills, outlines and pictures onto a target picture through a canvas
 * that holds an origin and a clip rectangle in picture coordinates. Each drawing call takes a
 * rectangle in canvas coordinates and turns it into a clipped rectangle in picture coordinates
 * before touching pixels. sub() and clip_to() only intersect, so a clip can narrow but never
 * widen. Scaled drawing works one target pixel at a time: span_of picks the source pixels behind
 * each column and row, sample reduces them to one colour or none, and put copies or blends that
 * colour. crop copies the clipped part of a picture into a new one.
 */
#include "ui/canvas.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "ui/blend.h"

namespace varnel::ui {

namespace {

// The source pixels [begin, end) along one axis that one target pixel takes.
struct Span {
  int begin = 0;
  int end = 0;
};

// Target pixel `index` of `target_length` pixels, taken from `source_length` pixels
// starting at `source_start`. Lengths are positive.
Span span_of(int64_t index, int64_t source_start, int64_t source_length, int64_t target_length, Filter filter) {
  // Averaging is used only when kSmooth shrinks; kNearest and any enlargement take one pixel.
  // Shrinking 10 source pixels to 4, index 1 gives [2, 5) and index 2 gives [5, 7), so
  // neighbouring spans touch without overlapping.
  if (filter == Filter::kSmooth && source_length > target_length) {
    const int64_t begin = source_start + index * source_length / target_length;
    const int64_t end = source_start + (index + 1) * source_length / target_length;
    return Span{static_cast<int>(begin), static_cast<int>(end)};
  }
  // This is the pixel under the target pixel's centre, (index + 0.5) * source / target, kept in
  // integers by doubling. Enlarging 4 pixels to 10, index 3 gives 7 * 4 / 20 = 1.
  const int64_t centre = source_start + (2 * index + 1) * source_length / (2 * target_length);
  return Span{static_cast<int>(centre), static_cast<int>(centre + 1)};
}

// The colour that a target pixel takes from the source pixels under it, leaving out those
// outside the picture and those of the key colour; nothing when all are left out.
std::optional<Color> sample(const Picture& source, Span xs, Span ys, const std::optional<Color>& key) {
  // A span reaches outside the picture when `from` does. Clamping drops those pixels and can leave
  // an empty range, which falls through to count 0 below.
  xs.begin = std::max(xs.begin, 0);
  xs.end = std::min(xs.end, source.width());
  ys.begin = std::max(ys.begin, 0);
  ys.end = std::min(ys.end, source.height());
  // A single pixel keeps its own alpha and needs no averaging.
  if (xs.end - xs.begin == 1 && ys.end - ys.begin == 1) {
    const Color c = load(source.pixel(xs.begin, ys.begin));
    if (key && c.same_rgb(*key)) return std::nullopt;
    return c;
  }
  // Averages weighted by alpha: a transparent pixel adds no colour to its neighbours.
  uint64_t count = 0, alpha = 0, red = 0, green = 0, blue = 0;
  for (int y = ys.begin; y < ys.end; ++y) {
    for (int x = xs.begin; x < xs.end; ++x) {
      const Color c = load(source.pixel(x, y));
      if (key && c.same_rgb(*key)) continue;
      ++count;
      alpha += c.a;
      red += uint64_t{c.r} * c.a;
      green += uint64_t{c.g} * c.a;
      blue += uint64_t{c.b} * c.a;
    }
  }
  // When every covered pixel was outside or keyed, nothing is returned and the target pixel stays
  // as it is.
  if (count == 0) return std::nullopt;
  if (alpha == 0) return kTransparent;
  // Division rounds to nearest. Red 200 at alpha 255 and red 0 at alpha 0 give red 51000 / 255 =
  // 200 and alpha (255 + 1) / 2 = 128.
  const auto average = [alpha](uint64_t sum) { return static_cast<uint8_t>((sum + alpha / 2) / alpha); };
  return Color{average(red), average(green), average(blue), static_cast<uint8_t>((alpha + count / 2) / count)};
}

// kCopy overwrites the target bytes, alpha included. Every other mode composites over what is
// already there.
void put(uint8_t* dst, Color c, Blend blend) {
  if (blend == Blend::kCopy) {
    store(dst, c);
  } else {
    blend_over(dst, c);
  }
}

}  // namespace

// A canvas made on a picture starts at origin (0, 0) and is clipped to the whole picture.
Canvas::Canvas(Picture& target) : target_(&target), origin_{}, clip_{0, 0, target.width(), target.height()} {}

Canvas Canvas::sub(Rect area) const {
  // `area` is given in this canvas's coordinates. Intersecting it with the current clip keeps a
  // child canvas from painting outside its parent's clip.
  const Rect placed = area.moved(origin_.x, origin_.y);
  return Canvas(target_, Point{placed.left, placed.top}, clip_.intersect(placed));
}

void Canvas::clip_to(Rect area) { clip_ = clip_.intersect(area.moved(origin_.x, origin_.y)); }

// The result may be empty once the clip has been narrowed away.
Rect Canvas::clip() const { return clip_.moved(-origin_.x, -origin_.y); }

Rect Canvas::visible(Rect area) const { return area.moved(origin_.x, origin_.y).intersect(clip_); }

void Canvas::fill(Rect area, Color color, Blend blend) {
  const Rect r = visible(area);
  if (r.empty()) return;
  for (int y = r.top; y < r.bottom; ++y) {
    for (int x = r.left; x < r.right; ++x) put(target_->pixel(x, y), color, blend);
  }
}

void Canvas::fill_rounded(Rect area, Color color, int radius, Blend blend) {
  if (area.empty()) return;
  // A negative radius becomes 0, which gives a plain rectangle. A radius of 5 on a 10 x 6 area
  // becomes 3.
  radius = std::clamp(radius, 0, std::min(area.width(), area.height()) / 2);
  for (int row = 0; row < area.height(); ++row) {
    // Rows within the radius of the top or bottom edge give up what lies outside the corner's circle.
    const int from_edge = std::min(row, area.height() - 1 - row);
    int inset = 0;
    if (from_edge < radius) {
      const double r = radius;
      // dy runs from the circle's centre to the middle of this row. With radius 3, row 0 has dy
      // 2.5 and sqrt(2.75) rounds to 2, so the inset is 1. Row 1 has dy 1.5 and sqrt(6.75) rounds
      // to 3, so the inset is 0.
      const double dy = r - from_edge - 0.5;
      inset = radius - static_cast<int>(std::lround(std::sqrt(r * r - dy * dy)));
    }
    const int y = area.top + row;
    // Each one-pixel-high row goes through fill, which handles the origin and the clipping.
    fill(Rect{area.left + inset, y, area.right - inset, y + 1}, color, blend);
  }
}

void Canvas::fill_framed_rounded(Rect area, Color fill, Color border, int radius) {
  // The border colour covers the whole rounded area first. The inner area, one pixel smaller on
  // each side with a radius one less, is blended over it, so a fill that is not opaque shows the
  // border colour through.
  fill_rounded(area, border, radius);
  fill_rounded(Rect{area.left + 1, area.top + 1, area.right - 1, area.bottom - 1}, fill, radius - 1);
}

void Canvas::frame(Rect area, Color color, int thickness) {
  if (area.empty() || thickness <= 0) return;
  // Here the strips would meet or overlap, so the whole area is filled instead.
  if (2 * thickness >= area.width() || 2 * thickness >= area.height()) {
    fill(area, color);
    return;
  }
  // The top and bottom strips span the full width, and the side strips fit between them, so no
  // pixel is blended twice.
  fill(Rect{area.left, area.top, area.right, area.top + thickness}, color);
  fill(Rect{area.left, area.bottom - thickness, area.right, area.bottom}, color);
  fill(Rect{area.left, area.top + thickness, area.left + thickness, area.bottom - thickness}, color);
  fill(Rect{area.right - thickness, area.top + thickness, area.right, area.bottom - thickness}, color);
}

void Canvas::draw(const Picture& source, Point at, const DrawStyle& style) {
  draw(source, Rect::of_size(0, 0, source.width(), source.height()),
       Rect::of_size(at.x, at.y, source.width(), source.height()), style);
}

void Canvas::draw(const Picture& source, Rect from, Rect to, const DrawStyle& style) {
  // An opacity of 0 would leave every pixel unchanged.
  if (source.empty() || from.empty() || to.empty() || style.opacity == 0) return;
  const Rect r = visible(to);
  if (r.empty()) return;
  // `r` is the visible part of `placed`, which is `to` in picture coordinates.
  const Rect placed = to.moved(origin_.x, origin_.y);
  if (from.width() == to.width() && from.height() == to.height()) {
    // Source coordinate = picture coordinate + offset. With from.left 5 and placed.left 20 the
    // offset is -15, so picture x 20 takes source x 5.
    draw_unscaled(source, Point{from.left - placed.left, from.top - placed.top}, r, style);
    return;
  }
  // A column's span depends only on x, so the spans are worked out once and reused for every row.
  std::vector<Span> columns(static_cast<size_t>(r.width()));
  for (int x = r.left; x < r.right; ++x) {
    // Spans are measured from the position within `to`, not within `r`, so clipping never shifts
    // the picture.
    columns[static_cast<size_t>(x - r.left)] =
        span_of(x - placed.left, from.left, from.width(), to.width(), style.filter);
  }
  for (int y = r.top; y < r.bottom; ++y) {
    const Span row = span_of(y - placed.top, from.top, from.height(), to.height(), style.filter);
    uint8_t* dst = target_->pixel(r.left, y);
    for (const Span& column : columns) {
      if (std::optional<Color> c = sample(source, column, row, style.key)) {
        // The style's opacity is applied on top of the sampled alpha.
        c->a = scale255(c->a, style.opacity);
        put(dst, *c, style.blend);
      }
      // dst moves on even when nothing is drawn, keeping it in step with the column.
      dst += kBytesPerPixel;
    }
  }
}

// At its own size each target pixel takes one source pixel: what the sampling above comes
// to, without working out the spans.
void Canvas::draw_unscaled(const Picture& source, Point offset, Rect r, const DrawStyle& style) {
  // `r` is narrowed to the target pixels whose source pixel lies inside the picture. With offset.x
  // -15 and a source 10 pixels wide, right is at most 25.
  const int left = std::max(r.left, -offset.x), right = std::min(r.right, source.width() - offset.x);
  const int top = std::max(r.top, -offset.y), bottom = std::min(r.bottom, source.height() - offset.y);
  for (int y = top; y < bottom; ++y) {
    const uint8_t* src = source.pixel(left + offset.x, y + offset.y);
    uint8_t* dst = target_->pixel(left, y);
    for (int x = left; x < right; ++x, src += kBytesPerPixel, dst += kBytesPerPixel) {
      Color c = load(src);
      // A keyed pixel leaves the target unchanged. The loop header still advances both pointers.
      if (style.key && c.same_rgb(*style.key)) continue;
      c.a = scale255(c.a, style.opacity);
      put(dst, c, style.blend);
    }
  }
}

Color Canvas::pixel(Point p) const {
  // `p` is in canvas coordinates. A point outside the clip reads as transparent even when it lies
  // inside the picture.
  const Point at{p.x + origin_.x, p.y + origin_.y};
  if (!clip_.contains(at)) return kTransparent;
  return load(target_->pixel(at.x, at.y));
}

base::Result<Picture> crop(const Picture& source, Rect area) {
  const Rect r = area.intersect(Rect{0, 0, source.width(), source.height()});
  if (r.empty()) return base::make_error(base::error::kInvalidData, "the part to copy lies outside the picture");
  base::Result<Picture> part = make_picture(static_cast<uint64_t>(r.width()), static_cast<uint64_t>(r.height()));
  // A failed allocation returns make_picture's own error unchanged.
  if (!part) return part;
  for (int y = r.top; y < r.bottom; ++y) {
    // Each row of the part is copied in one piece from the source row, starting at its left edge.
    std::memcpy(part->row(y - r.top), source.pixel(r.left, y), static_cast<size_t>(r.width()) * kBytesPerPixel);
  }
  return part;
}

}  // namespace varnel::ui
