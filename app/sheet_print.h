// The printed map sheet: the view's map in a rectangle on the page, a heavy outer
// frame and a thin inner one around it, the date and time of printing at the top-left
// corner, the sheet's scale ("Масштаб 1 : 25 000") with a scale bar and a credit line
// in the bottom margin. Every measure follows from the printer's dots per centimetre.
// The map is printed at the view's scale, or at a scale the user fixed: then the map
// area shows the ground around the view's centre that the scale puts on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

#include "app/command_line.h"
#include "platform/canvas.h"

class QDateTime;
class QPrinter;

namespace qx {

class TCustomMapControl;

struct TSheetLayout {
  int DotsPerCm = 0;  // c
  int Half = 0;       // h = c div 2
  TRect MapArea;      // (c, c) - (W - c, H - 2c); the inner frame runs along it
  TRect OuterFrame;   // (h, h) - (W - h, H - 3h)
  TPoint DateAt;      // (r, r), r = 1.1 h rounded
  TPoint CreditAt;    // (c, H - h)
  TPoint ScaleAt;     // (c, H - 5h/4): the stated scale's baseline, the scale bar's bottom
};

TSheetLayout SheetLayout(int dotsPerCm, int pageWidth, int pageHeight);

// The one line printed under the frame; dataCredit (the credit of the map's sources,
// "© OpenStreetMap contributors") follows the program's line when given, as
// SheetDataCredit puts it.
QString SheetCreditLine(const QString& dataCredit = {});
// The credits of the sources ("; " between them) as a printed work names them: the
// credit of OpenStreetMap's data names its licence and where to find it,
// "© участники OpenStreetMap, ODbL — openstreetmap.org/copyright"; others stay as they are.
QString SheetDataCredit(const QString& credits);
// "Масштаб 1 : 25 000" for the scale denominator, rounded; empty for none.
QString SheetScaleText(double scaleDenominator);

// The scales a sheet may be fixed at (besides the view's, 0).
inline constexpr int kSheetScales[] = {10000, 25000, 50000, 100000};

// The world rectangle a map frame of width x height dots shows at 1 : scale on a device
// of dotsPerInch, centred on (north, east).
struct TSheetArea {
  double North1 = 0, East1 = 0, North2 = 0, East2 = 0;
};
TSheetArea FixedScaleArea(double north, double east, int width, int height, double dotsPerInch, int scale);
// The date and time as the sheet shows them, in Russian whatever the system's locale:
// "25 декабря 2026 г. 09:21".
QString SheetDateTime(const QDateTime& when);

// The resolution a sheet is laid out at unless the user asks for another: every
// measure of the sheet is in dots, so the same resolution gives the same sheet.
inline constexpr int kSheetDpi = 300;

// Draws the frames, the credit line and the date on the page (page coordinates), and
// when metresPerDot is positive the stated scale with a scale bar for it.
void DrawSheetDecoration(TCanvas& canvas, const TSheetLayout& sheet, const QString& dateTime,
                         const QString& dataCredit = {}, double scaleDenominator = 0,
                         double metresPerDot = 0);

// What the sheets of a control are printed with; every part may be left out.
struct TSheetPrintSource {
  std::function<QDateTime()> Now;       // the printing's date; the clock's without
  std::function<QString()> DataCredit;  // the credits of the map printed
  std::function<int()> Scale;           // 1 : N fixed for the sheet; 0 or none the view's
  // Whether the system has a printer: QPrinterInfo's list without.
  std::function<bool()> HasPrinter;
  // The PDF file a job for the system's printer goes to when there is none (the file
  // the printer setup offers); none: such a job fails as the printer's.
  std::function<QString()> FallbackPdf;
};

// Makes control print framed sheets: the map goes into the sheet's map area and the
// decoration follows it on every print job, dated by now, its credit line naming
// dataCredit() (the sources of the map printed) when given. A job into a PDF file is
// laid out on the whole paper, which a file has no unprintable margin of, and is
// printed whole or not at all: into a temporary file beside the one asked for, which
// takes its place once the job has ended and PdfFileProblem finds it whole. The
// control's OnPrinted and OnPrintError, set before, are kept: they hear of the job
// after that, and see the file asked for.
// A job for the system's printer where there is none goes into source.FallbackPdf.
void InstallSheetPrinting(TCustomMapControl& control, std::function<QDateTime()> now = {},
                          std::function<QString()> dataCredit = {});
void InstallSheetPrinting(TCustomMapControl& control, TSheetPrintSource source);

// The settings a printer starts with for sheets: A4 portrait at dpi dots per inch.
void SetUpSheetPrinter(QPrinter& printer, int dpi = kSheetDpi);

// The printer of a one-page A4 portrait PDF of the sheet at dpi dots per inch, with
// title as its job title: the settings of the window's printer printing into file.
std::unique_ptr<QPrinter> SheetPdfPrinter(const std::string& file, int dpi, const QString& title);

// Prints the control's current view as a framed sheet into a one-page A4 portrait PDF
// at dpi dots per inch, with title as its job title, whole or not at all
// (WriteOutputFile). Throws std::runtime_error naming the file when it cannot be written.
void PrintSheetToPdf(TCustomMapControl& control, const std::string& file, int dpi, const QString& title);

// A file name (without folder) that every file system takes: folder separators and
// dashes become plain hyphens, a colon " - ", the other characters that are not allowed
// spaces; "Карта QX — demo: A/B" gives "Карта QX - demo - A-B".
QString SafeFileName(const QString& name);

}  // namespace qx
