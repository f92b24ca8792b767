#include "control/measure_overlay.h"

#include <QEvent>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

#include "control/map_control.h"
#include "control/status_output.h"
#include "view/map_view.h"

namespace qx {

QString LengthWords(double metres) {
  if (!std::isfinite(metres) || metres < 0) metres = 0;
  const QLocale russian(QLocale::Russian, QLocale::Russia);
  if (std::lround(metres) < 1000) return QString::number(std::lround(metres)) + QString::fromUtf8(" м");
  return russian.toString(metres / 1000, 'f', 2) + QString::fromUtf8(" км");
}

QString MeasureReadout(int points, double total, double last) {
  if (points <= 0) return QString::fromUtf8("Расстояние: щёлкните начальную точку");
  return QString::fromUtf8("Длина: %1, последний отрезок: %2").arg(LengthWords(total), LengthWords(last));
}

TMeasureOverlay::TMeasureOverlay(TMapControlOutput& output, QWidget& view)
    : QWidget(&view), output_(output), view_(view) {
  setObjectName("MeasureOverlay");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  setGeometry(view.rect());
  view.installEventFilter(this);
  output_.OnMeasureChanged = [this] {
    setVisible(output_.OutputMode() == omMeasure);
    raise();
    update();
  };
  hide();
}

bool TMeasureOverlay::eventFilter(QObject* watched, QEvent* e) {
  if (watched == &view_ && e->type() == QEvent::Resize) setGeometry(view_.rect());
  return QWidget::eventFilter(watched, e);
}

QString TMeasureOverlay::Readout() const {
  if (output_.OutputMode() != omMeasure) return {};
  const int n = output_.PointCount();
  double last = 0;
  const TCustomMapControl* control = output_.MapControl();
  const TMapView* v = control ? control->MapView() : nullptr;
  if (n > 0 && v && v->ScaleValid) {
    const TWorldPoint& p = output_.Point(n - 1);
    const QPoint c = output_.CursorPixel();
    last = std::hypot(v->RowToNorth(c.y()) - p.North, v->ColumnToEast(c.x()) - p.East);
  }
  return MeasureReadout(n, double(output_.Length()) + last, last);
}

QRect TMeasureOverlay::ReadoutBox() const {
  const QFontMetrics fm(font());
  const QRect text = fm.boundingRect(Readout());
  return QRect(4, 4, text.width() + 12, fm.height() + 6);
}

void TMeasureOverlay::paintEvent(QPaintEvent*) {
  if (output_.OutputMode() != omMeasure) return;
  const TCustomMapControl* control = output_.MapControl();
  const TMapView* v = control ? control->MapView() : nullptr;
  if (!v || !v->ScaleValid) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  std::vector<QPointF> points;
  for (int i = 0; i < output_.PointCount(); ++i) {
    const TWorldPoint& w = output_.Point(i);
    points.emplace_back(v->EastToColumn(w.East) + 0.5, v->NorthToRow(w.North) + 0.5);
  }
  if (!points.empty()) {
    QPainterPath path(points.front());
    for (std::size_t i = 1; i < points.size(); ++i) path.lineTo(points[i]);
    const QPoint c = output_.CursorPixel();
    path.lineTo(QPointF(c.x() + 0.5, c.y() + 0.5));
    const QColor halo(255, 255, 255, 210), line(200, 0, 60);
    p.strokePath(path, QPen(halo, kHaloWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.strokePath(path, QPen(line, kLineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setPen(QPen(line, 2));
    p.setBrush(Qt::white);
    for (const QPointF& at : points) p.drawEllipse(at, kMarkRadius, kMarkRadius);
  }
  const QRect box = ReadoutBox();
  p.setRenderHint(QPainter::Antialiasing, false);
  p.setPen(QColor(90, 90, 90));
  p.setBrush(QColor(255, 255, 235, 235));
  p.drawRect(box.adjusted(0, 0, -1, -1));
  p.setPen(Qt::black);
  p.drawText(box, Qt::AlignCenter, Readout());
}

}  // namespace qx
