// The band drawn around a name's letters: the letters spread by every offset within its
// radius, whatever the font, turn, alignment, origin and clip, and the same when the
// picture is shared out among threads by bands of rows.
#include "platform/band_paint.h"
#include "platform/canvas.h"
#include "platform/halo_band.h"

#include "qt_app.h"

#include <gtest/gtest.h>

#include <QString>

#include <functional>
#include <string>
#include <vector>

namespace qx {
namespace {

constexpr TColor kHalo = RGB(250, 240, 200);

struct HaloCase {
  const char* font;
  int size;
  TFontStyles style;
  unsigned align;
  int turn;  // tenths of a degree
  int radius;
  int x, y;  // the reference point
  QString text;
};

void SetFont(TCanvas& canvas, const HaloCase& c) {
  canvas.SetFontName(c.font);
  canvas.SetFontSize(c.size);
  canvas.SetFontStyle(c.style);
  canvas.SetTextAlign(c.align);
  canvas.SetEscapement(c.turn);
  canvas.SetBrushStyle(bsClear);
  canvas.SetFontColor(kHalo);
}

// The band as it is defined: the text at every offset within the radius.
void HaloByOffsets(TCanvas& canvas, const HaloCase& c) {
  for (int dy = -c.radius; dy <= c.radius; ++dy)
    for (int dx = -c.radius; dx <= c.radius; ++dx)
      if ((dx || dy) && WithinHalo(dx, dy, c.radius)) canvas.TextOut(c.x + dx, c.y + dy, c.text);
}

QImage Draw(const HaloCase& c, bool byOffsets, const std::function<void(TCanvas&)>& setUp = {}) {
  QImage image(260, 180, QImage::Format_RGB32);
  image.fill(QColor(40, 90, 160));
  TCanvas canvas(&image);
  if (setUp) setUp(canvas);
  SetFont(canvas, c);
  if (byOffsets)
    HaloByOffsets(canvas, c);
  else
    canvas.HaloTextOut(c.x, c.y, c.text, c.radius);
  canvas.SetFontColor(clBlack);
  canvas.TextOut(c.x, c.y, c.text);
  canvas.End();
  return image;
}

std::vector<HaloCase> Cases() {
  const QString cyrillic = QString::fromUtf8("Вадуц-Шаан");
  const QString accented = QString::fromUtf8("Ménétrier Ölçü");
  return {
      {"Arial CYR", 10, 0, TA_LEFT | TA_TOP, 0, 1, 20, 30, cyrillic},
      {"Arial CYR", 10, 0, TA_CENTER | TA_BASELINE, 0, 2, 130, 90, accented},
      {"TIMES NEW ROMAN CYR", 14, fsItalic, TA_RIGHT | TA_BOTTOM, 0, 3, 240, 170, cyrillic},
      {"Arial CYR", 9, fsBold, TA_CENTER | TA_BASELINE, 900, 2, 130, 90, cyrillic},
      {"Arial CYR", 11, 0, TA_CENTER | TA_BASELINE, 450, 2, 130, 90, accented},
      {"Arial CYR", 12, fsBold | fsItalic, TA_LEFT | TA_TOP, 3150, 4, 40, 40, cyrillic},
      {"Arial CYR", 8, 0, TA_CENTER | TA_BASELINE, 1800, 1, 130, 90, QString::fromUtf8("у")},
      {"Arial CYR", 10, fsUnderline, TA_LEFT | TA_BASELINE, 200, 2, 60, 120, accented},
      // Large enough that the turned letters are filled as outlines.
      {"Arial CYR", 60, 0, TA_CENTER | TA_BASELINE, 300, 2, 130, 120, QString::fromUtf8("Шв")},
      // Letters the map's face lacks or that take shaping, drawn by the system's fonts.
      {"Arial CYR", 12, 0, TA_CENTER | TA_BASELINE, 0, 2, 130, 90, QString::fromUtf8("سلام 東京 ₪")},
      {"Arial CYR", 12, 0, TA_CENTER | TA_BASELINE, 600, 2, 130, 90, QString::fromUtf8("سلام 東京")},
      // Across the image's edges and wholly beyond them.
      {"Arial CYR", 12, 0, TA_LEFT | TA_TOP, 0, 3, -30, -6, cyrillic},
      {"Arial CYR", 12, 0, TA_LEFT | TA_BASELINE, 1350, 3, 250, 175, cyrillic},
      {"Arial CYR", 12, 0, TA_LEFT | TA_TOP, 0, 2, 400, 50, cyrillic},
  };
}

TEST(HaloText, SpreadsTheLettersByEveryOffsetWithinTheRadius) {
  test::App();
  for (const HaloCase& c : Cases()) {
    SCOPED_TRACE(c.text.toStdString() + " turn " + std::to_string(c.turn) + " radius " +
                 std::to_string(c.radius) + " size " + std::to_string(c.size));
    EXPECT_EQ(Draw(c, false), Draw(c, true));
    // Moved by an origin and cut by a clip, the band is cut where the letters are.
    auto originAndClip = [](TCanvas& canvas) {
      canvas.SetOrigin(7, -5);
      canvas.SetClipRect(TRect{30, 40, 150, 120});
    };
    EXPECT_EQ(Draw(c, false, originAndClip), Draw(c, true, originAndClip));
    // An inverting pen and an opaque box are drawn as the band is defined.
    EXPECT_EQ(Draw(c, false, [](TCanvas& canvas) { canvas.SetPenMode(pmNotXor); }),
              Draw(c, true, [](TCanvas& canvas) { canvas.SetPenMode(pmNotXor); }));
  }
}

TEST(HaloText, AnOpaqueBoxIsDrawnAtEveryOffsetToo) {
  test::App();
  HaloCase c = Cases()[1];
  auto opaque = [](TCanvas& canvas) {
    canvas.SetFontName("Arial CYR");
    canvas.SetBrushColor(RGB(200, 20, 20));
  };
  auto draw = [&](bool byOffsets) {
    QImage image(260, 180, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    SetFont(canvas, c);
    opaque(canvas);
    if (byOffsets)
      HaloByOffsets(canvas, c);
    else
      canvas.HaloTextOut(c.x, c.y, c.text, c.radius);
    canvas.End();
    return image;
  };
  EXPECT_EQ(draw(false), draw(true));
}

TEST(HaloText, NoRadiusDrawsNothingAndAHugeOneIsBounded) {
  test::App();
  const HaloCase c = Cases()[0];
  QImage plain(260, 180, QImage::Format_RGB32);
  plain.fill(QColor(40, 90, 160));
  for (int radius : {0, -3}) {
    QImage image = plain;
    TCanvas canvas(&image);
    SetFont(canvas, c);
    canvas.HaloTextOut(c.x, c.y, c.text, radius);
    canvas.End();
    EXPECT_EQ(image, plain) << radius;
  }
  auto halo = [&](int radius) {
    QImage image = plain;
    TCanvas canvas(&image);
    SetFont(canvas, c);
    canvas.HaloTextOut(c.x, c.y, c.text, radius);
    canvas.End();
    return image;
  };
  EXPECT_EQ(halo(1000000), halo(TCanvas::kMaxHaloPixels));
}

TEST(HaloText, SpreadKeepsToTheDisc) {
  // One pixel spread: the disc of each radius, a corner more at radius 1.
  struct Row {
    int radius;
    std::vector<const char*> rows;
  };
  const std::vector<Row> table = {
      {0, {".....", ".....", "..#..", ".....", "....."}},
      {1, {".....", ".###.", ".###.", ".###.", "....."}},
      {2, {".###.", "#####", "#####", "#####", ".###."}},
  };
  for (const Row& r : table) {
    QImage dot(5, 5, QImage::Format_ARGB32_Premultiplied);
    dot.fill(Qt::transparent);
    dot.setPixel(2, 2, qRgba(255, 255, 255, 255));
    const QImage band = SpreadLetters(dot, r.radius, qRgb(1, 2, 3));
    for (int y = 0; y < 5; ++y)
      for (int x = 0; x < 5; ++x)
        EXPECT_EQ(band.pixel(x, y), r.rows[std::size_t(y)][x] == '#' ? qRgba(1, 2, 3, 255) : 0u)
            << "radius " << r.radius << " at " << x << "," << y;
  }
  // Letters at the image's edge spread only as far as the image reaches.
  QImage edge(3, 2, QImage::Format_RGB32);  // no alpha: every pixel counts
  edge.fill(Qt::black);
  const QImage band = SpreadLetters(edge, 2, qRgb(9, 9, 9));
  EXPECT_EQ(band.size(), edge.size());
  EXPECT_EQ(band.pixel(2, 1), qRgba(9, 9, 9, 255));
  EXPECT_TRUE(SpreadLetters(QImage(), 2, 0).isNull());
}

TEST(HaloText, BandedPaintDrawsTheSameBands) {
  test::App();
  auto paint = [](int threads) {
    QImage image(333, 517, QImage::Format_RGB32);
    image.fill(QColor(40, 90, 160));
    TCanvas canvas(&image);
    canvas.SetClipRect(TRect{3, 5, 330, 512});
    TBandPainter bands;
    bands.SetThreads(threads);
    EXPECT_TRUE(bands.Paint(
        canvas,
        [&] {
          for (int i = 0; i < 90; ++i) {
            const HaloCase c{i % 2 ? "TIMES NEW ROMAN CYR" : "Arial CYR",
                             7 + i % 12,
                             TFontStyles(i % 3 ? fsBold : 0),
                             i % 2 ? TA_CENTER | TA_BASELINE : TA_LEFT | TA_TOP,
                             (i * 370) % 3600,
                             1 + i % 4,
                             (i * 41) % 333,
                             (i * 67) % 517,
                             QString::fromUtf8("Триезен") + QString::number(i)};
            SetFont(canvas, c);
            canvas.HaloTextOut(c.x, c.y, c.text, c.radius);
            canvas.SetFontColor(clBlack);
            canvas.TextOut(c.x, c.y, c.text);
          }
        },
        [] { return true; }));
    canvas.End();
    return image;
  };
  const QImage alone = paint(1);
  for (int threads : {3, 8}) EXPECT_EQ(paint(threads), alone) << threads << " threads";
}

}  // namespace
}  // namespace qx
