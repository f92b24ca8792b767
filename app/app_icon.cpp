/*
 * Keeps the icon as one ordered table of shapes and renders it in two ways. AppIconSvg turns each
 * entry into an SVG element, AppIconImage draws the same entries with QPainter at the requested
 * size, and AppIcon gathers such pictures into a QIcon. Both renderers walk the table from front
 * to back, so a later entry covers an earlier one. A new shape kind needs a case in both switches.
 */
#include "app/app_icon.h"

#include <cstdio>
#include <vector>

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace qx {
namespace {

enum class TShapeKind { RoundRect, Polygon, Polyline, Circle };

// The colours point at string literals, so nothing here is freed. StrokeWidth is read only when
// Stroke is set.
struct TIconShape {
  TShapeKind Kind;
  std::vector<QPointF> Points;  // RoundRect: top-left and size; Circle: centre and (radius, 0)
  const char* Fill;             // nullptr: none
  const char* Stroke;           // nullptr: none
  double StrokeWidth;
};

// Built on the first call and shared from then on. The order of entries is the painting order,
// which is why the sheet appears twice: filled first, outlined last.
const std::vector<TIconShape>& Shapes() {
  static const std::vector<TIconShape> shapes = {
      {TShapeKind::RoundRect, {{4, 4}, {56, 56}}, "#f3ecd6", nullptr, 0},
      {TShapeKind::Polygon, {{8, 9}, {27, 7}, {33, 18}, {24, 29}, {10, 26}}, "#8cbf66", nullptr, 0},
      {TShapeKind::Polygon,
       {{35, 59}, {53, 59}, {59, 53}, {59, 28}, {51, 34}, {45, 45}, {37, 50}},
       "#9bcbe9",
       nullptr,
       0},
      {TShapeKind::Polyline, {{44, 47}, {31, 42}, {23, 33}, {29, 21}, {42, 11}}, nullptr, "#2f78c0", 3},
      {TShapeKind::Polyline, {{6, 41}, {19, 38}, {34, 29}, {58, 21}}, nullptr, "#c0392b", 2.5},
      {TShapeKind::Circle, {{32, 30}, {5, 0}}, "#262626", "#ffffff", 1.5},
      // The sheet's edge goes over everything that reaches it.
      {TShapeKind::RoundRect, {{4, 4}, {56, 56}}, nullptr, "#5b4a30", 2.5},
  };
  return shapes;
}

// In icon units, like the points; the painter's scale enlarges it along with the shapes.
const double kCornerRadius = 7;

// %g drops trailing zeros, so 56.0 is written as 56 and 2.5 stays 2.5.
std::string Number(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

// Points (8,9) and (27,7) give "8,9 27,7", the form the SVG points attribute takes.
std::string PointList(const std::vector<QPointF>& points) {
  std::string s;
  for (const QPointF& p : points) {
    if (!s.empty()) s += ' ';
    s += Number(p.x()) + "," + Number(p.y());
  }
  return s;
}

// Starts with a space because it is appended straight after the element's geometry. The explicit
// "none" is needed since SVG fills a shape with black by default. Round caps and joins match the
// pen in AppIconImage.
std::string PaintAttributes(const TIconShape& shape) {
  std::string s = std::string(" fill=\"") + (shape.Fill ? shape.Fill : "none") + "\"";
  if (shape.Stroke) {
    s += std::string(" stroke=\"") + shape.Stroke + "\" stroke-width=\"" + Number(shape.StrokeWidth) +
         "\" stroke-linecap=\"round\" stroke-linejoin=\"round\"";
  }
  return s;
}

}  // namespace

std::string AppIconSvg() {
  const std::string side = std::to_string(kIconDesignSize);
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" +
      side + "\" height=\"" + side + "\" viewBox=\"0 0 " + side + " " + side + "\">\n";
  for (const TIconShape& shape : Shapes()) {
    const auto& p = shape.Points;
    switch (shape.Kind) {
      case TShapeKind::RoundRect:
        svg += "  <rect x=\"" + Number(p[0].x()) + "\" y=\"" + Number(p[0].y()) + "\" width=\"" +
               Number(p[1].x()) + "\" height=\"" + Number(p[1].y()) + "\" rx=\"" + Number(kCornerRadius) +
               "\"";
        break;
      case TShapeKind::Polygon: svg += "  <polygon points=\"" + PointList(p) + "\""; break;
      case TShapeKind::Polyline: svg += "  <polyline points=\"" + PointList(p) + "\""; break;
      // The radius sits in the x of the second point: {32,30} and {5,0} give cx 32, cy 30, r 5.
      case TShapeKind::Circle:
        svg += "  <circle cx=\"" + Number(p[0].x()) + "\" cy=\"" + Number(p[0].y()) + "\" r=\"" +
               Number(p[1].x()) + "\"";
        break;
    }
    // Each case leaves its element open, and this closes it.
    svg += PaintAttributes(shape) + "/>\n";
  }
  svg += "</svg>\n";
  return svg;
}

QImage AppIconImage(int size) {
  if (size <= 0) return QImage();
  QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
  // A new QImage holds undefined pixels, so it has to be cleared before anything is blended onto
  // it.
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  // Pen widths scale too: at 128 pixels the factor is 2 and a 2.5 unit stroke becomes 5 pixels
  // wide.
  p.scale(double(size) / kIconDesignSize, double(size) / kIconDesignSize);
  for (const TIconShape& shape : Shapes()) {
    QPen pen = shape.Stroke
                   ? QPen(QColor(shape.Stroke), shape.StrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin)
                   : QPen(Qt::NoPen);
    p.setPen(pen);
    p.setBrush(shape.Fill ? QBrush(QColor(shape.Fill)) : QBrush(Qt::NoBrush));
    const auto& pts = shape.Points;
    switch (shape.Kind) {
      case TShapeKind::RoundRect:
        p.drawRoundedRect(QRectF(pts[0], QSizeF(pts[1].x(), pts[1].y())), kCornerRadius, kCornerRadius);
        break;
      case TShapeKind::Polygon: p.drawPolygon(QPolygonF(QList<QPointF>(pts.begin(), pts.end()))); break;
      case TShapeKind::Polyline: p.drawPolyline(QPolygonF(QList<QPointF>(pts.begin(), pts.end()))); break;
      case TShapeKind::Circle: p.drawEllipse(pts[0], pts[1].x(), pts[1].x()); break;
    }
  }
  return image;
}

QIcon AppIcon() {
  QIcon icon;
  // Each size is drawn afresh from the shapes instead of being shrunk from a larger picture.
  // QPixmap needs the GUI application object to exist first.
  for (int size : {16, 24, 32, 48, 64, 128, 256}) icon.addPixmap(QPixmap::fromImage(AppIconImage(size)));
  return icon;
}

}  // namespace qx
