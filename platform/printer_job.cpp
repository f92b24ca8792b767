#include "platform/printer_job.h"

#include <atomic>

#include <QPageLayout>
#include <QPrintEngine>
#include <QPrinter>
#include <QString>
#include <QVariant>

namespace qx {

namespace {

// The key under which Qt's CUPS support keeps the options of the printer's own
// dialog page (QCUPSSupport's PPK_CupsOptions); other engines ignore it.
constexpr auto kCupsOptions = QPrintEngine::PrintEnginePropertyKey(0xfe00);

}  // namespace

std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& from) {
  auto job = std::make_unique<QPrinter>(QPrinter::HighResolution);
  if (from.outputFormat() == QPrinter::NativeFormat) job->setPrinterName(from.printerName());
  // A file name switches the format by its suffix, so the format comes after it.
  job->setOutputFileName(from.outputFileName());
  job->setOutputFormat(from.outputFormat());
  if (from.outputFormat() == QPrinter::NativeFormat && job->printerName() != from.printerName())
    job->setPrinterName(from.printerName());
  job->setPageLayout(from.pageLayout());
  job->setResolution(from.resolution());
  job->setFullPage(from.fullPage());
  job->setCopyCount(from.copyCount());
  job->setCollateCopies(from.collateCopies());
  job->setColorMode(from.colorMode());
  job->setDuplex(from.duplex());
  job->setPageOrder(from.pageOrder());
  job->setPaperSource(from.paperSource());
  job->setPrintRange(from.printRange());
  if (from.fromPage() > 0) job->setFromTo(from.fromPage(), from.toPage());
  job->setDocName(from.docName());
  job->setCreator(from.creator());
  job->setPdfVersion(from.pdfVersion());
  if (QPrintEngine* source = from.printEngine()) {
    const QVariant options = source->property(kCupsOptions);
    if (options.isValid() && !options.toStringList().isEmpty() && job->printEngine())
      job->printEngine()->setProperty(kCupsOptions, options);
  }
  return job;
}

namespace {

// The handler that was in place when the outermost quiet start began.
std::atomic<QtMessageHandler> passOn{nullptr};

void DropPainterStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && message.startsWith(QLatin1String("QPainter::begin(): Returned false"))) return;
  if (QtMessageHandler next = passOn.load())
    next(type, context, message);
  else
    qt_message_output(type, context, message);
}

}  // namespace

TQuietPainterStart::TQuietPainterStart() : previous_(qInstallMessageHandler(DropPainterStart)) {
  // Nested, the inner one finds its own handler installed and passes on to the same.
  if (previous_ != DropPainterStart) passOn.store(previous_);
}

TQuietPainterStart::~TQuietPainterStart() {
  qInstallMessageHandler(previous_);
  if (previous_ != DropPainterStart) passOn.store(nullptr);
}

}  // namespace qx
