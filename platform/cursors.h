// Application-wide cursor shapes for the duration of a scope.
#pragma once

#include <QCursor>
#include <QGuiApplication>

namespace qx {

constexpr Qt::CursorShape crHourGlass = Qt::WaitCursor;
constexpr Qt::CursorShape crNoDrop = Qt::ForbiddenCursor;  // while printing
constexpr Qt::CursorShape crCross = Qt::CrossCursor;

// Shows `shape` over every window until the guard goes; guards nest.
class TCursorGuard {
public:
  explicit TCursorGuard(Qt::CursorShape shape) {
    if (qGuiApp) {
      QGuiApplication::setOverrideCursor(QCursor(shape));
      active_ = true;
    }
  }
  ~TCursorGuard() {
    if (active_ && qGuiApp) QGuiApplication::restoreOverrideCursor();
  }
  TCursorGuard(const TCursorGuard&) = delete;
  TCursorGuard& operator=(const TCursorGuard&) = delete;

private:
  bool active_ = false;
};

}  // namespace qx
