#include "app/focus_mark.h"

#include <QApplication>
#include <QEvent>
#include <QMenuBar>
#include <QPainter>
#include <QTimer>

#include <algorithm>

namespace qx {

TFocusMark::TFocusMark(QWidget& window) : QWidget(&window), window_(window) {
  setObjectName("FocusMark");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  hide();
  window.installEventFilter(this);
  connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { FocusMoved(now); });
}

void TFocusMark::FocusMoved(QWidget* now) {
  if (marked_) marked_->removeEventFilter(this);
  marked_ = nullptr;
  if (!now || now->window() != &window_ || qobject_cast<QMenuBar*>(now)) {
    hide();
    return;
  }
  marked_ = now;
  now->installEventFilter(this);
  FollowMarked();
}

void TFocusMark::FollowMarked() {
  if (!marked_ || !marked_->isVisible()) {
    hide();
    return;
  }
  // A child of the window above all others, not of the control: a control that goes
  // would take the mark with it.
  setGeometry(QRect(marked_->mapTo(&window_, QPoint(0, 0)), marked_->size()));
  raise();
  show();
  update();
}

bool TFocusMark::eventFilter(QObject* watched, QEvent* e) {
  if (watched == marked_.data() || watched == &window_) {
    switch (e->type()) {
      case QEvent::Resize:
      case QEvent::Move:
      case QEvent::Show:
      case QEvent::Hide:
      case QEvent::LayoutRequest:
        // After the layouts have placed everything anew.
        QTimer::singleShot(0, this, [this] { FollowMarked(); });
        break;
      default: break;
    }
  }
  return QWidget::eventFilter(watched, e);
}

void TFocusMark::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
  const int w = width(), h = height(), line = std::min({kLineWidth, w / 2, h / 2});
  p.fillRect(0, 0, w, line, colour);
  p.fillRect(0, h - line, w, line, colour);
  p.fillRect(0, line, line, h - 2 * line, colour);
  p.fillRect(w - line, line, line, h - 2 * line, colour);
}

}  // namespace qx
