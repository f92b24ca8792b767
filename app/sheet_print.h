// The printed map sheet: the view's map in a rectangle on the page, a heavy outer
// frame and a thin inner one around it, the date and time of printing at the top-left
// corner and a credit line in the bottom margin. Every measure follows from the
// printer's dots per centimetre.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QString>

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
};

TSheetLayout SheetLayout(int dotsPerCm, int pageWidth, int pageHeight);

// The one line printed under the frame; dataCredit (the credit of the map's sources,
// "© OpenStreetMap contributors") follows the program's line when given.
QString SheetCreditLine(const QString& dataCredit = {});
// The date and time as the sheet shows them, in Russian whatever the system's locale:
// "25 декабря 2026 г. 09:21".
QString SheetDateTime(const QDateTime& when);

// The resolution a sheet is laid out at unless the user asks for another: every
// measure of the sheet is in dots, so the same resolution gives the same sheet.
inline constexpr int kSheetDpi = 300;

// Draws the frames, the credit line and the date on the page (page coordinates).
void DrawSheetDecoration(TCanvas& canvas, const TSheetLayout& sheet, const QString& dateTime,
                         const QString& dataCredit = {});

// Makes control print framed sheets: the map goes into the sheet's map area and the
// decoration follows it on every print job, dated by now, its credit line naming
// dataCredit() (the sources of the map printed) when given. A job into a PDF file is
// laid out on the whole paper, which a file has no unprintable margin of, and is
// printed whole or not at all: into a temporary file beside the one asked for, which
// takes its place once the job has ended and PdfFileProblem finds it whole. The
// control's OnPrinted and OnPrintError, set before, are kept: they hear of the job
// after that, and see the file asked for.
void InstallSheetPrinting(TCustomMapControl& control, std::function<QDateTime()> now = {},
                          std::function<QString()> dataCredit = {});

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
