#include "app/sheet_print.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <QTime>

#include "app/output_file.h"
#include "control/map_control.h"
#include "platform/text.h"
#include "render/scale_bar.h"
#include "view/map_view.h"

namespace qx {

TSheetLayout SheetLayout(int dotsPerCm, int pageWidth, int pageHeight) {
  TSheetLayout s;
  const int c = dotsPerCm;
  const int h = c / 2;
  const int r = int(std::lround(1.1 * h));
  s.DotsPerCm = c;
  s.Half = h;
  s.MapArea = TRect{c, c, pageWidth - c, pageHeight - 2 * c};
  s.OuterFrame = TRect{h, h, pageWidth - h, pageHeight - 3 * h};
  s.DateAt = TPoint{std::int16_t(r), std::int16_t(r)};
  s.CreditAt = TPoint{std::int16_t(c), std::int16_t(pageHeight - h)};
  s.ScaleAt = TPoint{std::int16_t(c), std::int16_t(pageHeight - (5 * h) / 4)};
  return s;
}

QString SheetDataCredit(const QString& credits) {
  // OpenStreetMap asks a printed work to name the licence of its data and where it is
  // found; the importer writes its credit in English.
  QStringList out;
  bool osm = false;
  for (const QString& part : credits.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
    if (!part.contains(QLatin1String("OpenStreetMap"), Qt::CaseInsensitive)) {
      out << part;
    } else if (!osm) {
      osm = true;
      out << QString::fromUtf8("© участники OpenStreetMap, ODbL — openstreetmap.org/copyright");
    }
  }
  return out.join(QStringLiteral("; "));
}

QString SheetCreditLine(const QString& dataCredit) {
  QString line = QString::fromUtf8("Карта QX — напечатано программой просмотра карты qxview");
  const QString credit = SheetDataCredit(dataCredit);
  if (!credit.isEmpty()) line += QString::fromUtf8(". Данные: ") + credit;
  return line;
}

QString SheetScaleText(double scaleDenominator) {
  if (!(scaleDenominator >= 0.5) || !std::isfinite(scaleDenominator) || scaleDenominator > 1e15) return {};
  return QString::fromUtf8("Масштаб 1 : ") + GroupedNumber(std::llround(scaleDenominator));
}

TSheetArea FixedScaleArea(double north, double east, int width, int height, double dotsPerInch, int scale) {
  // One metre of paper is scale metres of ground: a dot is scale / (dots per metre).
  const double metresPerDot = scale * kMetresPerInch / dotsPerInch;
  const double halfNorth = height * metresPerDot / 2, halfEast = width * metresPerDot / 2;
  return TSheetArea{north - halfNorth, east - halfEast, north + halfNorth, east + halfEast};
}

QString SheetDateTime(const QDateTime& when) {
  // The window speaks Russian, so does the sheet: a C or English locale must not turn
  // it into "25 Dec 2026".
  static const char* const kMonths[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                          "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  const QDate d = when.date();
  const QTime t = when.time();
  // This must come before the month lookup: an invalid date has month 0, which would index the
  // table at -1.
  if (!d.isValid() || !t.isValid()) return {};
  // Hour and minute are padded to two digits, the day is not: 3 March 2026 at 9:05 gives "3 марта
  // 2026 г. 09:05".
  return QStringLiteral("%1 %2 %3 г. %4:%5")
      .arg(d.day())
      .arg(QString::fromUtf8(kMonths[d.month() - 1]))
      .arg(d.year())
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

namespace {
void DrawStatedScale(TCanvas& canvas, const TSheetLayout& sheet, double scaleDenominator,
                     double metresPerDot);
}  // namespace

void DrawSheetDecoration(TCanvas& canvas, const TSheetLayout& sheet, const QString& dateTime,
                         const QString& dataCredit, double scaleDenominator, double metresPerDot) {
  canvas.SetPenMode(pmCopy);
  canvas.SetPenColor(clBlack);
  canvas.SetPenStyle(psSolid);
  canvas.SetPenWidth(15);
  canvas.SetBrushStyle(bsClear);
  canvas.Rectangle(sheet.OuterFrame);
  canvas.SetPenWidth(3);
  canvas.Rectangle(sheet.MapArea);

  canvas.SetFontColor(clBlack);
  canvas.SetFontSize(5);
  canvas.SetFontName("TIMES NEW ROMAN CYR");
  canvas.SetFontStyle(0);
  canvas.SetEscapement(0);
  canvas.SetTextAlign(TA_LEFT | TA_TOP);
  canvas.TextOut(sheet.CreditAt.x, sheet.CreditAt.y, SheetCreditLine(dataCredit));
  canvas.SetFontSize(8);
  canvas.TextOut(sheet.DateAt.x, sheet.DateAt.y, dateTime);
  DrawStatedScale(canvas, sheet, scaleDenominator, metresPerDot);
}

namespace {

// "Масштаб 1 : N" under the frame's bottom-left corner, with the scale bar after it; the
// font is the date's.
void DrawStatedScale(TCanvas& canvas, const TSheetLayout& sheet, double scaleDenominator,
                     double metresPerDot) {
  const QString scale = SheetScaleText(scaleDenominator);
  if (scale.isEmpty() || !(metresPerDot > 0)) return;
  canvas.SetTextAlign(TA_LEFT | TA_BASELINE);
  canvas.TextOut(sheet.ScaleAt.x, sheet.ScaleAt.y, scale);
  // The bar half a centimetre after the text, at most 4 cm long.
  const int c = sheet.DotsPerCm;
  const int barAt = sheet.ScaleAt.x + canvas.TextWidth(ToCp1251(scale)) + c / 2;
  const TScaleBar bar = ChooseScaleBar(metresPerDot, canvas.DeviceWidth(), 4 * c);
  TScaleBarStyle style;
  style.BarHeight = std::max(2, c / 7);
  style.FontPixels = std::max(6, c / 4);
  style.Halo = std::max(1, c / 60);
  style.Gap = std::max(1, c / 20);
  DrawScaleBar(canvas.Painter(), bar, style, QPoint(barAt, sheet.ScaleAt.y + style.Halo));
}

}  // namespace

namespace {

// The page of the running job: the printer canvas the view draws on.
TSheetLayout LayoutOfJob(TCustomMapControl& control, TCanvas& canvas) {
  return SheetLayout(control.PrintDotsPerCm, canvas.DeviceWidth(), canvas.DeviceHeight());
}

// The window's job into a PDF file under way: Qt's printer writes the file itself, so it
// is given a temporary file beside the one asked for, which takes that one's place only
// once the job has ended and the file is whole.
struct TPdfJob {
  QPrinter* job = nullptr;
  std::unique_ptr<TStagedOutputFile> file;

  // The job prints into the temporary file from now on.
  void Start(QPrinter& printer) {
    Drop();
    const QString asked = printer.outputFileName();
    if (asked.isEmpty()) return;
    file = std::make_unique<TStagedOutputFile>(asked.toStdString());
    job = &printer;
    printer.setOutputFileName(QString::fromStdString(file->Temporary()));
    printer.setOutputFormat(QPrinter::PdfFormat);
  }
  // The job has ended well: the file it wrote is checked and put in place, and the job
  // names the file asked for again. Throws naming that file.
  void Finish(const QPrinter& printer) {
    if (!file || job != &printer) return;
    const std::unique_ptr<TStagedOutputFile> done = std::move(file);
    std::exchange(job, nullptr)->setOutputFileName(QString::fromStdString(done->Target()));
    done->Commit(PdfFileProblem);
  }
  // A message about the job names the file asked for, not the temporary one.
  std::string Failed(std::string message) {
    if (file) {
      const std::string& temporary = file->Temporary();
      for (std::size_t at = message.find(temporary); at != std::string::npos;
           at = message.find(temporary, at + file->Target().size()))
        message.replace(at, temporary.size(), file->Target());
    }
    Drop();
    return message;
  }
  void Drop() {
    file.reset();
    job = nullptr;
  }
};

}  // namespace

void InstallSheetPrinting(TCustomMapControl& control, std::function<QDateTime()> now,
                          std::function<QString()> dataCredit) {
  TSheetPrintSource source;
  source.Now = std::move(now);
  source.DataCredit = std::move(dataCredit);
  InstallSheetPrinting(control, std::move(source));
}

namespace {

// Without a printer in the system a job for "the printer" could only fail: it goes into
// the file the printer setup would offer instead. (Qt turns such a printer into one
// printing into a PDF file it has no name for.)
void SendToFallbackPdf(QPrinter& job, const std::function<bool()>& hasPrinter,
                       const std::function<QString()>& fallback) {
  const bool forPrinter = job.outputFormat() == QPrinter::NativeFormat || job.outputFileName().isEmpty();
  if (!forPrinter || !fallback || hasPrinter()) return;
  const QString file = fallback();
  if (file.isEmpty()) return;
  job.setOutputFileName(file);
  job.setOutputFormat(QPrinter::PdfFormat);
}

// Each job's printer goes into a checked PDF file when it prints into one.
void InstallJobHooks(TCustomMapControl& control, std::function<bool()> hasPrinter,
                     std::function<QString()> fallback) {
  if (!hasPrinter) hasPrinter = [] { return !QPrinterInfo::availablePrinters().isEmpty(); };
  auto pdf = std::make_shared<TPdfJob>();
  control.OnPreparePrinter = [pdf, hasPrinter = std::move(hasPrinter),
                              fallback = std::move(fallback)](QPrinter& job) {
    pdf->Drop();
    SendToFallbackPdf(job, hasPrinter, fallback);
    if (job.outputFormat() != QPrinter::PdfFormat) return;
    job.setPageMargins(QMarginsF());
    job.setFullPage(true);
    pdf->Start(job);
  };
  control.OnPrinted = [pdf, printed = std::move(control.OnPrinted)](const QPrinter& job) {
    pdf->Finish(job);
    if (printed) printed(job);
  };
  control.OnPrintError = [pdf, failed = std::move(control.OnPrintError)](const std::string& message) {
    const std::string text = pdf->Failed(message);
    if (failed)
      failed(text);
    else
      qWarning("print: %s", text.c_str());
  };
}

// The ground around the view's centre that scale() puts on the map frame; the view's
// area when it gives none.
void InstallFixedScale(TCustomMapControl& control, std::function<int()> scale) {
  if (!scale) {
    control.OnGetPrintArea = nullptr;
    return;
  }
  control.OnGetPrintArea = [&control, scale = std::move(scale)](const TRect& frame, int dotsPerInch,
                                                                double& north1, double& east1, double& north2,
                                                                double& east2) {
    const int n = scale();
    if (n <= 0 || n > kMaxPrintScale || dotsPerInch <= 0 || !control.MapView()) return;
    const TMapView& v = *control.MapView();
    const TSheetArea a = FixedScaleArea((v.NorthMin + v.NorthMax) / 2, (v.EastMin + v.EastMax) / 2,
                                        frame.Width(), frame.Height(), dotsPerInch, n);
    north1 = a.North1;
    east1 = a.East1;
    north2 = a.North2;
    east2 = a.East2;
  };
}

}  // namespace

void InstallSheetPrinting(TCustomMapControl& control, TSheetPrintSource source) {
  std::function<QDateTime()> now = std::move(source.Now);
  if (!now) now = [] { return QDateTime::currentDateTime(); };
  InstallJobHooks(control, std::move(source.HasPrinter), std::move(source.FallbackPdf));
  // The job hands over the printable page as the rectangle to narrow.
  control.OnGetPrintRect = [&control](TRect& r) {
    const TSheetLayout sheet = SheetLayout(control.PrintDotsPerCm, r.Width(), r.Height());
    r = TRect{r.Left + sheet.MapArea.Left, r.Top + sheet.MapArea.Top, r.Left + sheet.MapArea.Right,
              r.Top + sheet.MapArea.Bottom};
  };
  InstallFixedScale(control, std::move(source.Scale));
  control.OnPrint = [&control, now = std::move(now), dataCredit = std::move(source.DataCredit)] {
    TMapView* view = control.MapView();
    if (!view) return;
    TCanvas& canvas = *view->Canvas();
    // The view is still laid out on the page: its scale is the sheet's.
    const bool scaled = view->ScaleValid && view->Scale > 0;
    DrawSheetDecoration(canvas, LayoutOfJob(control, canvas), SheetDateTime(now()),
                        dataCredit ? dataCredit() : QString(), scaled ? view->ScaleDenominator : 0,
                        scaled ? 1 / view->Scale : 0);
  };
}

void SetUpSheetPrinter(QPrinter& printer, int dpi) {
  printer.setResolution(dpi);
  printer.setPageSize(QPageSize(QPageSize::A4));
  printer.setPageOrientation(QPageLayout::Portrait);
}

std::unique_ptr<QPrinter> SheetPdfPrinter(const std::string& file, int dpi, const QString& title) {
  auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
  printer->setOutputFormat(QPrinter::PdfFormat);
  printer->setOutputFileName(QString::fromStdString(file));
  SetUpSheetPrinter(*printer, dpi);
  // A PDF has no unprintable margin: the sheet is measured from the paper's edges.
  printer->setPageMargins(QMarginsF());
  printer->setFullPage(true);
  printer->setDocName(title);
  printer->setCreator(QStringLiteral("qxview"));
  return printer;
}

void PrintSheetToPdf(TCustomMapControl& control, const std::string& file, int dpi, const QString& title) {
  // The window's printer into a file has these settings; the PDF is written through a
  // checked file instead, so it takes them over.
  const std::unique_ptr<QPrinter> sheet = SheetPdfPrinter(file, dpi, title);
  WriteOutputFile(
      file,
      [&](QIODevice& out, std::string*) {
        QPdfWriter pdf(&out);
        pdf.setResolution(sheet->resolution());
        pdf.setPageLayout(sheet->pageLayout());
        pdf.setTitle(sheet->docName());
        pdf.setCreator(sheet->creator());
        control.PrintTo(pdf);
        return true;
      },
      "%%EOF");
}

QString SafeFileName(const QString& name) {
  QString out;
  out.reserve(name.size());
  // Works on UTF-16 units; the halves of a surrogate pair match none of the cases and pass through
  // unchanged.
  for (const QChar ch : name) {
    const char16_t u = ch.unicode();
    if (u == u'\u2014' || u == u'\u2013' || u == u'/' || u == u'\\' || u == u'|')
      out += QLatin1Char('-');
    else if (u == u':')  // "demo: A" reads "demo - A"
      out += QStringLiteral(" - ");
    else if (u < 0x20 || u == u'*' || u == u'?' || u == u'"' || u == u'<' || u == u'>')
      out += QLatin1Char(' ');
    else
      out += ch;
  }
  // Replacements can leave runs of spaces: "demo: A" is "demo -  A" at this point, and
  // simplified() makes it "demo - A" and trims both ends.
  out = out.simplified();
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out.isEmpty() ? QStringLiteral("map") : out;
}

}  // namespace qx
