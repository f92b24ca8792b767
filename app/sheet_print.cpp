#include "app/sheet_print.h"

#include <cmath>
#include <stdexcept>

#include <QDateTime>
#include <QLocale>
#include <QPageLayout>
#include <QPageSize>
#include <QPrinter>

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
  const QLocale locale = QLocale::system();
  return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
         locale.toString(when.time(), QLocale::LongFormat);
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

}  // namespace

void InstallSheetPrinting(TCustomMapControl& control, std::function<QString()> dataCredit) {
  // The job hands over the printable page as the rectangle to narrow.
  control.OnGetPrintRect = [&control](TRect& r) {
    const TSheetLayout sheet = SheetLayout(control.PrintDotsPerCm, r.Width(), r.Height());
    r = TRect{r.Left + sheet.MapArea.Left, r.Top + sheet.MapArea.Top, r.Left + sheet.MapArea.Right,
              r.Top + sheet.MapArea.Bottom};
  };
  control.OnPrint = [&control, dataCredit = std::move(dataCredit)] {
    TMapView* view = control.MapView();
    if (!view) return;
    TCanvas& canvas = *view->Canvas();
    DrawSheetDecoration(canvas, LayoutOfJob(control, canvas), SheetDateTime(QDateTime::currentDateTime()),
                        dataCredit ? dataCredit() : QString());
  };
}

void PrintSheetToPdf(TCustomMapControl& control, const std::string& file, int dpi, const QString& title) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(QString::fromStdString(file));
  printer.setResolution(dpi);
  printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
  // A PDF has no unprintable margin: the sheet is measured from the paper's edges.
  printer.setFullPage(true);
  printer.setDocName(title);
  printer.setCreator(QStringLiteral("qxview"));
  control.PrintTo(printer);
}

}  // namespace qx
