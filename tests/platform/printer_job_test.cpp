// A job's own printer carries every setting of the printer it was copied from, and a
// failed start says nothing of its own on the terminal.
#include "platform/printer_job.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

#include "qt_app.h"
#include "temp_dir.h"

namespace qx {
namespace {

TEST(CopyPrinter, TheJobHasTheSettingsOfTheChosenPrinter) {
  test::App();
  test::TempDir dir;
  struct Case {
    const char* what;
    std::string file;  // a PDF's file; empty: the native printer
  };
  const Case cases[] = {
      {"a PDF", dir.file("sheet.pdf")},
      {"a PDF whose name has no .pdf", dir.file("sheet.out")},
      {"the native printer", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QPrinter from(QPrinter::HighResolution);
    if (!c.file.empty()) {
      // A name ending in .pdf makes QPrinter choose PDF by itself, but "sheet.out" does not, so
      // the format is also set explicitly.
      from.setOutputFileName(QString::fromStdString(c.file));
      from.setOutputFormat(QPrinter::PdfFormat);
    }
    from.setResolution(300);
    // The four margins all differ, so a copy that swapped two sides would not pass as equivalent.
    from.setPageLayout(QPageLayout(QPageSize(QPageSize::A3), QPageLayout::Landscape, QMarginsF(7, 8, 9, 10)));
    from.setFullPage(true);
    // Three copies, uncollated and last page first all differ from Qt's defaults, so a copy that
    // forgot one of them would show.
    from.setCopyCount(3);
    from.setCollateCopies(false);
    from.setColorMode(QPrinter::GrayScale);
    from.setPageOrder(QPrinter::LastPageFirst);
    from.setDocName(QStringLiteral("VORN MAP: Карта QX — demo"));
    from.setCreator(QStringLiteral("qxview"));

    const std::unique_ptr<QPrinter> job = CopyPrinter(from);
    EXPECT_EQ(job->outputFormat(), from.outputFormat());
    EXPECT_EQ(job->outputFileName(), from.outputFileName());
    EXPECT_EQ(job->printerName(), from.printerName());
    EXPECT_EQ(job->resolution(), 300);
    EXPECT_TRUE(job->pageLayout().isEquivalentTo(from.pageLayout()));
    EXPECT_EQ(job->pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_TRUE(job->fullPage());
    EXPECT_EQ(job->copyCount(), 3);
    EXPECT_FALSE(job->collateCopies());
    EXPECT_EQ(job->colorMode(), QPrinter::GrayScale);
    EXPECT_EQ(job->pageOrder(), QPrinter::LastPageFirst);
    EXPECT_EQ(job->docName(), from.docName());
    EXPECT_EQ(job->creator(), from.creator());
    // Width and height follow from the resolution, the page layout and the full-page setting
    // together, so they check the combined result.
    EXPECT_EQ(job->width(), from.width());
    EXPECT_EQ(job->height(), from.height());
  }
}

// A Qt message handler is a plain function and cannot capture, so the list it appends to is
// reached through this global. While it is null, messages are dropped.
QStringList* heard = nullptr;
void Hear(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (heard) heard->append(message);
}

TEST(QuietPainterStart, DropsOnlyThePaintersFailedStartAndRestoresTheHandler) {
  test::App();
  test::TempDir dir;
  QStringList messages;
  heard = &messages;
  // Installed after the list is set and before the quiet scope begins, so Hear is the handler that
  // the scope has to pass other messages to and put back.
  const QtMessageHandler before = qInstallMessageHandler(Hear);
  QPrinter printer;
  printer.setOutputFormat(QPrinter::PdfFormat);
  // The directory does not exist, so the file cannot be opened and begin fails.
  printer.setOutputFileName(QString::fromStdString(dir.file("no/such/dir/x.pdf")));
  {
    const TQuietPainterStart quiet;
    QPainter painter;
    EXPECT_FALSE(painter.begin(&printer));
    // Sent while the quiet scope is alive, to show that unrelated messages still get through.
    qWarning("another warning");
  }
  EXPECT_FALSE(messages.filter(QStringLiteral("QPainter::begin")).size() > 0)
      << messages.join('|').toStdString();
  EXPECT_EQ(messages.filter(QStringLiteral("another warning")).size(), 1);
  // Outside, the painter's complaint is heard again: the handler is the one before.
  {
    QPrinter other;
    other.setOutputFormat(QPrinter::PdfFormat);
    other.setOutputFileName(QString::fromStdString(dir.file("no/such/dir/y.pdf")));
    QPainter painter;
    EXPECT_FALSE(painter.begin(&other));
  }
  // Exactly one, from the second block; a complaint leaking out of the quiet block would make it
  // two.
  EXPECT_EQ(messages.filter(QStringLiteral("QPainter::begin")).size(), 1);
  // Installing a handler returns the one it replaces, so this line both restores the handler from
  // before the test and proves that the quiet scope had put Hear back.
  EXPECT_EQ(qInstallMessageHandler(before), Hear);
  // The list is local to this test, so the global must not keep pointing to it.
  heard = nullptr;
}

}  // namespace
}  // namespace qx
