// One printer object per print job, and Qt's own complaint about a job that cannot
// start kept off the terminal.
#pragma once

#include <memory>

#include <QtGlobal>

class QPrinter;

namespace qx {

// A new printer with the settings of from: the printer or the file it writes, the
// output format, the paper and orientation, the resolution, the copies, the title and
// the printer's own options. A job needs a printer of its own: a QPrinter whose start
// failed stays active for good and refuses every setting after it.
std::unique_ptr<QPrinter> CopyPrinter(const QPrinter& from);

// While one lives, Qt's "QPainter::begin(): Returned false" is dropped: the caller
// reports the failure itself, naming the file or the printer. Every other message
// passes on to the handler that was installed before. Only for the interface thread,
// and only around a painter's start.
class TQuietPainterStart {
public:
  TQuietPainterStart();
  ~TQuietPainterStart();
  TQuietPainterStart(const TQuietPainterStart&) = delete;
  TQuietPainterStart& operator=(const TQuietPainterStart&) = delete;

private:
  QtMessageHandler previous_;
};

}  // namespace qx
