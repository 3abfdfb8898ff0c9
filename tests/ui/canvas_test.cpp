/*
 * Tests Canvas drawing on Picture pixel buffers: fills clipped by sub-canvases and clip rects,
 * outlines, rounded and framed fills, blending versus copying, pictures drawn at a point or
 * stretched with nearest or smooth filtering, a key colour, constant opacity and crop. Results are
 * read back as '#'/'.' maps of one colour or as source indices carried in the red channel of a
 * numbered row. Rects are left, top, right, bottom with right and bottom exclusive, as the fill of
 * {1, 1, 3, 2} marking two pixels of row 1 shows.
 */
#include "ui/canvas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picture_fixtures.h"
#include "ui/blend.h"

namespace varnel::ui {
namespace {

constexpr Color kPureRed{255, 0, 0, 255};
constexpr Color kPureBlue{0, 0, 255, 255};
constexpr Color kPureWhite{255, 255, 255, 255};
constexpr Color kPureBlack{0, 0, 0, 255};
// Green differs from Color{255, 1, 255, 255} by one, which the key tests use to show the key match
// is exact.
constexpr Color kMagenta{255, 0, 255, 255};

// Converts the Color to the fixture's Rgba so testing::solid builds the picture.
Picture filled(int width, int height, Color color) {
  return testing::solid(width, height, {color.r, color.g, color.b, color.a});
}

// The pixels of one colour as a picture-sized map of '#' and '.', rows separated by '/'.
std::string map_of(const Picture& picture, Color color) {
  std::string out;
  for (int y = 0; y < picture.height(); ++y) {
    if (y > 0) out += '/';
    for (int x = 0; x < picture.width(); ++x) {
      const uint8_t* p = picture.pixel(x, y);
      // Alpha is part of the compare, so a translucent red is not counted as red.
      out += Color{p[kRed], p[kGreen], p[kBlue], p[kAlpha]} == color ? '#' : '.';
    }
  }
  return out;
}

// A one-row picture whose pixel i has red 10 * i: the red channel tells which source pixel
// a target pixel took.
Picture numbered_row(int width) {
  Picture row = make_picture(width, 1).value();
  for (int x = 0; x < width; ++x) {
    uint8_t* p = row.pixel(x, 0);
    // 10 * x stays below 256 for the widths of at most 8 used here.
    p[kRed] = static_cast<uint8_t>(10 * x);
    p[kAlpha] = kOpaque;
  }
  return row;
}

std::vector<int> source_indices(const Picture& picture) {
  std::vector<int> out;
  for (int x = 0; x < picture.width(); ++x) {
    const uint8_t* p = picture.pixel(x, 0);
    // Red 20 gives index 2; alpha 0 marks a pixel nothing was drawn on, since the tests rely on a
    // fresh make_picture target being transparent.
    out.push_back(p[kAlpha] == 0 ? -1 : p[kRed] / 10);
  }
  return out;
}

TEST(ColorTest, design_colours_are_bgr_integers) {
  struct Case {
    uint32_t bgr;
    Color color;
  };
  // 3453944 is 0x34B3F8: its low byte is red and its high byte blue, hence {0xF8, 0xB3, 0x34}.
  for (const Case& c : {Case{3453944, {0xF8, 0xB3, 0x34, 255}}, Case{5329407, {0xFF, 0x51, 0x51, 255}},
                        Case{16185078, {246, 246, 246, 255}}, Case{16712191, {255, 1, 255, 255}},
                        Case{11921371, {219, 231, 181, 255}}, Case{0, {0, 0, 0, 255}}}) {
    EXPECT_EQ(color_from_bgr(c.bgr), c.color) << c.bgr;
    EXPECT_EQ(bgr_of(c.color), c.bgr);
  }
  // A top byte is ignored and alpha comes out 255.
  EXPECT_EQ(color_from_bgr(0xFF123456), (Color{0x56, 0x34, 0x12, 255}));
}

struct ClipCase {
  const char* name;
  Rect sub;   // empty: the whole canvas
  Rect clip;  // empty: no further clip
  Rect fill;
  const char* map;  // of a 6 x 4 picture
};

class CanvasClipTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(CanvasClipTest, fill_touches_only_the_visible_part) {
  const ClipCase& c = GetParam();
  Picture picture = filled(6, 4, kPureBlack);
  Canvas whole(picture);
  // sub() moves the origin to the sub rect's top left and clips to it; clip_to then takes
  // coordinates relative to that origin.
  Canvas canvas = c.sub.empty() ? whole : whole.sub(c.sub);
  if (!c.clip.empty()) canvas.clip_to(c.clip);
  canvas.fill(c.fill, kPureRed);
  EXPECT_EQ(map_of(picture, kPureRed), c.map);
}

// In clip_in_sub_coordinates the sub starts at (1, 1), so clip column 1 is picture column 2,
// filled on rows 1 to 3; sub_beyond_the_picture keeps only the 2 x 2 corner inside the 6 x 4
// picture; an inverted rect fills nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasClipTest,
    ::testing::Values(
        ClipCase{"inside", {}, {}, {1, 1, 3, 2}, "....../.##.../....../......"},
        ClipCase{"beyond_every_edge", {}, {}, {-5, -5, 50, 50}, "######/######/######/######"},
        ClipCase{"past_the_corner", {}, {}, {4, 2, 9, 9}, "....../....../....##/....##"},
        ClipCase{"inverted_rect", {}, {}, {3, 3, 1, 1}, "....../....../....../......"},
        ClipCase{"sub_moves_the_origin", {2, 1, 6, 4}, {}, {0, 0, 2, 1}, "....../..##../....../......"},
        ClipCase{"sub_clips_to_its_bounds", {2, 1, 4, 3}, {}, {-1, -1, 9, 9}, "....../..##../..##../......"},
        ClipCase{"sub_beyond_the_picture", {4, 2, 10, 10}, {}, {0, 0, 9, 9}, "....../....../....##/....##"},
        ClipCase{"clip_in_sub_coordinates", {1, 1, 6, 4}, {1, 0, 2, 9}, {0, 0, 9, 9}, "....../..#.../..#.../..#..."},
        ClipCase{"disjoint_clip", {}, {0, 0, 2, 2}, {3, 3, 6, 4}, "....../....../....../......"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, clip_and_pixel_read_in_canvas_coordinates) {
  Picture picture = filled(6, 4, kPureBlack);
  Canvas canvas = Canvas(picture).sub(Rect{2, 1, 5, 3});
  // The clip is reported in sub coordinates: the 3 x 2 rect {2, 1, 5, 3} becomes {0, 0, 3, 2}.
  EXPECT_EQ(canvas.clip(), (Rect{0, 0, 3, 2}));
  canvas.fill(Rect{0, 0, 1, 1}, kPureRed);
  EXPECT_EQ(canvas.pixel({0, 0}), kPureRed);
  EXPECT_EQ(canvas.pixel({-1, 0}), kTransparent);  // outside the clip though inside the picture
  // x = 3 is the clip's exclusive right edge, so it reads as transparent.
  EXPECT_EQ(canvas.pixel({3, 0}), kTransparent);
}

TEST(CanvasTest, frame_draws_the_outline_inside_the_rect) {
  Picture picture = filled(6, 4, kPureBlack);
  Canvas canvas(picture);
  canvas.frame(Rect{0, 0, 5, 4}, kPureRed);
  // The one-pixel outline stays inside {0, 0, 5, 4}, so column 5 is untouched and the inner 3 x 2
  // keeps black.
  EXPECT_EQ(map_of(picture, kPureRed), "#####./#...#./#...#./#####.");
  Picture small = filled(4, 4, kPureBlack);
  // A width of 2 on each side of a 4 x 4 rect leaves no inside, so every pixel is red.
  Canvas(small).frame(Rect{0, 0, 4, 4}, kPureRed, 2);
  EXPECT_EQ(map_of(small, kPureRed), "####/####/####/####");
}

TEST(CanvasTest, rounded_fill_cuts_its_corners_by_the_radius) {
  Picture picture = filled(10, 8, kPureBlack);
  Canvas(picture).fill_rounded(Rect{0, 0, 10, 8}, kPureRed, 4);
  // With radius 4 on a 10 x 8 rect the corner cuts shrink row by row: two pixels at each end of
  // the top and bottom rows, one on the next rows, none on the middle four.
  EXPECT_EQ(map_of(picture, kPureRed),
            "..######../.########./##########/##########/##########/##########/.########./..######..");
  // A radius past half the shorter side is cut down to it; no radius is a plain fill.
  Picture small = filled(6, 4, kPureBlack);
  // 100 is cut to 2, half of the shorter side 4, so one pixel goes at each corner.
  Canvas(small).fill_rounded(Rect{0, 0, 6, 4}, kPureRed, 100);
  EXPECT_EQ(map_of(small, kPureRed), ".####./######/######/.####.");
  Picture square = filled(3, 2, kPureBlack);
  Canvas(square).fill_rounded(Rect{0, 0, 3, 2}, kPureRed, 0);
  EXPECT_EQ(map_of(square, kPureRed), "###/###");
  // A framed one: the border follows the rounded edge, the fill lies inside it.
  Picture panel = filled(8, 6, kPureBlack);
  // The first colour fills and the second borders: blue inside, red along the rounded edge.
  Canvas(panel).fill_framed_rounded(Rect{0, 0, 8, 6}, kPureBlue, kPureRed, 3);
  EXPECT_EQ(map_of(panel, kPureRed), ".######./##....##/#......#/#......#/##....##/.######.");
  EXPECT_EQ(map_of(panel, kPureBlue), "......../..####../.######./.######./..####../........");
}

TEST(CanvasTest, translucent_fill_blends_and_copy_fill_replaces) {
  Picture picture = filled(2, 1, kPureBlue);
  Canvas canvas(picture);
  canvas.fill(Rect{0, 0, 1, 1}, kPureRed.with_alpha(128));
  canvas.fill(Rect{1, 0, 2, 1}, kTransparent, Blend::kCopy);
  // Half red over opaque blue: 255·128/255 = 128 red and 255·127/255 = 127 blue.
  EXPECT_EQ(canvas.pixel({0, 0}), (Color{128, 0, 127, 255}));
  EXPECT_EQ(canvas.pixel({1, 0}), kTransparent);
}

TEST(CanvasTest, picture_at_a_point_is_clipped_at_the_edges) {
  Picture source = filled(2, 2, kPureRed);
  source.pixel(1, 1)[kGreen] = 255;
  Picture picture = filled(3, 3, kPureBlack);
  // Drawn at (-1, -1), only source pixel (1, 1), red with green added, lands on (0, 0); the other
  // three fall outside.
  Canvas(picture).draw(source, Point{-1, -1});
  EXPECT_EQ(Canvas(picture).pixel({0, 0}), (Color{255, 255, 0, 255}));
  EXPECT_EQ(map_of(picture, kPureBlack), ".##/###/###");
}

struct StretchCase {
  const char* name;
  int source_width;
  Rect from;
  Rect to;  // on a target row of 8
  Filter filter;
  std::vector<int> indices;  // source pixel per target pixel, -1 where nothing was drawn
};

class CanvasStretchTest : public ::testing::TestWithParam<StretchCase> {};

TEST_P(CanvasStretchTest, target_pixels_take_the_expected_source_pixels) {
  const StretchCase& c = GetParam();
  Picture target = make_picture(8, 1).value();
  // Each target pixel takes the source pixel under its centre: for four_to_five the centres 0.5 to
  // 4.5 times 4/5 give 0.4, 1.2, 2.0, 2.8 and 3.6, so indices 0, 1, 2, 2, 3.
  Canvas(target).draw(numbered_row(c.source_width), c.from, c.to, DrawStyle{.filter = c.filter});
  EXPECT_EQ(source_indices(target), c.indices);
}

// In double_cut_on_the_left target column 0 is column 3 of the 8-wide span, centre 3.5 times 1/2 =
// 1.75, so source 1 as without the clip; from_beyond_the_source keeps its 1:1 scale and leaves the
// two pixels past the source blank.
INSTANTIATE_TEST_SUITE_P(
    Cases, CanvasStretchTest,
    ::testing::Values(
        StretchCase{"same_size", 4, {0, 0, 4, 1}, {2, 0, 6, 1}, Filter::kNearest, {-1, -1, 0, 1, 2, 3, -1, -1}},
        StretchCase{"double", 4, {0, 0, 4, 1}, {0, 0, 8, 1}, Filter::kNearest, {0, 0, 1, 1, 2, 2, 3, 3}},
        StretchCase{"four_to_five", 4, {0, 0, 4, 1}, {0, 0, 5, 1}, Filter::kNearest, {0, 1, 2, 2, 3, -1, -1, -1}},
        StretchCase{"four_to_three", 4, {0, 0, 4, 1}, {0, 0, 3, 1}, Filter::kNearest, {0, 2, 3, -1, -1, -1, -1, -1}},
        StretchCase{"half", 8, {0, 0, 8, 1}, {0, 0, 4, 1}, Filter::kNearest, {1, 3, 5, 7, -1, -1, -1, -1}},
        // Clipping must not change which source pixel a target pixel takes.
        StretchCase{
            "double_cut_on_the_left", 4, {0, 0, 4, 1}, {-3, 0, 5, 1}, Filter::kNearest, {1, 2, 2, 3, 3, -1, -1, -1}},
        StretchCase{
            "double_cut_on_the_right", 4, {0, 0, 4, 1}, {4, 0, 12, 1}, Filter::kNearest, {-1, -1, -1, -1, 0, 0, 1, 1}},
        StretchCase{
            "part_of_the_source", 4, {1, 0, 3, 1}, {0, 0, 4, 1}, Filter::kNearest, {1, 1, 2, 2, -1, -1, -1, -1}},
        StretchCase{
            "from_beyond_the_source", 4, {2, 0, 6, 1}, {0, 0, 4, 1}, Filter::kNearest, {2, 3, -1, -1, -1, -1, -1, -1}},
        StretchCase{"empty_from", 4, {2, 0, 2, 1}, {0, 0, 4, 1}, Filter::kNearest, {-1, -1, -1, -1, -1, -1, -1, -1}},
        StretchCase{"empty_to", 4, {0, 0, 4, 1}, {3, 0, 3, 1}, Filter::kNearest, {-1, -1, -1, -1, -1, -1, -1, -1}},
        StretchCase{
            "smooth_growth_is_nearest", 4, {0, 0, 4, 1}, {0, 0, 8, 1}, Filter::kSmooth, {0, 0, 1, 1, 2, 2, 3, 3}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CanvasTest, smooth_shrink_averages_by_alpha) {
  Picture source = make_picture(6, 1).value();
  const Color pixels[] = {kPureBlack, kPureWhite, kPureRed, kPureRed, kPureWhite, kTransparent};
  for (int x = 0; x < 6; ++x) store(source.pixel(x, 0), pixels[x]);
  Picture target = make_picture(3, 1).value();
  // Pairs are averaged: black and white give grey 128, two reds stay red, white and transparent
  // give white at alpha 128.
  Canvas(target).draw(source, Rect{0, 0, 6, 1}, Rect{0, 0, 3, 1},
                      DrawStyle{.blend = Blend::kCopy, .filter = Filter::kSmooth});
  Canvas canvas(target);
  EXPECT_EQ(canvas.pixel({0, 0}), (Color{128, 128, 128, 255}));
  EXPECT_EQ(canvas.pixel({1, 0}), kPureRed);
  // A transparent neighbour thins the colour out; it does not darken it.
  EXPECT_EQ(canvas.pixel({2, 0}), (Color{255, 255, 255, 128}));
}

TEST(CanvasTest, key_colour_is_left_out_whatever_its_alpha) {
  Picture source = make_picture(4, 1).value();
  const Color pixels[] = {kMagenta, kPureRed, kMagenta.with_alpha(0), Color{255, 1, 255, 255}};
  for (int x = 0; x < 4; ++x) store(source.pixel(x, 0), pixels[x]);
  Picture target = filled(4, 1, kPureBlue);
  // Magenta with alpha 0 is skipped too, though kCopy writes transparent pixels elsewhere.
  Canvas(target).draw(source, Point{0, 0}, DrawStyle{.key = kMagenta, .blend = Blend::kCopy});
  EXPECT_EQ(map_of(target, kPureBlue), "#.#.");
  // {255, 1, 255} misses the key by one in green and is drawn.
  EXPECT_EQ(Canvas(target).pixel({3, 0}), (Color{255, 1, 255, 255}));
}

TEST(CanvasTest, key_colour_applies_to_stretched_drawing) {
  Picture source = make_picture(2, 1).value();
  store(source.pixel(0, 0), kMagenta);
  store(source.pixel(1, 0), kPureRed);
  Picture target = filled(4, 1, kPureBlue);
  // The key holds while stretching: source pixel 0 covers target 0 and 1, which stay blue.
  Canvas(target).draw(source, Rect{0, 0, 2, 1}, Rect{0, 0, 4, 1}, DrawStyle{.key = kMagenta});
  EXPECT_EQ(map_of(target, kPureRed), "..##");
}

TEST(CanvasTest, constant_opacity_multiplies_pixel_alpha) {
  struct Case {
    Color source;
    uint8_t opacity;
    Color expected;  // over opaque blue
  };
  // Opacity multiplies pixel alpha: alpha 128 at opacity 128 gives 64, so red 255·64/255 = 64 and
  // blue 255·191/255 = 191.
  for (const Case& c : {Case{kPureRed, 255, kPureRed}, Case{kPureRed, 128, {128, 0, 127, 255}},
                        Case{kPureRed, 0, kPureBlue}, Case{kPureRed.with_alpha(128), 128, {64, 0, 191, 255}}}) {
    Picture source = filled(1, 1, c.source);
    Picture target = filled(1, 1, kPureBlue);
    Canvas(target).draw(source, Point{0, 0}, DrawStyle{.opacity = c.opacity});
    EXPECT_EQ(Canvas(target).pixel({0, 0}), c.expected) << int{c.opacity};
  }
}

TEST(CanvasTest, copy_replaces_and_over_keeps_what_is_behind_a_transparent_picture) {
  const Picture clear = filled(1, 1, kTransparent);
  Picture over = filled(1, 1, kPureBlue);
  // The default blend keeps what lies behind a fully transparent source, where kCopy below
  // replaces it.
  Canvas(over).draw(clear, Point{0, 0});
  EXPECT_EQ(Canvas(over).pixel({0, 0}), kPureBlue);
  Picture copied = filled(1, 1, kPureBlue);
  Canvas(copied).draw(clear, Point{0, 0}, DrawStyle{.blend = Blend::kCopy});
  EXPECT_EQ(Canvas(copied).pixel({0, 0}), kTransparent);
}

// Drawing into a transparent off-screen buffer and then drawing the buffer must look like
// drawing straight onto the surface.
TEST(CanvasTest, off_screen_buffer_composes_like_direct_drawing) {
  const Picture first = filled(1, 1, Color{255, 0, 0, 128});
  const Picture second = filled(1, 1, Color{0, 255, 0, 100});
  // The composed colour may differ from the direct one by one per channel, but must come out
  // opaque like it.
  for (const Color background : {kPureBlue, kPureWhite, Color{40, 80, 120, 255}}) {
    Picture direct = filled(1, 1, background);
    Canvas(direct).draw(first, Point{0, 0});
    Canvas(direct).draw(second, Point{0, 0});

    Picture buffer = make_picture(1, 1).value();
    Canvas(buffer).draw(first, Point{0, 0});
    Canvas(buffer).draw(second, Point{0, 0});
    Picture composed = filled(1, 1, background);
    Canvas(composed).draw(buffer, Point{0, 0});

    const Color a = Canvas(direct).pixel({0, 0});
    const Color b = Canvas(composed).pixel({0, 0});
    EXPECT_NEAR(a.r, b.r, 1);
    EXPECT_NEAR(a.g, b.g, 1);
    EXPECT_NEAR(a.b, b.b, 1);
    EXPECT_EQ(b.a, 255);
  }
}

TEST(CanvasTest, crop_copies_the_part_inside_the_picture) {
  Picture source = testing::pattern(5, 4, true);
  // {3, 2, 9, 9} on a 5 x 4 picture keeps columns 3 to 4 and rows 2 to 3, so pixel (1, 1) of the
  // part is (4, 3) of the source.
  const Picture part = crop(source, Rect{3, 2, 9, 9}).value();
  ASSERT_EQ(part.width(), 2);
  ASSERT_EQ(part.height(), 2);
  EXPECT_EQ(testing::pixel_at(part, 1, 1), testing::pixel_at(source, 4, 3));
  // A rect starting at x = 5, the picture's right edge, has nothing inside, and crop fails.
  EXPECT_FALSE(crop(source, Rect{5, 0, 9, 9}).ok());
}

}  // namespace
}  // namespace varnel::ui
