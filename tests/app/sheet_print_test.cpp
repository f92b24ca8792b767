// The printed sheet, checked on the page as it comes out.
#include "app/sheet_print.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "app/main_window.h"
#include "app/output_file.h"
#include "app/print_scale_dialog.h"
#include "app/viewer_settings.h"
#include "control/control_panel.h"
#include "control/glyphs.h"
#include "control/map_control.h"
#include "file_size_limit.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

constexpr int kDpi = 300;
// An A4 page at 300 dots per inch.
constexpr int kPageWidth = 2480, kPageHeight = 3508;

class SheetPrintTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    Load(300, 300, true);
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

// A print that could not start leaves the window's printer as it was: the setup can
// still choose a PDF file, and the next print goes there and says so.
TEST_F(SheetPrintTest, AFailedPrintLeavesThePrinterForTheSetupsNextChoice) {
  struct Case {
    const char* what;
    bool native;          // no printer chosen (only where the system has none)
    const char* mention;  // a part of the error
  };
  // (Without a printer in the system a print for the printer goes into the offered file:
  // WithoutAPrinterThePrintGoesIntoTheOfferedPdf.)
  const Case cases[] = {
      {"a printer that cannot start", true, "«Настройка принтера»"},
      {"a PDF into a missing folder", false, "no/such/dir/x.pdf"},
  };
  TViewerSettings settings((dir.path() / "settings.ini").string());
  form->SetSettings(&settings);
  QString error, notice;
  form->ErrorBox = [&](const QString& m) { error = m; };
  form->NoticeBox = [&](const QString& m) { notice = m; };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.native && !QPrinterInfo::availablePrinters().isEmpty()) continue;
    // Here there is no printer: the job must fail as a printer's that cannot start.
    if (c.native) {
      TSheetPrintSource failing;
      failing.DataCredit = [this] { return form->DataCredit(); };
      InstallSheetPrinting(form->MainMapControl(), std::move(failing));
    }
    QPrinter& printer = form->Printer();
    printer.setOutputFileName(QString());
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(QString());
    if (!c.native) printer.setOutputFileName(QString::fromStdString(dir.file("no/such/dir/x.pdf")));
    error.clear();
    notice.clear();
    form->MainMapControl().Print();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.mention))) << error.toStdString();
    EXPECT_TRUE(notice.isEmpty());
    if (c.native) {
      EXPECT_TRUE(error.contains(form->PrintSetup()->toolTip()));
    }

    // What the setup does when the user chooses "Print to file (PDF)".
    const std::filesystem::path out = dir.path() / c.what / "sheet.pdf";
    std::filesystem::create_directories(out.parent_path());
    printer.setPrinterName(QString());
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(out.string()));
    ASSERT_EQ(printer.outputFileName().toStdString(), out.string()) << "the setup's choice was refused";
    error.clear();
    form->MainMapControl().Print();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_GT(std::filesystem::file_size(out), 1000u);
    EXPECT_TRUE(notice.contains(QString::fromStdString(out.string()))) << notice.toStdString();
    // The next setup offers the folder this sheet went to.
    EXPECT_EQ(settings.PrintFolder(), out.parent_path().string());
    EXPECT_EQ(QFileInfo(form->DefaultPrintFile()).absolutePath().toStdString(), out.parent_path().string());
  }
  form->SetSettings(nullptr);
}

// Without a printer in the system "Печать" prints into the file the printer setup
// offers, says so, and leaves the window's printer as it was for the setup.
TEST_F(SheetPrintTest, WithoutAPrinterThePrintGoesIntoTheOfferedPdf) {
  TViewerSettings settings((dir.path() / "settings.ini").string());
  const std::filesystem::path folder = dir.path() / "prints";
  std::filesystem::create_directories(folder);
  settings.SetPrintFolder(folder.string());
  form->SetSettings(&settings);
  if (!QPrinterInfo::availablePrinters().isEmpty()) {
    // This machine has printers: the window is told it has none.
    TSheetPrintSource none;
    none.DataCredit = [this] { return form->DataCredit(); };
    none.HasPrinter = [] { return false; };
    none.FallbackPdf = [this] { return form->DefaultPrintFile(); };
    InstallSheetPrinting(form->MainMapControl(), std::move(none));
  }
  QString error, notice;
  form->ErrorBox = [&](const QString& m) { error = m; };
  form->NoticeBox = [&](const QString& m) { notice = m; };
  QPrinter& printer = form->Printer();
  printer.setOutputFileName(QString());
  printer.setOutputFormat(QPrinter::NativeFormat);
  printer.setPrinterName(QString());
  const QString offered = form->DefaultPrintFile();
  ASSERT_EQ(QFileInfo(offered).absolutePath().toStdString(), folder.string());
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    std::filesystem::remove(offered.toStdString());
    error.clear();
    notice.clear();
    form->MainMapControl().Print();
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    ASSERT_TRUE(std::filesystem::exists(offered.toStdString()));
    EXPECT_GT(std::filesystem::file_size(offered.toStdString()), 1000u);
    EXPECT_TRUE(notice.contains(offered)) << notice.toStdString();
    EXPECT_TRUE(notice.contains(QString::fromUtf8("Принтера в системе нет"))) << notice.toStdString();
    // Still no file chosen: the setup offers the same, the next print goes there again.
    EXPECT_TRUE(printer.outputFileName().isEmpty());
  }
  // A PDF chosen in the setup is a PDF chosen: its word says nothing of printers.
  const std::filesystem::path chosen = folder / "chosen.pdf";
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(chosen.string()));
  form->MainMapControl().Print();
  EXPECT_TRUE(std::filesystem::exists(chosen));
  EXPECT_FALSE(notice.contains(QString::fromUtf8("Принтера"))) << notice.toStdString();
  form->SetSettings(nullptr);
}

// At a fixed scale one metre of paper is N metres of ground, around the view's centre,
// also at scales the view itself cannot show; the scale bar under the frame measures
// its round length at that scale.
TEST_F(SheetPrintTest, TheSheetAtAFixedScaleShowsTheGroundTheScalePutsOnIt) {
  TMapView& view = form->MainMapView();
  const double north = (view.NorthMin + view.NorthMax) / 2, east = (view.EastMin + view.EastMax) / 2;
  const double viewScale = view.ScaleDenominator;
  struct Seen {
    double scale = 0, denominator = 0, north = 0, east = 0, eastExtent = 0;
  } seen;
  TCustomMapControl& control = form->MainMapControl();
  control.OnPrint = [&, decorate = control.OnPrint] {
    const TMapView& v = *control.MapView();
    seen = {v.Scale, v.ScaleDenominator, (v.NorthMin + v.NorthMax) / 2, (v.EastMin + v.EastMax) / 2,
            v.EastMax - v.EastMin};
    decorate();
  };
  const TSheetLayout sheet = SheetLayout(118, kPageWidth, kPageHeight);
  struct Case {
    int scale;
    double barMetres;
  };
  for (const Case c : {Case{10000, 200}, Case{25000, 500}, Case{50000, 1000}, Case{100000, 2000}}) {
    SCOPED_TRACE(c.scale);
    form->SetPrintScale(c.scale, false);
    const QImage page = PrintedPage();
    const double dotsPerMetre = kDpi / 0.0254 / c.scale;
    EXPECT_NEAR(seen.denominator, c.scale, 1e-6 * c.scale);
    EXPECT_NEAR(seen.scale, dotsPerMetre, 1e-9);
    EXPECT_NEAR(seen.north, north, 1e-6);
    EXPECT_NEAR(seen.east, east, 1e-6);
    EXPECT_NEAR(seen.eastExtent * seen.scale, sheet.MapArea.Width(), 1);
    // The screen keeps its own area, scale and the limit it may come closer by.
    EXPECT_DOUBLE_EQ(view.ScaleDenominator, viewScale);
    EXPECT_EQ(view.ViewLimit, TQXForm::kMainViewLimit);

    // The bar's top edge: the longest run of ink on its row right of the stated scale.
    const int row = sheet.ScaleAt.y - std::max(2, 118 / 7);
    int longest = 0;
    for (int x = sheet.ScaleAt.x, run = 0; x < kPageWidth; ++x) {
      run = Dark(page, x, row) ? run + 1 : 0;
      longest = std::max(longest, run);
    }
    EXPECT_NEAR(longest, c.barMetres * dotsPerMetre, 2);
  }
  form->SetPrintScale(0, false);
  PrintedPage();
  EXPECT_NEAR(seen.north, north, 1e-6);
  EXPECT_LT(std::abs(seen.denominator - viewScale), viewScale);  // the view's area, fitted to the frame
  EXPECT_GT(seen.eastExtent, view.EastMax - view.EastMin - 1e-6);
}

TEST_F(SheetPrintTest, TheCreditNamesOpenStreetMapsLicenceAndTheScaleIsStated) {
  const QString osm = QString::fromUtf8("© участники OpenStreetMap, ODbL — openstreetmap.org/copyright");
  struct Case {
    const char* credits;
    QString sheet;
  };
  const Case cases[] = {
      {"", ""},
      {"© OpenStreetMap contributors", osm},
      {"Госкартография", QString::fromUtf8("Госкартография")},
      {"© OpenStreetMap contributors; Госкартография", osm + QString::fromUtf8("; Госкартография")},
      {"Госкартография; © openstreetmap contributors; OpenStreetMap",
       QString::fromUtf8("Госкартография; ") + osm},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.credits);
    EXPECT_EQ(SheetDataCredit(QString::fromUtf8(c.credits)), c.sheet);
    const QString line = SheetCreditLine(QString::fromUtf8(c.credits));
    EXPECT_TRUE(line.startsWith(SheetCreditLine()));
    EXPECT_EQ(line.contains(QString::fromUtf8("Данные: ")), !c.sheet.isEmpty());
    EXPECT_EQ(line.contains(QLatin1String("openstreetmap.org")), c.sheet.contains(osm));
  }
  EXPECT_EQ(SheetScaleText(25000), QString::fromUtf8("Масштаб 1 : 25 000"));
  EXPECT_EQ(SheetScaleText(99999.7), QString::fromUtf8("Масштаб 1 : 100 000"));
  EXPECT_EQ(SheetScaleText(1234567.2), QString::fromUtf8("Масштаб 1 : 1 234 567"));
  for (double none : {0.0, -5.0, std::nan(""), HUGE_VAL, 1e300})
    EXPECT_TRUE(SheetScaleText(none).isEmpty()) << none;
}

// The real setup: it offers the map's name in the folder the last PDF went to, and
// choosing "Print to file (PDF)" there prints the 300-dot sheet into that file.
TEST_F(SheetPrintTest, TheSetupOffersTheMapsNameInTheFolderUsedLast) {
  TViewerSettings settings((dir.path() / "settings.ini").string());
  const std::filesystem::path folder = dir.path() / "prints";
  std::filesystem::create_directories(folder);
  settings.SetPrintFolder(folder.string());
  form->SetSettings(&settings);
  const QString expected = QString::fromStdString((folder / "").string()) +
                           SafeFileName(form->windowTitle()) + QStringLiteral(".pdf");
  EXPECT_FALSE(QFileInfo(expected).fileName().contains(':'));
  QString offered;
  bool seen = false;
  QTimer::singleShot(0, [&] {
    auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
    if (!d) return;
    seen = true;
    if (auto* field = d->findChild<QLineEdit*>(QStringLiteral("filename"))) offered = field->text();
    if (auto* printers = d->findChild<QComboBox*>(QStringLiteral("printers")))
      printers->setCurrentIndex(printers->count() - 1);  // the PDF file
    d->accept();
  });
  form->PrintSetupClick();
  ASSERT_TRUE(seen);
  EXPECT_EQ(offered.toStdString(), expected.toStdString());
  EXPECT_EQ(form->Printer().outputFormat(), QPrinter::PdfFormat);
  EXPECT_EQ(form->Printer().outputFileName().toStdString(), expected.toStdString());

  QString error, notice;
  form->ErrorBox = [&](const QString& m) { error = m; };
  form->NoticeBox = [&](const QString& m) { notice = m; };
  form->MainMapControl().Print();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(QFileInfo::exists(expected));
  EXPECT_TRUE(notice.contains(expected)) << notice.toStdString();
  EXPECT_EQ(form->MainMapControl().PrintDotsPerCm, 118);
  form->SetSettings(nullptr);
}

TEST_F(SheetPrintTest, TheOfferedFileNameIsSafeOnEveryFileSystem) {
  EXPECT_EQ(QFileInfo(form->DefaultPrintFile()).fileName(),
            SafeFileName(form->windowTitle()) + QStringLiteral(".pdf"));
  const struct {
    const char* name;
    const char* safe;
  } cases[] = {
      {"Карта QX — demo", "Карта QX - demo"},
      {"VORN MAP: Карта QX — demo", "VORN MAP - Карта QX - demo"},
      {"a/b\\c|d", "a-b-c-d"},
      {"what? *all* \"<of>\" it", "what all of it"},
      {"..hidden", "hidden"},
      {"Карта QX — demo: A/B", "Карта QX - demo - A-B"},
      {"???", "map"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(SafeFileName(QString::fromUtf8(c.name)).toStdString(), c.safe) << c.name;
}

TEST_F(SheetPrintTest, TheDateIsRussianWhateverTheLocale) {
  const QLocale before;
  for (const QLocale& locale : {QLocale::c(), QLocale(QLocale::English, QLocale::UnitedStates),
                                QLocale(QLocale::German, QLocale::Germany)}) {
    QLocale::setDefault(locale);
    EXPECT_EQ(SheetDateTime(QDateTime(QDate(2026, 12, 25), QTime(9, 21, 7))).toStdString(),
              "25 декабря 2026 г. 09:21");
    EXPECT_EQ(SheetDateTime(QDateTime(QDate(2027, 5, 1), QTime(0, 5))).toStdString(), "1 мая 2027 г. 00:05");
  }
  QLocale::setDefault(before);
}

// The page a printer gives the sheet: its size in dots and its resolution.
struct PageOf {
  int width = 0, height = 0, dpiX = 0, dpiY = 0;
  explicit PageOf(const QPrinter& p)
      : width(p.width()), height(p.height()), dpiX(p.logicalDpiX()), dpiY(p.logicalDpiY()) {}
  PageOf() = default;
  bool operator==(const PageOf&) const = default;
};

TEST_F(SheetPrintTest, ThePdfFromTheWindowIsTheSheetOfTheCommandLine) {
  TCustomMapControl& control = form->MainMapControl();
  // One clock for both, so that the dates agree.
  const QDateTime when(QDate(2026, 12, 25), QTime(9, 21));
  InstallSheetPrinting(control, [when] { return when; });
  form->NoticeBox = [](const QString&) {};
  QString error;
  form->ErrorBox = [&](const QString& m) { error = m; };

  // The window, its printer set up for a PDF as the setup leaves it.
  const std::string windowFile = dir.file("window.pdf");
  form->Printer().setOutputFormat(QPrinter::PdfFormat);
  form->Printer().setOutputFileName(QString::fromStdString(windowFile));
  PageOf windowPage;
  const auto announce = control.OnPrinted;
  control.OnPrinted = [&](const QPrinter& job) {
    windowPage = PageOf(job);
    announce(job);
  };
  control.Print();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  ASSERT_TRUE(std::filesystem::exists(windowFile));

  // The command line's sheet at its default resolution.
  const std::string cliFile = dir.file("cli.pdf");
  PrintSheetToPdf(control, cliFile, kSheetDpi, form->Printer().docName());
  ASSERT_TRUE(std::filesystem::exists(cliFile));
  const std::unique_ptr<QPrinter> cli = SheetPdfPrinter(cliFile, kSheetDpi, form->Printer().docName());
  control.OnPreparePrinter(*cli);
  const PageOf cliPage(*cli);

  EXPECT_EQ(windowPage.dpiX, kSheetDpi);
  // The whole A4 paper (595 x 842 points) in dots.
  EXPECT_EQ(windowPage.width, 595 * kSheetDpi / 72);
  EXPECT_EQ(windowPage.height, 842 * kSheetDpi / 72);
  ASSERT_TRUE(windowPage == cliPage);
  // Laid out on the same page at the same resolution, the sheets are one picture.
  auto sheet = [&](const PageOf& page) {
    QImage image(page.width, page.height, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(int(std::lround(page.dpiX / 0.0254)));
    image.setDotsPerMeterY(int(std::lround(page.dpiY / 0.0254)));
    control.PrintTo(image);
    return image;
  };
  const QImage fromWindow = sheet(windowPage);
  EXPECT_TRUE(fromWindow == sheet(cliPage));
  // The heavy frame 59 dots in, 15 wide: the 300-dot sheet.
  EXPECT_TRUE(Dark(fromWindow, 59 - 7, windowPage.height / 2));
  EXPECT_FALSE(Dark(fromWindow, 59 - 10, windowPage.height / 2));
}

// A sheet that does not fit on the disk (a file-size limit stands for a full disk)
// leaves the earlier file as it was and says so, naming the file, from the window and
// from the command line's function alike; nothing of the job is left beside it.
TEST_F(SheetPrintTest, APdfThatDoesNotFitLeavesTheEarlierFile) {
  namespace fs = std::filesystem;
  const fs::path folder = dir.path() / "prints", file = folder / "sheet.pdf";
  fs::create_directories(folder);
  auto names = [&] {
    std::vector<std::string> all;
    for (const auto& e : fs::directory_iterator(folder)) all.push_back(e.path().filename().string());
    return all;
  };
  QString error, notice;
  form->ErrorBox = [&](const QString& m) { error = m; };
  form->NoticeBox = [&](const QString& m) { notice = m; };
  QPrinter& printer = form->Printer();
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file.string()));
  std::ofstream(file) << "the earlier sheet";
  form->MainMapControl().Print();
  ASSERT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_TRUE(notice.contains(QString::fromStdString(file.string()))) << notice.toStdString();
  EXPECT_EQ(names(), std::vector<std::string>{"sheet.pdf"});
  const auto whole = fs::file_size(file);
  ASSERT_GT(whole, 4000u);
  EXPECT_EQ(printer.outputFileName().toStdString(), file.string()) << "the setup keeps the file chosen";

  struct Case {
    const char* what;
    bool window;
    rlim_t limit;
  };
  const Case cases[] = {
      {"the window, past its first bytes", true, 1000},
      {"the window, half way", true, rlim_t(whole / 2)},
      {"the command line, past its first bytes", false, 1000},
      {"the command line, half way", false, rlim_t(whole / 2)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::ofstream(file, std::ios::trunc) << "the earlier sheet";
    error.clear();
    notice.clear();
    std::string message;
    {
      const test::TFileSizeLimit limit(c.limit);
      ASSERT_TRUE(limit.Active());
      if (c.window) {
        form->MainMapControl().Print();
        message = error.toStdString();
      } else {
        try {
          PrintSheetToPdf(form->MainMapControl(), file.string(), kDpi, form->Printer().docName());
        } catch (const std::runtime_error& e) {
          message = e.what();
        }
      }
    }
    EXPECT_EQ(message.rfind(file.string() + ": не удалось записать", 0), 0u) << message;
    EXPECT_TRUE(notice.isEmpty()) << notice.toStdString();
    std::ifstream in(file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, "the earlier sheet");
    EXPECT_EQ(names(), std::vector<std::string>{"sheet.pdf"});
  }
  // With room again the same job replaces it.
  form->MainMapControl().Print();
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(PdfFileProblem(file.string()), "");
}

// The setup button shows its printer glyph, not a list icon of the style, with each
// pixel repeated as a block on screens of two and three device pixels per pixel.
TEST_F(SheetPrintTest, ThePrintSetupButtonShowsItsGlyphAtEveryRatio) {
  const QImage strip = DrawControlGlyph(kPrintSetupGlyph);
  ASSERT_EQ(GlyphCount(strip), 2);
  const QImage normal = strip.copy(0, 0, 16, 16);
  EXPECT_NE(normal, strip.copy(16, 0, 16, 16)) << "both states alike";
  EXPECT_NE(normal, DrawControlGlyph("BTPRINT").copy(0, 0, 16, 16)) << "the print button's own glyph";
  const QIcon icon = form->PrintSetup()->icon();
  for (const int ratio : {1, 2, 3}) {
    SCOPED_TRACE(ratio);
    const QImage shown =
        icon.pixmap(QSize(16, 16), qreal(ratio)).toImage().convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(shown.size(), QSize(16, 16) * ratio);
    const QImage blocks = normal.scaled(normal.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation)
                              .convertToFormat(QImage::Format_ARGB32);
    EXPECT_TRUE(shown == blocks);
  }
}

// "Печать" asks in the window's language, and at which scale; Отмена prints nothing and
// keeps the scale, "Печать" prints at the scale chosen, which the next print offers.
TEST_F(SheetPrintTest, ThePrintButtonAsksTheScaleInRussianAndRemembersIt) {
  TViewerSettings settings((dir.path() / "settings.ini").string());
  form->SetSettings(&settings);
  const std::filesystem::path out = dir.path() / "asked.pdf";
  form->Printer().setOutputFormat(QPrinter::PdfFormat);
  form->Printer().setOutputFileName(QString::fromStdString(out.string()));
  struct Answer {
    int choose;   // the scale chosen
    bool print;   // "Печать", else "Отмена"
    int offered;  // the scale the dialog came up with
  };
  const Answer answers[] = {{25000, false, 0}, {50000, true, 0}, {0, true, 50000}};
  double printedAt = 0;
  int printed = 0;
  form->NoticeBox = [](const QString&) {};
  QString error;
  form->ErrorBox = [&](const QString& m) { error = m; };
  // The scale of each sheet as the decoration finds the view laid out on the page.
  TCustomMapControl& control = form->MainMapControl();
  control.OnPrint = [&, decorate = control.OnPrint] {
    printedAt = control.MapView()->ScaleDenominator;
    ++printed;
    decorate();
  };
  for (const Answer& a : answers) {
    SCOPED_TRACE(a.choose);
    QString text, title;
    QStringList offers;
    int offered = -1;
    QTimer::singleShot(0, [&] {
      auto* d = qobject_cast<TPrintScaleDialog*>(QApplication::activeModalWidget());
      if (!d) return;
      title = d->windowTitle();
      for (QLabel* l : d->findChildren<QLabel*>()) text += l->text();
      for (int i = 0; i < d->Choice()->count(); ++i) offers << d->Choice()->itemText(i);
      offered = d->Scale();
      d->SetScale(a.choose);
      for (QPushButton* b : d->findChildren<QPushButton*>())
        if (b->text() == QString::fromUtf8(a.print ? "Печать" : "Отмена")) b->click();
    });
    const int before = printed;
    QTest::mouseClick(form->MapControlPanel1()->Button(pcPrint), Qt::LeftButton);
    EXPECT_TRUE(text.contains(QString::fromUtf8("Напечатать карту?"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QString::fromUtf8("Масштаб печати"))) << text.toStdString();
    EXPECT_EQ(title, QString::fromUtf8("Печать"));
    EXPECT_EQ(offers.join('|'),
              QString::fromUtf8("как на экране|1 : 10 000|1 : 25 000|1 : 50 000|1 : 100 000"));
    EXPECT_EQ(offered, a.offered);
    EXPECT_EQ(printed, before + (a.print ? 1 : 0));
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    if (a.print) {
      EXPECT_EQ(settings.PrintScale(), a.choose);
      if (a.choose > 0) {
        EXPECT_NEAR(printedAt, a.choose, 1e-6 * a.choose);
      }
    } else {
      EXPECT_EQ(settings.PrintScale(), 0);
    }
  }
  // At the view's scale the sheet shows the view's area, at the scale that fits it.
  EXPECT_GT(std::abs(printedAt - 50000), 1000);
  form->SetSettings(nullptr);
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
