#include "app/sheet_print.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrinter>
#include <QTime>

#include "app/output_file.h"
#include "control/map_control.h"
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
  return s;
}

QString SheetCreditLine(const QString& dataCredit) {
  QString line = QString::fromUtf8("Карта QX — напечатано программой просмотра карты qxview");
  if (!dataCredit.isEmpty()) line += QString::fromUtf8(". Данные: ") + dataCredit;
  return line;
}

QString SheetDateTime(const QDateTime& when) {
  // The window speaks Russian, so does the sheet: a C or English locale must not turn
  // it into "25 Dec 2026".
  static const char* const kMonths[12] = {"января", "февраля", "марта",    "апреля",  "мая",    "июня",
                                          "июля",   "августа", "сентября", "октября", "ноября", "декабря"};
  const QDate d = when.date();
  const QTime t = when.time();
  if (!d.isValid() || !t.isValid()) return {};
  return QStringLiteral("%1 %2 %3 г. %4:%5")
      .arg(d.day())
      .arg(QString::fromUtf8(kMonths[d.month() - 1]))
      .arg(d.year())
      .arg(t.hour(), 2, 10, QLatin1Char('0'))
      .arg(t.minute(), 2, 10, QLatin1Char('0'));
}

void DrawSheetDecoration(TCanvas& canvas, const TSheetLayout& sheet, const QString& dateTime,
                         const QString& dataCredit) {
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
}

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
  if (!now) now = [] { return QDateTime::currentDateTime(); };
  auto pdf = std::make_shared<TPdfJob>();
  control.OnPreparePrinter = [pdf](QPrinter& job) {
    pdf->Drop();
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
  // The job hands over the printable page as the rectangle to narrow.
  control.OnGetPrintRect = [&control](TRect& r) {
    const TSheetLayout sheet = SheetLayout(control.PrintDotsPerCm, r.Width(), r.Height());
    r = TRect{r.Left + sheet.MapArea.Left, r.Top + sheet.MapArea.Top, r.Left + sheet.MapArea.Right,
              r.Top + sheet.MapArea.Bottom};
  };
  control.OnPrint = [&control, now = std::move(now), dataCredit = std::move(dataCredit)] {
    TMapView* view = control.MapView();
    if (!view) return;
    TCanvas& canvas = *view->Canvas();
    DrawSheetDecoration(canvas, LayoutOfJob(control, canvas), SheetDateTime(now()),
                        dataCredit ? dataCredit() : QString());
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
  out = out.simplified();
  while (out.startsWith(QLatin1Char('.'))) out.remove(0, 1);
  return out.isEmpty() ? QStringLiteral("map") : out;
}

}  // namespace qx
