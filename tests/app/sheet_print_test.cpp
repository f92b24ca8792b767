// The printed sheet, checked on the page as it comes out.
#include "app/sheet_print.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPrintDialog>
#include <QPrinter>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/main_window.h"
#include "app_fixture.h"
#include "control/map_control.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

constexpr int kDpi = 300;
// An A4 page at 300 dots per inch.
constexpr int kPageWidth = 2480, kPageHeight = 3508;

class SheetPrintTest : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    f = test::WriteAppFixture(dir.path());
    form = std::make_unique<TQXForm>(TStartupOptions{f.dir, false});
    form->show();
    form->SetMainViewSize(300, 300, true);
    form->FormCreate(false);
  }
  // The page as the print job leaves it: white paper at 300 dpi.
  QImage PrintedPage() {
    QImage page(kPageWidth, kPageHeight, QImage::Format_RGB32);
    page.fill(Qt::white);
    const int dpm = int(std::lround(kDpi / 0.0254));
    page.setDotsPerMeterX(dpm);
    page.setDotsPerMeterY(dpm);
    form->MainMapControl().PrintTo(page);
    return page;
  }
  static bool Dark(const QImage& img, int x, int y) { return qGray(img.pixel(x, y)) < 64; }

  test::TempDir dir;
  test::AppFixture f;
  std::unique_ptr<TQXForm> form;
};

TEST_F(SheetPrintTest, TheLayoutFollowsTheDotsPerCentimetre) {
  const TSheetLayout s = SheetLayout(118, kPageWidth, kPageHeight);
  EXPECT_EQ(s.Half, 59);
  EXPECT_EQ(s.MapArea, (TRect{118, 118, kPageWidth - 118, kPageHeight - 236}));
  EXPECT_EQ(s.OuterFrame, (TRect{59, 59, kPageWidth - 59, kPageHeight - 177}));
  EXPECT_EQ(s.DateAt, (TPoint{65, 65}));
  EXPECT_EQ(s.CreditAt, (TPoint{118, std::int16_t(kPageHeight - 59)}));
}

TEST_F(SheetPrintTest, ThePrintedPageHoldsTheFramedSheet) {
  const QImage page = PrintedPage();
  EXPECT_EQ(form->MainMapControl().PrintDotsPerCm, 118);
  const int midX = kPageWidth / 2, midY = kPageHeight / 2;
  // The heavy outer frame: 15 dots wide, centred 59 dots in from three edges and 177
  // above the bottom; paper outside it.
  for (int d = -7; d <= 7; ++d) {
    EXPECT_TRUE(Dark(page, 59 + d, midY)) << d;
    EXPECT_TRUE(Dark(page, kPageWidth - 59 - 1 + d, midY)) << d;
    EXPECT_TRUE(Dark(page, midX, 59 + d)) << d;
    EXPECT_TRUE(Dark(page, midX, kPageHeight - 177 - 1 + d)) << d;
  }
  for (int x : {59 - 10, 59 + 10}) EXPECT_FALSE(Dark(page, x, midY)) << x;
  EXPECT_FALSE(Dark(page, midX, kPageHeight - 177 + 10));
  EXPECT_FALSE(Dark(page, 10, 10));
  // The thin inner frame along the map area, 3 dots wide.
  for (int d = -1; d <= 1; ++d) {
    EXPECT_TRUE(Dark(page, 118 + d, midY + 301)) << d;
    EXPECT_TRUE(Dark(page, midX + 301, kPageHeight - 236 - 1 + d)) << d;
  }
  EXPECT_FALSE(Dark(page, 118 - 5, midY + 301));
  // The map is inside the map area: the fixture's white land leaves it paper-coloured
  // at the middle, while the town's outline is drawn somewhere inside.
  int ink = 0;
  for (int y = 130; y < kPageHeight - 250; y += 7)
    for (int x = 130; x < kPageWidth - 130; x += 7) ink += Dark(page, x, y) ? 1 : 0;
  EXPECT_GT(ink, 0);
  // The date starts at (65, 65): one line of text between the outer frame's top line
  // and the inner frame, beginning at the left.
  int dateInk = 0, dateLeft = kPageWidth;
  for (int y = 67; y < 112; ++y)
    for (int x = 67; x < 900; ++x)
      if (Dark(page, x, y)) {
        ++dateInk;
        dateLeft = std::min(dateLeft, x);
      }
  EXPECT_GT(dateInk, 50);
  EXPECT_LT(dateLeft, 80);
  for (int x = 67; x < 900; ++x) EXPECT_FALSE(Dark(page, x, 112)) << x;
  // The credit line in the bottom margin, below the outer frame.
  int creditInk = 0;
  for (int y = kPageHeight - 59; y < kPageHeight - 20; ++y)
    for (int x = 118; x < 900; ++x) creditInk += Dark(page, x, y) ? 1 : 0;
  EXPECT_GT(creditInk, 20);
  for (int y = kPageHeight - 59; y < kPageHeight; ++y) EXPECT_FALSE(Dark(page, 100, y)) << y;
}

TEST_F(SheetPrintTest, ThePdfIsOneA4PageTitledWithTheWindowCaption) {
  const std::string file = dir.path().string() + "/sheet.pdf";
  PrintSheetToPdf(form->MainMapControl(), file, kDpi, form->Printer().docName());
  std::ifstream in(file, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  const std::string pdf = bytes.str();
  EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
  EXPECT_EQ(form->Printer().docName(), QStringLiteral("VORN MAP: ") + form->windowTitle());
  // One page, A4 portrait (595 x 842 points).
  std::size_t pages = 0;
  for (std::size_t at = pdf.find("/Type /Page\n"); at != std::string::npos;
       at = pdf.find("/Type /Page\n", at + 1))
    ++pages;
  EXPECT_EQ(pages, 1u);
  EXPECT_NE(pdf.find("/MediaBox [0 0 595"), std::string::npos);
  EXPECT_EQ(form->MainMapControl().PrintDotsPerCm, 118);

  EXPECT_THROW(PrintSheetToPdf(form->MainMapControl(), dir.path().string() + "/no/dir/x.pdf", kDpi, "t"),
               std::runtime_error);
}

TEST_F(SheetPrintTest, ThePrintSetupButtonOpensThePrinterSetup) {
  QString title;
  QTimer::singleShot(0, [&] {
    if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
      title = d->windowTitle();
      d->reject();
    }
  });
  QTest::mouseClick(form->PrintSetup(), Qt::LeftButton);
  EXPECT_EQ(title, QString::fromUtf8("Настройка принтера"));
}

}  // namespace
}  // namespace qx
