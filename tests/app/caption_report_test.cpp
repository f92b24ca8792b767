#include "app/caption_report.h"

#include <gtest/gtest.h>

#include <QImage>

#include "qt_app.h"

namespace qx {
namespace {

// A picture of the view's format with captions set on it as a paint sets them.
struct Picture {
  Picture() : image(300, 120, QImage::Format_RGB16) {
    image.fill(Qt::white);
    canvas.Begin(&image);
  }
  void SetFont(TColor colour) {
    canvas.SetBrushStyle(bsClear);
    canvas.SetFontName("TIMES NEW ROMAN CYR");
    canvas.SetFontSize(16);
    canvas.SetFontStyle(fsBold);
    canvas.SetFontColor(colour);
    canvas.SetTextAlign(TA_CENTER | TA_TOP);
    canvas.SetEscapement(0);
  }
  void Caption(int x, int y, const std::string& text, TColor colour) {
    SetFont(colour);
    canvas.TextOut(x, y, text);
    log.Add(canvas, x, y, text, "41000000", 3);
  }
  void Cover(const TRect& r, TColor colour) {
    canvas.SetBrushStyle(bsSolid);
    canvas.SetBrushColor(colour);
    canvas.FillRect(r);
  }
  std::vector<TCaptionFinding> Findings() {
    canvas.End();
    return FindCoveredCaptions(log.Captions(), image);
  }
  QImage image;
  TCanvas canvas;
  TCaptionLog log;
};

TEST(CaptionReport, ACaptionIsCoveredOnlyWhenLaterDrawingHidesIt) {
  test::App();
  struct Case {
    const char* what;
    int coverRight;  // 0: nothing drawn over the caption
    bool second;     // a second caption set across the first, in the same colour
    bool covered;
  };
  const Case cases[] = {
      {"drawn last", 0, false, false},
      {"a sliver of its edge", 105, false, false},
      {"half of it under an area", 150, false, true},
      {"another name across it", 0, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p;
    p.Caption(150, 40, "Mokroslavl", clBlack);
    if (c.second) p.Caption(170, 44, "Lebyazhye", clBlack);
    const TRect box = p.log.Captions()[0].Box;
    if (c.coverRight) p.Cover({box.Left - 2, box.Top - 2, c.coverRight, box.Bottom + 2}, RGB(0, 128, 255));
    const auto findings = p.Findings();
    ASSERT_FALSE(findings.empty());
    EXPECT_GT(findings[0].Ink, 20);
    EXPECT_EQ(findings[0].IsCovered(), c.covered) << findings[0].Covered << " of " << findings[0].Ink;
  }
}

TEST(CaptionReport, LinesCarryTextClassKindBoxAndState) {
  test::App();
  Picture p;
  p.Caption(150, 40, "\xC2\xE0\xE4\xF3\xF6", clBlack);  // "Вадуц" in code page 1251
  const auto findings = p.Findings();
  const TRect b = findings.at(0).Caption.Box;
  EXPECT_EQ(FormatCaptionReport(findings), "Вадуц\t41000000\t3\t" + std::to_string(b.Left) + "\t" +
                                               std::to_string(b.Top) + "\t" + std::to_string(b.Right) + "\t" +
                                               std::to_string(b.Bottom) + "\tclear\t" +
                                               std::to_string(findings[0].Caption.Height) + "\t21.0\t0\t" +
                                               std::to_string(findings[0].Caption.Width) + "\t0\n");
  EXPECT_GT(findings[0].Caption.Height, 16);
  EXPECT_EQ(b.Top, 40);
  EXPECT_NEAR((b.Left + b.Right) / 2.0, 150, 1);
}

TEST(CaptionReport, ALineUnderANameCrossesItUnlessAHaloKeepsItOff) {
  test::App();
  struct Case {
    const char* what;
    bool line;  // a line drawn across the caption before it
    int halo;   // pixels of a white band drawn around the letters
    TColor colour;
    bool crossed;
    double contrastMin, contrastMax;
    bool dots = false;  // a ground of one dark pixel in every 4 x 4
  };
  const Case cases[] = {
      {"on a plain ground", false, 0, clBlack, false, 20.9, 21.1},
      {"a line under it", true, 0, clBlack, true, 20.9, 21.1},
      {"a line under its halo", true, 2, clBlack, false, 20.9, 21.1},
      {"silver on white", false, 0, RGB(192, 192, 192), false, 1.7, 1.9},
      {"on a ground of lone dots", false, 0, clBlack, false, 20.9, 21.1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Picture p;
    if (c.line) {
      p.canvas.SetPenColor(RGB(200, 0, 0));
      p.canvas.SetPenStyle(psSolid);
      p.canvas.SetPenWidth(2);
      p.canvas.MoveTo(20, 50);
      p.canvas.LineTo(280, 52);
    }
    if (c.dots)
      for (int y = 0; y < 120; y += 4)
        for (int x = 0; x < 300; x += 4) p.canvas.SetPixel(x, y, RGB(0, 100, 0));
    if (c.halo) {
      for (int dy = -c.halo; dy <= c.halo; ++dy)
        for (int dx = -c.halo; dx <= c.halo; ++dx) {
          p.SetFont(clWhite);
          p.canvas.TextOut(150 + dx, 40 + dy, std::string("Mokroslavl"));
        }
    }
    p.Caption(150, 40, "Mokroslavl", c.colour);
    const auto findings = p.Findings();
    ASSERT_EQ(findings.size(), 1u);
    EXPECT_EQ(findings[0].IsCrossed(), c.crossed) << findings[0].Crossed << " of " << findings[0].Ring;
    EXPECT_GE(findings[0].Contrast, c.contrastMin);
    EXPECT_LE(findings[0].Contrast, c.contrastMax);
  }
}

}  // namespace
}  // namespace qx
