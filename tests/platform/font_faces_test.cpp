#include "platform/font_faces.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QThread>
#include <QTransform>

#include <cmath>

#include "platform/canvas.h"
#include "qt_app.h"

namespace qx {
namespace {

// The font the canvas draws a map text with.
QFont MapFont(const QString& family, int pixelSize, bool bold, bool italic, bool underline) {
  QFont f(family);
  f.setPixelSize(pixelSize);
  f.setBold(bold);
  f.setItalic(italic);
  f.setUnderline(underline);
  f.setStyleStrategy(QFont::StyleStrategy(QFont::NoAntialias | QFont::PreferMatch));
  f.setKerning(false);
  return f;
}

QImage Blank() {
  QImage image(420, 260, QImage::Format_RGB32);
  image.fill(Qt::white);
  return image;
}

void Prepare(QPainter& p, double turn) {
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setRenderHint(QPainter::TextAntialiasing, false);
  p.setPen(Qt::black);
  p.translate(200, 130);
  if (turn != 0) p.rotate(-turn);
}

struct Style {
  const char* family;
  bool bold, italic, underline;
};

// A face drawn at a size it was not loaded at gives the picture and the metrics that a
// font matched for that size gives.
TEST(FontFaces, EverySizeDrawsAsTheFontMatchedForIt) {
  test::App();
  const Style styles[] = {{"Liberation Serif", true, false, true},
                          {"Liberation Serif", false, true, true},
                          {"Liberation Sans", false, false, false},
                          {"Liberation Sans", true, true, false}};
  const QString texts[] = {QStringLiteral("Вадуц"), QStringLiteral("Schaan fi ffl WAVAT"),
                           QStringLiteral("Ёлки-Палки № 7, «мост» — 1…2"), QStringLiteral("ул. Щорса"),
                           QStringLiteral("Ïëó ÆØ ß éçà")};
  const int sizes[] = {5, 9, 13, 17, 24, 40, 63, 80};
  const double turns[] = {0, 30, 90, 333.3};
  for (const Style& s : styles)
    for (int px : sizes)
      for (const QString& text : texts)
        for (double turn : turns) {
          SCOPED_TRACE(testing::Message() << s.family << " bold " << s.bold << " italic " << s.italic << " "
                                          << px << "px '" << text.toStdString() << "' at " << turn);
          const QFont font = MapFont(QString::fromLatin1(s.family), px, s.bold, s.italic, s.underline);
          const QRawFont* face = TFontFaces::At(font);
          ASSERT_NE(face, nullptr);
          TFaceText laid;
          ASSERT_TRUE(TFontFaces::Layout(*face, text, s.underline, false, laid));
          const QFontMetrics metrics(font);
          EXPECT_EQ(qRound(laid.width), metrics.horizontalAdvance(text));
          EXPECT_EQ(qRound(face->ascent()), metrics.ascent());
          EXPECT_EQ(qRound(face->descent()), metrics.descent());
          EXPECT_EQ(qRound(face->maxCharWidth()), metrics.maxWidth());

          QImage expected = Blank(), drawn = Blank();
          {
            QPainter p(&expected);
            Prepare(p, turn);
            p.setFont(font);
            p.drawText(QPoint(-60, 0), text);
          }
          {
            QPainter p(&drawn);
            Prepare(p, turn);
            if (!TFontFaces::DrawsAsQFont(laid, p.transform())) continue;
            TFontFaces::Draw(p, QPointF(-60, 0), laid);
          }
          EXPECT_TRUE(drawn == expected);
        }
}

// Captions at more angles than Qt keeps glyphs for per engine, drawn twice over (the
// second time from what the first kept), each come out as QFont draws them.
TEST(FontFaces, TextsTurnedAtManyAnglesDrawAsQFontEveryTime) {
  test::App();
  const QString text = QStringLiteral("Вадуц Schaan");
  const int sizes[] = {9, 17, 40};
  for (int round = 0; round < 2; ++round)
    for (int px : sizes)
      for (int tenths = 0; tenths < 3600; tenths += 75) {
        SCOPED_TRACE(testing::Message() << "round " << round << " " << px << "px at " << tenths / 10.0);
        const QFont font = MapFont(QStringLiteral("Liberation Sans"), px, px == 17, false, false);
        const QRawFont* face = TFontFaces::At(font);
        ASSERT_NE(face, nullptr);
        TFaceText laid;
        ASSERT_TRUE(TFontFaces::Layout(*face, text, false, false, laid));
        QImage expected = Blank(), drawn = Blank();
        {
          QPainter p(&expected);
          Prepare(p, tenths / 10.0);
          p.setFont(font);
          p.drawText(QPoint(-60, 0), text);
        }
        {
          QPainter p(&drawn);
          Prepare(p, tenths / 10.0);
          const QRawFont* own = TFontFaces::Turned(font, *face, p.transform());
          // Only a turn needs an engine of its own.
          EXPECT_EQ(own == nullptr, tenths == 0);
          if (own) laid.run.setRawFont(*own);
          TFontFaces::Draw(p, QPointF(-60, 0), laid);
        }
        EXPECT_TRUE(drawn == expected);
      }
}

// Zooming moves captions through ever new sizes and angles, and each face keeps the
// glyphs it drew: a thread keeps a bounded number of them, and the one in use (asked for
// between all the others) is never the one put out.
TEST(FontFaces, AThreadKeepsABoundedNumberOfSizesAndTurnsTheLatestUsedAmongThem) {
  test::App();
  const QString family = QStringLiteral("Liberation Sans");
  const QRawFont* inUse = TFontFaces::At(MapFont(family, 12, false, false, false));
  ASSERT_NE(inUse, nullptr);
  for (int px = 13; px < 13 + 3 * int(TFontFaces::kSizedFaces); ++px) {
    ASSERT_NE(TFontFaces::At(MapFont(family, px, false, false, false)), nullptr) << px;
    ASSERT_EQ(TFontFaces::At(MapFont(family, 12, false, false, false)), inUse) << px;
    EXPECT_LE(TFontFaces::SizedFacesKept(), TFontFaces::kSizedFaces) << px;
  }
  EXPECT_EQ(inUse->pixelSize(), 12);
  EXPECT_EQ(TFontFaces::SizedFacesKept(), TFontFaces::kSizedFaces);

  const QFont font = MapFont(family, 14, false, false, false);
  const QRawFont* face = TFontFaces::At(font);
  ASSERT_NE(face, nullptr);
  const auto turn = [](double degrees) {
    QTransform t;
    t.rotate(degrees);
    return t;
  };
  const QRawFont* turned = TFontFaces::Turned(font, *face, turn(30));
  ASSERT_NE(turned, nullptr);
  for (int k = 1; k <= 3 * int(TFontFaces::kTurnedFaces); ++k) {
    ASSERT_NE(TFontFaces::Turned(font, *face, turn(30 + k * 0.1)), nullptr) << k;
    ASSERT_EQ(TFontFaces::Turned(font, *face, turn(30)), turned) << k;
    EXPECT_LE(TFontFaces::TurnedFacesKept(), TFontFaces::kTurnedFaces) << k;
  }
  EXPECT_EQ(TFontFaces::TurnedFacesKept(), TFontFaces::kTurnedFaces);
}

TEST(FontFaces, TextsAFaceCannotDrawGlyphForGlyphAreLeftToQFont) {
  test::App();
  const QRawFont* face = TFontFaces::At(MapFont("Liberation Sans", 16, false, false, false));
  ASSERT_NE(face, nullptr);
  TFaceText laid;
  EXPECT_FALSE(TFontFaces::Layout(*face, QString(), false, false, laid));
  EXPECT_FALSE(TFontFaces::Layout(*face, QStringLiteral("a\u00ADb"), false, false, laid));  // soft hyphen
  EXPECT_FALSE(TFontFaces::Layout(*face, QStringLiteral("a\tb"), false, false, laid));
  EXPECT_FALSE(TFontFaces::Layout(*face, QStringLiteral("\uFFFD"), false, false, laid));   // no such glyph
  EXPECT_FALSE(TFontFaces::Layout(*face, QStringLiteral("e\u0301"), false, false, laid));  // a mark
  EXPECT_TRUE(TFontFaces::Layout(*face, QStringLiteral("Abc"), false, false, laid));
  EXPECT_EQ(TFontFaces::At(MapFont("Liberation Sans", 0, false, false, false)), nullptr);
}

TEST(FontFaces, ImagesAreDrawnFromFacesPrintersAndPdfFilesKeepTheSystemsFonts) {
  test::App();
  const QFont font = MapFont("Liberation Sans", 16, false, false, false);
  QImage image(10, 10, QImage::Format_RGB32);
  EXPECT_NE(TFontFaces::At(font, &image), nullptr);
  QBuffer buffer;
  buffer.open(QIODevice::WriteOnly);
  QPdfWriter pdf(&buffer);
  EXPECT_EQ(TFontFaces::At(font, &pdf), nullptr);
}

TEST(FontFaces, EachThreadHasFacesOfItsOwn) {
  test::App();
  const QFont font = MapFont("Liberation Serif", 21, true, false, false);
  const QRawFont* here = TFontFaces::At(font);
  const QRawFont* there = nullptr;
  bool valid = false;
  std::unique_ptr<QThread> t(QThread::create([&] {
    there = TFontFaces::At(font);
    valid = there && there->isValid() && there->pixelSize() == 21;
  }));
  t->start();
  t->wait();
  ASSERT_NE(here, nullptr);
  EXPECT_EQ(here, TFontFaces::At(font));
  EXPECT_NE(here, there);
  EXPECT_TRUE(valid);
}

}  // namespace
}  // namespace qx

namespace qx {
namespace {

// A name in a script the map's faces lack (Chinese, Arabic) is drawn in a system font
// that has it: each letter its own glyph, not the same empty box.
TEST(FontFallback, LettersTheMapFacesLackAreDrawnFromAFontThatHasThem) {
  test::App();
  auto ink = [](const QString& text) {
    QImage image(120, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    TCanvas canvas(&image);
    canvas.SetFontName("TIMES NEW ROMAN CYR");
    canvas.SetFontSize(24);
    canvas.SetBrushStyle(bsClear);
    canvas.TextOut(10, 10, text);
    canvas.End();
    return image;
  };
  const std::pair<const char*, const char*> pairs[] = {{"東", "京"}, {"ب", "ع"}, {"Ω", "Ж"}};
  for (const auto& [a, b] : pairs) {
    const QImage x = ink(QString::fromUtf8(a)), y = ink(QString::fromUtf8(b));
    EXPECT_NE(x, y) << a << " " << b;
    QImage blank(120, 60, QImage::Format_RGB32);
    blank.fill(Qt::white);
    EXPECT_NE(x, blank) << a;
  }
}

}  // namespace
}  // namespace qx
