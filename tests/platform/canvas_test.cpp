#include "platform/canvas.h"

#include "qt_app.h"

#include <QFontInfo>
#include <QFontMetrics>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace qx {
namespace {

constexpr TColor kRed = RGB(255, 0, 0);
constexpr TColor kGray = RGB(128, 128, 128);
constexpr TColor kBlue = RGB(0, 0, 255);

// A white 96-dpi image with a canvas on it.
class CanvasTest : public ::testing::Test {
protected:
  explicit CanvasTest(int w = 64, int h = 64) : image_(w, h, QImage::Format_RGB32) {
    test::App();
    image_.fill(Qt::white);
    image_.setDotsPerMeterX(3780);
    image_.setDotsPerMeterY(3780);
    canvas_.Begin(&image_);
  }

  TColor At(int x, int y) const { return canvas_.GetPixel(x, y); }

  // Pixels of the image's rectangle r that satisfy `pred`.
  int Count(const TRect& r, const std::function<bool(TColor)>& pred) const {
    int n = 0;
    for (int y = r.Top; y < r.Bottom; ++y)
      for (int x = r.Left; x < r.Right; ++x)
        if (pred(At(x, y))) ++n;
    return n;
  }

  QImage image_;
  TCanvas canvas_;
};

TEST(ColorTest, RedIsTheLowByteAndConvertsToQColor) {
  EXPECT_EQ(RGB(1, 2, 3), 0x030201u);
  const QColor c = ToQColor(RGB(21, 2, 255));
  EXPECT_EQ(c.red(), 21);
  EXPECT_EQ(c.green(), 2);
  EXPECT_EQ(c.blue(), 255);
  EXPECT_EQ(FromQColor(c), RGB(21, 2, 255));
  EXPECT_EQ(ToQColor(0xFF000000u | RGB(9, 8, 7)), QColor(9, 8, 7));  // high byte ignored
}

TEST(RectTest, IntersectAndUnion) {
  EXPECT_EQ(IntersectRect({0, 0, 10, 10}, {5, 5, 20, 20}), (TRect{5, 5, 10, 10}));
  EXPECT_EQ(IntersectRect({0, 0, 10, 10}, {10, 0, 20, 10}), TRect{});  // touching edges share no pixel
  EXPECT_EQ(UnionRect({}, {1, 2, 3, 4}), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(UnionRect({0, 0, 2, 2}, {5, 5, 6, 6}), (TRect{0, 0, 6, 6}));
}

// ---------------------------------------------------------------- brushes

TEST_F(CanvasTest, PatternZeroBitsTakeTheTextColourAndOneBitsAreWhite) {
  // Diagonal rows and a half-filled row, so that the bit order shows.
  const TPatternBrush pattern({0xFE, 0xFD, 0xFB, 0xF7, 0xEF, 0xDF, 0xBF, 0x0F});
  image_.fill(Qt::black);
  canvas_.SetBrushPattern(&pattern);
  canvas_.SetTextColor(kBlue);
  canvas_.FillRect({0, 0, 32, 32});
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const bool one = (pattern.Rows()[std::size_t(y % 8)] >> (7 - x % 8)) & 1;
      ASSERT_EQ(At(x, y), one ? clWhite : kBlue) << "pixel " << x << "," << y;
    }
  // Row 7 (0x0F): the left half in the text colour, the right half white.
  EXPECT_EQ(At(0, 7), kBlue);
  EXPECT_EQ(At(7, 7), clWhite);
  // Row 0 (0xFE): only the rightmost pixel is a 0 bit.
  EXPECT_EQ(At(7, 0), kBlue);
  EXPECT_EQ(At(6, 0), clWhite);

  // Another colour later with the same pattern object.
  canvas_.SetTextColor(kRed);
  canvas_.FillRect({0, 0, 8, 8});
  EXPECT_EQ(At(7, 0), kRed);
  EXPECT_EQ(At(6, 0), clWhite);
}

TEST_F(CanvasTest, PatternFillsPolygonsOpaque) {
  const TPatternBrush allOnes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
  const TPatternBrush allZeros({0, 0, 0, 0, 0, 0, 0, 0});
  image_.fill(Qt::black);
  canvas_.SetPenStyle(psClear);
  canvas_.SetTextColor(kRed);
  const TPoint square[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}};
  canvas_.SetBrushPattern(&allOnes);
  canvas_.Polygon(square, 4);
  EXPECT_EQ(At(10, 10), clWhite);
  canvas_.SetBrushPattern(&allZeros);
  canvas_.Polygon(square, 4);
  EXPECT_EQ(At(10, 10), kRed);
}

TEST_F(CanvasTest, BrushColourAndStyleSettersInteract) {
  const TPatternBrush pattern({0, 0, 0, 0, 0, 0, 0, 0});
  canvas_.SetBrushColor(kRed);
  canvas_.SetBrushPattern(&pattern);
  EXPECT_EQ(canvas_.BrushStyle(), bsPattern);
  EXPECT_EQ(canvas_.BrushColor(), clWhite);

  canvas_.SetBrushColor(kGray);  // a colour removes the pattern
  EXPECT_EQ(canvas_.BrushStyle(), bsSolid);
  EXPECT_EQ(canvas_.BrushPattern(), nullptr);
  canvas_.FillRect({0, 0, 4, 4});
  EXPECT_EQ(At(1, 1), kGray);

  canvas_.SetBrushStyle(bsClear);  // clear turns the colour white
  EXPECT_EQ(canvas_.BrushColor(), clWhite);
  image_.fill(Qt::black);
  canvas_.FillRect({0, 0, 4, 4});
  EXPECT_EQ(At(1, 1), clBlack);

  canvas_.SetBrushStyle(bsHorizontal);  // a hatch keeps its colour
  canvas_.SetBrushColor(kRed);
  EXPECT_EQ(canvas_.BrushStyle(), bsHorizontal);
  canvas_.SetBrushStyle(bsClear);
  canvas_.SetBrushColor(kRed);  // a colour on a clear brush makes it solid
  EXPECT_EQ(canvas_.BrushStyle(), bsSolid);
}

struct HatchCase {
  TBrushStyle style;
  const char* name;
  // Whether (x, y) lies on a hatch line, up to the line's offset within the 8-pixel tile.
  std::function<int(int x, int y)> phase;
};

TEST_F(CanvasTest, HatchesDrawLinesInTheBrushColourAndLeaveTheBackground) {
  const HatchCase cases[] = {
      {bsHorizontal, "horizontal", [](int, int y) { return y % 8; }},
      {bsVertical, "vertical", [](int x, int) { return x % 8; }},
      {bsFDiagonal, "forward diagonal", [](int x, int y) { return ((x - y) % 8 + 8) % 8; }},
      {bsBDiagonal, "backward diagonal", [](int x, int y) { return (x + y) % 8; }},
  };
  const TRect area{0, 0, 32, 32};
  for (const HatchCase& c : cases) {
    SCOPED_TRACE(c.name);
    image_.fill(ToQColor(kGray));
    canvas_.SetBrushColor(kRed);
    canvas_.SetBrushStyle(c.style);
    canvas_.FillRect(area);
    // Every pixel is red or untouched gray, and one phase of the tile is red throughout.
    std::vector<int> redPerPhase(8, 0), allPerPhase(8, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) {
        const TColor p = At(x, y);
        ASSERT_TRUE(p == kRed || p == kGray);
        ++allPerPhase[std::size_t(c.phase(x, y))];
        if (p == kRed) ++redPerPhase[std::size_t(c.phase(x, y))];
      }
    int fullPhases = 0;
    for (int i = 0; i < 8; ++i) {
      EXPECT_TRUE(redPerPhase[std::size_t(i)] == 0 ||
                  redPerPhase[std::size_t(i)] == allPerPhase[std::size_t(i)])
          << "phase " << i;
      if (redPerPhase[std::size_t(i)] > 0) ++fullPhases;
    }
    EXPECT_EQ(fullPhases, 1);
  }
}

TEST_F(CanvasTest, CrossHatchesLeaveGapsBetweenTheirLines) {
  for (TBrushStyle style : {bsCross, bsDiagCross}) {
    image_.fill(ToQColor(kGray));
    canvas_.SetBrushColor(kBlue);
    canvas_.SetBrushStyle(style);
    canvas_.FillRect({0, 0, 32, 32});
    const int blue = Count({0, 0, 32, 32}, [](TColor p) { return p == kBlue; });
    const int gray = Count({0, 0, 32, 32}, [](TColor p) { return p == kGray; });
    EXPECT_GT(blue, 32 * 2 * 4 - 64) << int(style);
    EXPECT_GT(gray, 32 * 32 / 2) << int(style);
    EXPECT_EQ(blue + gray, 32 * 32);
  }
}

// ---------------------------------------------------------------- pens

struct PenCase {
  int width;
  int firstRow;  // rows the horizontal line covers
  int lastRow;
};

TEST_F(CanvasTest, PenWidthZeroAndOneDrawOnePixelWide) {
  const PenCase cases[] = {{0, 20, 20}, {1, 20, 20}, {3, 19, 21}};
  for (const PenCase& c : cases) {
    SCOPED_TRACE(c.width);
    image_.fill(Qt::white);
    canvas_.SetPenColor(clBlack);
    canvas_.SetPenWidth(c.width);
    const TPoint line[] = {{10, 20}, {40, 20}};
    canvas_.Polyline(line, 2);
    for (int y = 15; y <= 25; ++y) {
      const bool inside = y >= c.firstRow && y <= c.lastRow;
      EXPECT_EQ(At(25, y), inside ? clBlack : clWhite) << "row " << y;
    }
  }
}

TEST_F(CanvasTest, ThinLinesLeaveTheirEndPixel) {
  canvas_.SetPenWidth(0);
  const TPoint line[] = {{10, 5}, {20, 5}};
  canvas_.Polyline(line, 2);
  EXPECT_EQ(At(10, 5), clBlack);
  EXPECT_EQ(At(19, 5), clBlack);
  EXPECT_EQ(At(20, 5), clWhite);

  canvas_.MoveTo(10, 8);
  canvas_.LineTo(20, 8);
  EXPECT_EQ(At(10, 8), clBlack);
  EXPECT_EQ(At(19, 8), clBlack);
  EXPECT_EQ(At(20, 8), clWhite);
  EXPECT_EQ(canvas_.PenPos(), QPoint(20, 8));
}

TEST_F(CanvasTest, PenStylesBreakOrSuppressTheLine) {
  struct Case {
    TPenStyle style;
    bool gaps;
    bool any;
  };
  const Case cases[] = {{psSolid, false, true},      {psDash, true, true},       {psDot, true, true},
                        {psDashDot, true, true},     {psDashDotDot, true, true}, {psClear, true, false},
                        {psInsideFrame, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.style));
    image_.fill(Qt::white);
    canvas_.SetPenWidth(1);
    canvas_.SetPenStyle(c.style);
    canvas_.SetBrushStyle(bsClear);
    const TPoint line[] = {{0, 30}, {64, 30}};
    canvas_.Polyline(line, 2);
    const int ink = Count({0, 30, 64, 31}, [](TColor p) { return p == clBlack; });
    EXPECT_EQ(ink > 0, c.any);
    EXPECT_EQ(ink < 64, c.gaps);
  }
}

TEST_F(CanvasTest, BrokenPensPaintTheirGapsWithTheBrushUnlessItIsClear) {
  static const TPatternBrush pattern({0, 0, 0, 0, 0, 0, 0, 0});
  struct Case {
    const char* what;
    TPenStyle pen;
    int width;
    std::function<void(TCanvas&)> brush;
    TColor gap;  // the colour between the dashes, on a grey background
  };
  const Case cases[] = {
      {"clear brush", psDash, 1, [](TCanvas& c) { c.SetBrushStyle(bsClear); }, kGray},
      {"solid brush", psDash, 1, [](TCanvas& c) { c.SetBrushColor(kBlue); }, kBlue},
      {"dotted, wide", psDot, 3, [](TCanvas& c) { c.SetBrushColor(kRed); }, kRed},
      {"hatched brush", psDashDot, 1,
       [](TCanvas& c) {
         c.SetBrushColor(kBlue);
         c.SetBrushStyle(bsCross);
       },
       kBlue},
      {"pattern brush", psDashDotDot, 1, [](TCanvas& c) { c.SetBrushPattern(&pattern); }, clWhite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (int shape = 0; shape < 3; ++shape) {
      image_.fill(QColor(128, 128, 128));
      canvas_.SetPenColor(clBlack);
      canvas_.SetPenWidth(c.width);
      canvas_.SetPenStyle(c.pen);
      c.brush(canvas_);
      // Along row 30: a polyline, the top edge of a polygon, the top edge of a rectangle.
      const TPoint line[] = {{0, 30}, {64, 30}};
      const TPoint area[] = {{0, 30}, {63, 30}, {63, 50}, {0, 50}};
      if (shape == 0) canvas_.Polyline(line, 2);
      if (shape == 1) canvas_.Polygon(area, 4);
      if (shape == 2) canvas_.Rectangle(0, 30, 64, 50);
      const int ink = Count({2, 30, 60, 31}, [](TColor p) { return p == clBlack; });
      const int gaps = Count({2, 30, 60, 31}, [&](TColor p) { return p == c.gap; });
      EXPECT_GT(ink, 0) << "shape " << shape;
      EXPECT_EQ(ink + gaps, 58) << "shape " << shape;
    }
  }
  // The inverting pen of the rubber band keeps its gaps untouched.
  image_.fill(QColor(128, 128, 128));
  canvas_.SetBrushColor(kBlue);
  canvas_.SetPenStyle(psDash);
  canvas_.SetPenWidth(1);
  canvas_.SetPenMode(pmNotXor);
  const TPoint line[] = {{0, 30}, {64, 30}};
  canvas_.Polyline(line, 2);
  EXPECT_EQ(Count({0, 30, 64, 31}, [](TColor p) { return p == kBlue; }), 0);
  canvas_.SetPenMode(pmCopy);
}

// A dash that runs out and back to where it began (a figure whose ends meet) must have
// the same pixels whatever the canvas stroked before: a polyline's dashes are ours and
// keep nothing between lines, a polygon's too, and figures left to Qt's stroker, which
// remembers from its last solid line whether such a figure is to be closed, are settled
// first.
TEST_F(CanvasTest, WideDashesDrawTheSamePixelsWhateverWasStrokedBefore) {
  // The first dash (12 pixels at width 4) runs 6 pixels right and 6 back.
  const TPoint folded[] = {{10, 20}, {16, 20}, {10, 20}, {10, 50}, {40, 50}};
  const TRect area{0, 10, 46, 60};
  auto drawFolded = [&](TCanvas& c, int shape) {
    c.SetPenColor(clBlack);
    c.SetPenStyle(psDash);
    c.SetPenWidth(4);
    c.SetBrushStyle(bsClear);
    if (shape == 0) c.Polyline(folded, 5);
    if (shape == 1) c.Polygon(folded, 5);
  };
  struct Before {
    const char* what;
    std::function<void(TCanvas&)> stroke;  // above the rows compared
  };
  const TPoint elsewhere[] = {{5, 3}, {30, 3}, {30, 6}};
  const Before befores[] = {
      {"a solid polyline", [&](TCanvas& c) { c.Polyline(elsewhere, 3); }},
      {"a solid polygon", [&](TCanvas& c) { c.Polygon(elsewhere, 3); }},
      {"a solid rectangle", [](TCanvas& c) { c.Rectangle(40, 1, 60, 7); }},
      {"a solid polygon, then a text",
       [&](TCanvas& c) {
         c.Polygon(elsewhere, 3);
         c.TextOut(50, 0, std::string_view("x"));
       }},
  };
  for (int shape = 0; shape < 2; ++shape) {
    // What a canvas that has stroked nothing yet draws.
    QImage fresh(64, 64, QImage::Format_RGB32);
    fresh.fill(Qt::white);
    {
      TCanvas c(&fresh);
      drawFolded(c, shape);
    }
    for (const Before& b : befores) {
      SCOPED_TRACE(b.what);
      image_.fill(Qt::white);
      canvas_.SetPenStyle(psSolid);
      canvas_.SetPenWidth(2);
      canvas_.SetPenColor(kRed);
      canvas_.SetBrushColor(kBlue);
      b.stroke(canvas_);
      drawFolded(canvas_, shape);
      int differ = 0;
      for (int y = area.Top; y < area.Bottom; ++y)
        for (int x = area.Left; x < area.Right; ++x) differ += image_.pixel(x, y) != fresh.pixel(x, y);
      EXPECT_EQ(differ, 0) << "shape " << shape;
    }
  }
}

TEST_F(CanvasTest, NotXorDrawnTwiceRestoresThePixels) {
  // A background with many distinct colours.
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) image_.setPixel(x, y, qRgb(x * 4, y * 4, (x * y) & 0xFF));
  const QImage original = image_.copy();

  const TPoint polyline[] = {{5, 40}, {30, 50}, {50, 42}, {60, 60}};
  auto drawAll = [&](TColor pen) {
    canvas_.SetPenMode(pmNotXor);
    canvas_.SetPenColor(pen);
    canvas_.SetPenWidth(1);
    canvas_.SetBrushStyle(bsClear);
    canvas_.Rectangle(4, 4, 30, 20);
    canvas_.Polyline(polyline, 4);
    canvas_.MoveTo(40, 2);
    canvas_.LineTo(60, 30);
    canvas_.Ellipse(35, 5, 55, 25);
  };
  for (TColor pen : {clBlack, RGB(200, 30, 90)}) {
    drawAll(pen);
    ASSERT_NE(image_, original);
    // The frame's corners are inverted, each drawn exactly once.
    for (auto [x, y] : {std::pair{4, 4}, {29, 4}, {4, 19}, {29, 19}, {17, 4}}) {
      const QRgb before = original.pixel(x, y) & 0xFFFFFF;
      const QRgb expected = ~(QRgb(qRgb(GetRValue(pen), GetGValue(pen), GetBValue(pen))) ^ before) & 0xFFFFFF;
      EXPECT_EQ(image_.pixel(x, y) & 0xFFFFFF, expected) << x << "," << y;
    }
    // Polyline vertices too.
    EXPECT_NE(image_.pixel(30, 50), original.pixel(30, 50));
    drawAll(pen);
    EXPECT_EQ(image_, original);
  }
}

TEST_F(CanvasTest, SetPixelCopiesWhateverThePenModeAndStaysInTheClip) {
  canvas_.SetPenMode(pmNotXor);
  canvas_.SetPixel(3, 3, kRed);
  canvas_.SetPixel(3, 3, kRed);
  EXPECT_EQ(At(3, 3), kRed);
  canvas_.SetClipRect({10, 10, 20, 20});
  canvas_.SetPixel(9, 10, kRed);
  canvas_.SetPixel(10, 10, kRed);
  EXPECT_EQ(At(9, 10), clWhite);
  EXPECT_EQ(At(10, 10), kRed);
  // Far outside the image: nothing happens.
  canvas_.ResetClip();
  canvas_.SetPixel(-1, 0, kRed);
  canvas_.SetPixel(64, 64, kRed);
  canvas_.SetPixel(-32768, 32767, kRed);
  EXPECT_EQ(At(63, 63), clWhite);
}

// ---------------------------------------------------------------- figures

TEST_F(CanvasTest, RectangleCoversItsBoundsWithoutRightAndBottom) {
  canvas_.SetPenColor(clBlack);
  canvas_.SetBrushColor(kRed);
  canvas_.Rectangle(10, 10, 20, 16);
  EXPECT_EQ(At(10, 10), clBlack);
  EXPECT_EQ(At(19, 15), clBlack);
  EXPECT_EQ(At(15, 12), kRed);
  EXPECT_EQ(At(20, 12), clWhite);
  EXPECT_EQ(At(15, 16), clWhite);
  EXPECT_EQ(At(9, 9), clWhite);
}

TEST_F(CanvasTest, WideInsideFramePenStaysInsideTheBounds) {
  canvas_.SetPenColor(clBlack);
  canvas_.SetPenWidth(4);
  canvas_.SetBrushStyle(bsClear);
  canvas_.SetPenStyle(psInsideFrame);
  canvas_.Rectangle(10, 10, 40, 40);
  EXPECT_EQ(Count({0, 0, 64, 10}, [](TColor p) { return p != clWhite; }), 0);
  EXPECT_EQ(Count({0, 40, 64, 64}, [](TColor p) { return p != clWhite; }), 0);
  EXPECT_EQ(Count({40, 0, 64, 64}, [](TColor p) { return p != clWhite; }), 0);
  EXPECT_EQ(At(11, 25), clBlack);
  EXPECT_EQ(At(38, 25), clBlack);
  EXPECT_EQ(At(25, 25), clWhite);
}

TEST_F(CanvasTest, EvenOddFillLeavesTheHoleOfASelfOverlappingOutline) {
  canvas_.SetPenStyle(psClear);
  canvas_.SetBrushColor(kBlue);
  // The outer square, then the inner one in the same direction: a winding fill
  // would fill the inner square, the even-odd rule leaves it empty.
  const TPoint figure[] = {{0, 0},   {40, 0},  {40, 40}, {0, 40},  {0, 0},
                           {10, 10}, {30, 10}, {30, 30}, {10, 30}, {10, 10}};
  canvas_.Polygon(figure, 10);
  EXPECT_EQ(At(5, 20), kBlue);
  EXPECT_EQ(At(35, 20), kBlue);
  EXPECT_EQ(At(20, 20), clWhite);

  // A pentagram's middle is covered twice.
  image_.fill(Qt::white);
  const TPoint star[] = {{32, 2}, {50, 60}, {2, 22}, {62, 22}, {14, 60}};
  canvas_.Polygon(star, 5);
  EXPECT_EQ(At(32, 36), clWhite);
  EXPECT_EQ(At(32, 8), kBlue);
}

TEST_F(CanvasTest, DegeneratePointArraysDrawNothing) {
  const TPoint one[] = {{5, 5}};
  canvas_.SetPenWidth(3);
  canvas_.Polyline(one, 1);
  canvas_.Polygon(one, 1);
  canvas_.Polyline(nullptr, 5);
  canvas_.Polyline(one, 0);
  canvas_.Polyline(one, -3);
  EXPECT_EQ(Count({0, 0, 64, 64}, [](TColor p) { return p != clWhite; }), 0);
}

TEST_F(CanvasTest, EllipseStaysInsideItsBounds) {
  canvas_.SetBrushColor(kRed);
  canvas_.Ellipse(10, 10, 17, 17);
  EXPECT_EQ(At(13, 13), kRed);
  EXPECT_EQ(Count({0, 0, 64, 10}, [](TColor p) { return p != clWhite; }), 0);
  EXPECT_EQ(Count({17, 0, 64, 64}, [](TColor p) { return p != clWhite; }), 0);
  EXPECT_EQ(Count({0, 17, 64, 64}, [](TColor p) { return p != clWhite; }), 0);
  EXPECT_EQ(At(10, 10), clWhite);  // the corner of the bounds is outside the circle
}

// ---------------------------------------------------------------- clipping, origin, copies

TEST_F(CanvasTest, ClipBoxReportsTheClipInLogicalPixels) {
  EXPECT_EQ(canvas_.ClipBox(), (TRect{0, 0, 64, 64}));
  canvas_.SetClipRect({10, 10, 20, 20});
  EXPECT_EQ(canvas_.ClipBox(), (TRect{10, 10, 20, 20}));
  canvas_.SetBrushColor(kRed);
  canvas_.FillRect({0, 0, 64, 64});
  EXPECT_EQ(Count({0, 0, 64, 64}, [](TColor p) { return p == kRed; }), 100);
  EXPECT_EQ(At(10, 10), kRed);
  EXPECT_EQ(At(20, 20), clWhite);

  // Moving the origin keeps the clip where it is on the device.
  canvas_.SetOrigin(5, 5);
  EXPECT_EQ(canvas_.ClipBox(), (TRect{5, 5, 15, 15}));
  canvas_.ResetClip();
  EXPECT_EQ(canvas_.ClipBox(), (TRect{-5, -5, 59, 59}));
  canvas_.SetBrushColor(kBlue);
  canvas_.FillRect({0, 0, 1, 1});
  EXPECT_EQ(image_.pixel(5, 5) & 0xFFFFFF, 0x0000FFu);

  // A clip beyond the device is cut to it; one outside gives the empty box.
  canvas_.SetOrigin(0, 0);
  canvas_.SetClipRect({50, 50, 100, 100});
  EXPECT_EQ(canvas_.ClipBox(), (TRect{50, 50, 64, 64}));
  canvas_.SetClipRect({100, 100, 200, 200});
  EXPECT_TRUE(canvas_.ClipBox().IsEmpty());
}

TEST_F(CanvasTest, CopyRectCopiesAndStretchesBetweenCanvases) {
  QImage srcImage(16, 16, QImage::Format_RGB32);
  srcImage.fill(Qt::white);
  TCanvas src(&srcImage);
  src.SetPixel(2, 3, kRed);
  src.SetPixel(3, 3, kBlue);

  canvas_.CopyRect({20, 20, 36, 36}, src, {0, 0, 16, 16});
  EXPECT_EQ(At(22, 23), kRed);
  EXPECT_EQ(At(23, 23), kBlue);

  canvas_.CopyRect({0, 0, 8, 8}, src, {2, 3, 6, 7});  // 4 x 4 onto 8 x 8
  EXPECT_EQ(At(0, 0), kRed);
  EXPECT_EQ(At(1, 1), kRed);
  EXPECT_EQ(At(2, 0), kBlue);
  EXPECT_EQ(At(3, 1), kBlue);

  // The copy ignores the pen mode.
  canvas_.SetPenMode(pmNotXor);
  canvas_.CopyRect({40, 40, 56, 56}, src, {0, 0, 16, 16});
  EXPECT_EQ(At(42, 43), kRed);

  // Within one image.
  canvas_.CopyRect({1, 40, 17, 56}, canvas_, {40, 40, 56, 56});
  EXPECT_EQ(At(3, 43), kRed);
}

TEST_F(CanvasTest, DrawImagePlacesTheImageTopLeft) {
  QImage symbol(4, 4, QImage::Format_ARGB32);
  symbol.fill(Qt::transparent);
  symbol.setPixel(1, 2, qRgba(0, 0, 255, 255));
  canvas_.SetPenMode(pmNotXor);
  canvas_.DrawImage(30, 30, symbol);
  EXPECT_EQ(At(31, 32), kBlue);
  EXPECT_EQ(At(30, 30), clWhite);  // transparent pixels leave the surface
}

// ---------------------------------------------------------------- fonts and text

TEST(FontTest, DataFontNamesResolveToLiberationFamilies) {
  test::App();
  struct Case {
    const char* name;
    const char* family;
  };
  const Case cases[] = {{"Arial CYR", "Liberation Sans"},
                        {"arial cyr", "Liberation Sans"},
                        {"TIMES NEW ROMAN CYR", "Liberation Serif"},
                        {"Times New Roman", "Liberation Serif"},
                        {"MS Sans Serif", "Liberation Sans"},
                        {"Courier New", "Liberation Mono"}};
  QImage image(8, 8, QImage::Format_RGB32);
  TCanvas canvas(&image);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ResolveFontFamily(c.name), QString::fromLatin1(c.family));
    canvas.SetFontName(c.name);
    EXPECT_EQ(QFontInfo(canvas.CurrentFont()).family(), QString::fromLatin1(c.family));
  }
  EXPECT_EQ(ResolveFontFamily("Some Font"), QStringLiteral("Some Font"));
}

TEST(FontTest, PointSizeFollowsThePixelsPerInch) {
  test::App();
  QImage image(8, 8, QImage::Format_RGB32);
  image.setDotsPerMeterX(3780);
  TCanvas canvas(&image);
  EXPECT_EQ(canvas.PixelsPerInch(), 96);
  canvas.SetFontSize(12);
  EXPECT_EQ(canvas.CurrentFont().pixelSize(), 16);
  canvas.SetPixelsPerInch(300);
  EXPECT_EQ(canvas.PixelsPerInch(), 300);
  EXPECT_EQ(canvas.CurrentFont().pixelSize(), 50);
  canvas.SetFontStyle(fsBold | fsStrikeOut);
  const QFont f = canvas.CurrentFont();
  EXPECT_TRUE(f.bold());
  EXPECT_TRUE(f.strikeOut());
  EXPECT_FALSE(f.italic());
  EXPECT_FALSE(f.underline());
}

class TextTest : public CanvasTest {
protected:
  TextTest() : CanvasTest(240, 240) {
    canvas_.SetFontName("Arial CYR");
    canvas_.SetFontSize(14);
    canvas_.SetFontColor(clBlack);
    canvas_.SetBrushStyle(bsClear);
  }

  // Bounding box and centroid of the non-white pixels.
  struct Ink {
    TRect box;
    double cx = 0;
    double cy = 0;
    int count = 0;
  };
  Ink InkOf() const {
    Ink ink;
    ink.box = TRect{1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (int y = 0; y < image_.height(); ++y)
      for (int x = 0; x < image_.width(); ++x)
        if ((image_.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          ink.box = TRect{std::min(ink.box.Left, x), std::min(ink.box.Top, y), std::max(ink.box.Right, x + 1),
                          std::max(ink.box.Bottom, y + 1)};
          ink.cx += x;
          ink.cy += y;
          ++ink.count;
        }
    if (ink.count) {
      ink.cx /= ink.count;
      ink.cy /= ink.count;
    }
    return ink;
  }
};

TEST_F(TextTest, EscapementRotatesCounterClockwiseAboutTheReferencePoint) {
  struct Case {
    int escapement;
    double dirX;  // expected direction of the text from the reference point
    double dirY;
  };
  const Case cases[] = {{0, 1, 0}, {900, 0, -1}, {1800, -1, 0}, {2700, 0, 1}, {3600, 1, 0}, {450, 0.7, -0.7}};
  const std::string text = "MMMMMMMMMM";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.escapement);
    image_.fill(Qt::white);
    canvas_.SetTextAlign(TA_LEFT | TA_BASELINE);
    canvas_.SetEscapement(c.escapement);
    canvas_.TextOut(120, 120, text);
    const Ink ink = InkOf();
    ASSERT_GT(ink.count, 0);
    const double vx = ink.cx - 120;
    const double vy = ink.cy - 120;
    const double len = std::hypot(vx, vy);
    ASSERT_GT(len, 20);
    // The ink's centre lies along the rotated baseline (glyph height shifts it a little).
    EXPECT_GT((vx * c.dirX + vy * c.dirY) / len, 0.9) << vx << "," << vy;
    // Long along the direction, short across it.
    const double along = std::abs(c.dirX) > std::abs(c.dirY) ? ink.box.Width() : ink.box.Height();
    const double across = std::abs(c.dirX) > std::abs(c.dirY) ? ink.box.Height() : ink.box.Width();
    if (c.escapement % 900 == 0) {
      EXPECT_GT(along, 2 * across);
    }
  }
}

TEST_F(TextTest, AlignmentPlacesTheReferencePoint) {
  const std::string text = "Hxg";
  const int width = canvas_.TextWidth(text);

  canvas_.SetTextAlign(TA_LEFT | TA_BOTTOM);
  canvas_.TextOut(100, 100, text);
  Ink ink = InkOf();
  EXPECT_LE(ink.box.Bottom, 100);  // everything above the reference row
  EXPECT_GE(ink.box.Left, 99);
  EXPECT_LE(ink.box.Right, 100 + width + 1);

  image_.fill(Qt::white);
  canvas_.SetTextAlign(TA_CENTER | TA_TOP);
  canvas_.TextOut(100, 100, text);
  ink = InkOf();
  EXPECT_GE(ink.box.Top, 100);  // everything below it
  EXPECT_LT(ink.box.Left, 100);
  EXPECT_GT(ink.box.Right, 100);
  EXPECT_NEAR((ink.box.Left + ink.box.Right) / 2.0, 100, 3);

  image_.fill(Qt::white);
  canvas_.SetTextAlign(TA_LEFT | TA_BASELINE);
  canvas_.TextOut(100, 100, text);
  ink = InkOf();
  EXPECT_LT(ink.box.Top, 100);
  EXPECT_GT(ink.box.Bottom, 100);  // the descender of g
}

TEST_F(TextTest, TextIsOpaqueUnlessTheBrushIsClear) {
  canvas_.SetBrushColor(kRed);
  canvas_.TextOut(10, 10, std::string("abc"));
  EXPECT_GT(Count({0, 0, 240, 240}, [](TColor p) { return p == kRed; }), 20);
  image_.fill(Qt::white);
  canvas_.SetBrushStyle(bsClear);
  canvas_.TextOut(10, 10, std::string("abc"));
  EXPECT_EQ(Count({0, 0, 240, 240}, [](TColor p) { return p == kRed; }), 0);
  EXPECT_GT(Count({0, 0, 240, 240}, [](TColor p) { return p == clBlack; }), 0);
}

TEST_F(TextTest, MeasuresDecodedCp1251Text) {
  // "\xCC\xEE\xF1\xEA\xE2\xE0" is "Москва".
  const std::string moscow = "\xCC\xEE\xF1\xEA\xE2\xE0";
  const QFontMetrics metrics(canvas_.CurrentFont(), &image_);
  EXPECT_EQ(canvas_.TextWidth(moscow), metrics.horizontalAdvance(QString::fromUtf8("Москва")));
  EXPECT_EQ(canvas_.TextExtent(moscow).height(), metrics.height());
  EXPECT_EQ(canvas_.TextWidth(""), 0);
  canvas_.TextOut(10, 10, moscow);
  EXPECT_GT(InkOf().count, 0);
  // Text output makes the font colour the colour of the pattern brush's 0 bits.
  canvas_.SetFontColor(kBlue);
  canvas_.TextOut(10, 10, std::string());
  EXPECT_EQ(canvas_.TextColor(), kBlue);
}

TEST_F(TextTest, NoTextForANonPositiveSize) {
  canvas_.SetFontSize(0);
  canvas_.TextOut(10, 30, std::string("abc"));
  EXPECT_EQ(InkOf().count, 0);
}

}  // namespace
}  // namespace qx
