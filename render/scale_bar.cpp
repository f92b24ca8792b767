#include "render/scale_bar.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace qx {

namespace {

// From a metre up to ten thousand kilometres: a view of a country needs no more.
constexpr int kLowestPower = 0;
constexpr int kHighestPower = 7;

QFont LabelFont(int pixels) {
  QFont font(QStringLiteral("Liberation Sans"));
  font.setPixelSize(std::max(1, pixels));
  font.setStyleStrategy(QFont::PreferAntialias);
  return font;
}

QFontMetrics LabelMetrics(const QFont& font, const QPaintDevice* device) {
  // QFontMetrics takes a device it does not change, but is declared to take a mutable one.
  return device ? QFontMetrics(font, const_cast<QPaintDevice*>(device)) : QFontMetrics(font);
}

}  // namespace

QString GroupedNumber(long long n) {
  const bool negative = n < 0;
  const auto magnitude = static_cast<unsigned long long>(n);
  QString digits = QString::number(negative ? 0ULL - magnitude : magnitude);
  for (qsizetype at = digits.size() - 3; at > 0; at -= 3) digits.insert(at, QLatin1Char(' '));
  return negative ? QLatin1Char('-') + digits : digits;
}

QString ScaleBarLabel(double metres) {
  const long long m = std::llround(metres);
  if (m < 1000) return QString::number(m) + QString::fromUtf8(" м");
  return GroupedNumber(m / 1000) + QString::fromUtf8(" км");
}

TScaleBar ChooseScaleBar(double metresPerPixel, int width, int maxPixels) {
  TScaleBar bar;
  if (!(metresPerPixel > 0) || !std::isfinite(metresPerPixel)) return bar;
  const int room = std::min(width / 4, maxPixels);
  if (room <= 0) return bar;
  const double longest = room * metresPerPixel;
  for (int power = kHighestPower; power >= kLowestPower; --power) {
    const double unit = std::pow(10.0, power);
    for (const int step : {5, 2, 1}) {
      const double metres = step * unit;
      if (metres > longest) continue;
      bar.Metres = metres;
      bar.Pixels = std::max(1, int(std::lround(metres / metresPerPixel)));
      bar.Pixels = std::min(bar.Pixels, room);
      bar.Label = ScaleBarLabel(metres);
      return bar;
    }
  }
  return bar;
}

QRect ScaleBarBox(const TScaleBar& bar, const TScaleBarStyle& style, const QPaintDevice* device) {
  if (!bar.Valid()) return QRect();
  const QFontMetrics metrics = LabelMetrics(LabelFont(style.FontPixels), device);
  const int labelWidth = metrics.horizontalAdvance(bar.Label);
  const int width = std::max(bar.Pixels, labelWidth) + 2 * style.Halo;
  const int height = style.BarHeight + style.Gap + metrics.height() + 2 * style.Halo;
  return QRect(0, -height, width, height);
}

void DrawScaleBar(QPainter& painter, const TScaleBar& bar, const TScaleBarStyle& style, QPoint bottomLeft) {
  if (!bar.Valid()) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  const QFont font = LabelFont(style.FontPixels);
  const QFontMetrics metrics = LabelMetrics(font, painter.device());
  const QRect box = ScaleBarBox(bar, style, painter.device()).translated(bottomLeft);
  const int inner = box.width() - 2 * style.Halo;

  // The bar at the bottom, centred under a label wider than itself.
  const int barLeft = box.left() + style.Halo + (inner - bar.Pixels) / 2;
  const int barTop = box.bottom() + 1 - style.Halo - style.BarHeight;
  const QRect whole(barLeft, barTop, bar.Pixels, style.BarHeight);
  painter.fillRect(whole.adjusted(-style.Halo, -style.Halo, style.Halo, style.Halo), Qt::white);
  const int half = bar.Pixels / 2;
  painter.fillRect(QRect(barLeft, barTop, half, style.BarHeight), Qt::black);
  // The edge of the white half: one pixel of the canvas, or more on a fine printer.
  const int edge = std::max(1, style.BarHeight / 6);
  painter.fillRect(QRect(barLeft + half, barTop, bar.Pixels - half, edge), Qt::black);
  painter.fillRect(QRect(barLeft + half, whole.bottom() + 1 - edge, bar.Pixels - half, edge), Qt::black);
  painter.fillRect(QRect(whole.right() + 1 - edge, barTop, edge, style.BarHeight), Qt::black);

  // The label above, black on a white halo that keeps it legible over any map.
  const int labelWidth = metrics.horizontalAdvance(bar.Label);
  const int baseline = barTop - style.Gap - metrics.descent();
  QPainterPath text;
  text.addText(QPointF(whole.center().x() + 1 - labelWidth / 2.0, baseline), font, bar.Label);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.strokePath(text, QPen(Qt::white, 2.0 * style.Halo, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.fillPath(text, Qt::black);
  painter.restore();
}

}  // namespace qx
