#include "control/glyphs.h"

#include "platform/resources.h"
#include "platform/text.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygon>

#include <array>
#include <functional>
#include <string>

namespace qx {

namespace {

// The sixteen-colour palette the glyphs are drawn in.
const QColor kBlack(0, 0, 0);
const QColor kNavy(0, 0, 128);
const QColor kGreen(0, 128, 0);
const QColor kTeal(0, 128, 128);
const QColor kMaroon(128, 0, 0);
const QColor kOlive(128, 128, 0);
const QColor kGray(128, 128, 128);
const QColor kSilver(192, 192, 192);
const QColor kBlue(0, 0, 255);
const QColor kYellow(255, 255, 0);
const QColor kAqua(0, 255, 255);
const QColor kWhite(255, 255, 255);

constexpr int kCell = 16;

using DrawFn = std::function<void(QPainter&)>;

QImage Blank(int width, int height) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  return image;
}

QImage Paint(int width, int height, const DrawFn& draw) {
  QImage image = Blank(width, height);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  draw(p);
  return image;
}

// The disabled look: every visible pixel of the picture in grey with a white
// copy one pixel down and right showing through, as engraved into the button.
QImage Engraved(const QImage& normal) {
  QImage out = Blank(normal.width(), normal.height());
  for (int y = 0; y < normal.height(); ++y)
    for (int x = 0; x < normal.width(); ++x) {
      if (qAlpha(normal.pixel(x, y)) == 0) continue;
      if (x + 1 < out.width() && y + 1 < out.height()) out.setPixel(x + 1, y + 1, kWhite.rgba());
    }
  for (int y = 0; y < normal.height(); ++y)
    for (int x = 0; x < normal.width(); ++x)
      if (qAlpha(normal.pixel(x, y)) != 0) out.setPixel(x, y, kGray.rgba());
  return out;
}

// A strip of two 16 x 16 states: the picture, then its disabled look.
QImage TwoStates(const DrawFn& draw) {
  const QImage normal = Paint(kCell, kCell, draw);
  QImage strip = Blank(2 * kCell, kCell);
  QPainter p(&strip);
  p.drawImage(0, 0, normal);
  p.drawImage(kCell, 0, Engraved(normal));
  return strip;
}

void FillPolygon(QPainter& p, const QPolygon& poly, const QColor& fill, const QColor& outline) {
  p.setPen(outline);
  p.setBrush(fill);
  p.drawPolygon(poly);
}

// An arrow pointing in the direction (dx, dy) (one of the four axes).
void Arrow(QPainter& p, int dx, int dy) {
  // Drawn pointing up around the cell centre, then turned.
  const QPolygon up({QPoint(7, 1), QPoint(14, 8), QPoint(10, 8), QPoint(10, 14), QPoint(4, 14), QPoint(4, 8),
                     QPoint(0, 8)});
  QTransform t;
  t.translate(7, 7.5);
  if (dx > 0) t.rotate(90);
  if (dx < 0) t.rotate(-90);
  if (dy > 0) t.rotate(180);
  t.translate(-7, -7.5);
  FillPolygon(p, t.map(up), kNavy, kBlack);
}

void Magnifier(QPainter& p, bool plus) {
  p.setPen(QPen(kBlack, 1));
  p.setBrush(kAqua);
  p.drawEllipse(1, 1, 10, 10);
  p.setPen(QPen(kMaroon, 3));
  p.drawLine(11, 11, 14, 14);
  p.setPen(QPen(kBlack, 1));
  p.drawLine(4, 6, 8, 6);
  if (plus) p.drawLine(6, 4, 6, 8);
}

void BackArrow(QPainter& p) {
  // A bent arrow turning back to the left, in the 20 x 20 cell.
  p.setPen(QPen(kNavy, 3));
  p.setBrush(Qt::NoBrush);
  p.drawLine(8, 7, 13, 7);
  p.drawArc(9, 7, 8, 8, 90 * 16, -180 * 16);
  p.drawLine(13, 15, 5, 15);
  FillPolygon(p, QPolygon({QPoint(2, 7), QPoint(8, 2), QPoint(8, 12)}), kNavy, kNavy);
}

void WholeMap(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawRect(0, 1, 15, 13);
  FillPolygon(p,
              QPolygon({QPoint(2, 4), QPoint(6, 3), QPoint(9, 5), QPoint(13, 4), QPoint(13, 10),
                        QPoint(9, 12), QPoint(5, 11), QPoint(2, 12)}),
              kGreen, kTeal);
  p.setPen(kBlue);
  p.drawLine(4, 8, 11, 7);
}

void Printer(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawRect(4, 1, 7, 5);  // the paper
  p.setBrush(kSilver);
  p.drawRect(1, 6, 13, 6);  // the body
  p.setBrush(kWhite);
  p.drawRect(4, 10, 7, 4);  // the output sheet
  p.setPen(kGreen);
  p.drawPoint(12, 8);
}

// The printer of the print button, smaller, with a spanner across its corner.
void PrinterSetup(QPainter& p) {
  p.setPen(kBlack);
  p.setBrush(kWhite);
  p.drawRect(3, 1, 6, 4);  // the paper
  p.setBrush(kSilver);
  p.drawRect(0, 5, 12, 5);  // the body
  p.setBrush(kWhite);
  p.drawRect(3, 8, 6, 3);  // the output sheet
  p.setPen(kGreen);
  p.drawPoint(10, 7);
  // The spanner: a handle down to the corner and an open jaw above it.
  p.setPen(QPen(kMaroon, 2, Qt::SolidLine, Qt::SquareCap));
  p.drawLine(8, 14, 12, 10);
  p.setPen(kMaroon);
  p.setBrush(kMaroon);
  p.drawRect(11, 8, 2, 2);
  p.drawRect(13, 10, 1, 1);
  p.drawRect(12, 7, 1, 0);
  p.drawRect(14, 9, 0, 1);
  p.setPen(kBlack);
  p.drawPoint(8, 15);
}

void Funnel(QPainter& p) {
  FillPolygon(
      p, QPolygon({QPoint(1, 2), QPoint(14, 2), QPoint(9, 8), QPoint(9, 14), QPoint(6, 12), QPoint(6, 8)}),
      kYellow, kBlack);
  p.setPen(kOlive);
  p.drawLine(3, 4, 12, 4);
}

// A step to the neighbouring entry: a triangle against a bar.
void Step(QPainter& p, bool forward) {
  QPolygon tri({QPoint(11, 2), QPoint(11, 13), QPoint(4, 7)});
  QRect bar(2, 2, 2, 12);
  if (forward) {
    QTransform mirror(-1, 0, 0, 1, 15, 0);
    tri = mirror.map(tri);
    bar = QRect(12, 2, 2, 12);
  }
  FillPolygon(p, tri, kNavy, kBlack);
  p.setPen(kBlack);
  p.setBrush(kBlack);
  p.drawRect(bar.adjusted(0, 0, -1, -1));
}

void Target(QPainter& p) {
  p.setPen(QPen(kMaroon, 1));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(2, 2, 11, 11);
  p.drawEllipse(5, 5, 5, 5);
  p.setPen(kBlack);
  p.drawLine(7, 0, 7, 4);
  p.drawLine(7, 11, 7, 15);
  p.drawLine(0, 7, 4, 7);
  p.drawLine(11, 7, 15, 7);
}

void Cross(QPainter& p) {
  p.setPen(QPen(kMaroon, 2));
  p.drawLine(3, 3, 12, 12);
  p.drawLine(12, 3, 3, 12);
}

struct GlyphDef {
  std::string_view name;
  std::function<QImage()> make;
};

const std::array<GlyphDef, 15>& Definitions() {
  static const std::array<GlyphDef, 15> defs = {{
      {"BTBACK", [] { return Paint(20, 20, BackArrow); }},
      {"BTUP", [] { return TwoStates([](QPainter& p) { Arrow(p, 0, -1); }); }},
      {"BTALL", [] { return TwoStates(WholeMap); }},
      {"BTZOOMIN", [] { return TwoStates([](QPainter& p) { Magnifier(p, true); }); }},
      {"BTPRINT", [] { return TwoStates(Printer); }},
      {"BTLEFT", [] { return TwoStates([](QPainter& p) { Arrow(p, -1, 0); }); }},
      {"BTDOWN", [] { return TwoStates([](QPainter& p) { Arrow(p, 0, 1); }); }},
      {"BTRIGHT", [] { return TwoStates([](QPainter& p) { Arrow(p, 1, 0); }); }},
      {"BTZOOMOUT", [] { return TwoStates([](QPainter& p) { Magnifier(p, false); }); }},
      {"BTFILTER", [] { return TwoStates(Funnel); }},
      {"BTPREV", [] { return TwoStates([](QPainter& p) { Step(p, false); }); }},
      {"BTNEXT", [] { return TwoStates([](QPainter& p) { Step(p, true); }); }},
      {"BTLOCATE", [] { return TwoStates(Target); }},
      {"BTCLOSE", [] { return Paint(kCell, kCell, Cross); }},
      {kPrintSetupGlyph, [] { return TwoStates(PrinterSetup); }},
  }};
  return defs;
}

}  // namespace

QImage DrawControlGlyph(std::string_view name) {
  for (const GlyphDef& d : Definitions())
    if (d.name == name) return d.make();
  return {};
}

void RegisterControlResources() {
  static bool done = false;
  if (done) return;
  done = true;
  for (const GlyphDef& d : Definitions())
    if (LoadGlyph(d.name).isNull()) RegisterGlyph(d.name, d.make());
}

int GlyphCount(const QImage& strip) {
  if (strip.isNull()) return 0;
  const int n = strip.width() / kCell;
  return n < 1 ? 1 : n;
}

namespace {

// The glyph at its own size and, for screens of more device pixels per pixel, with
// each pixel repeated as a block: Qt would otherwise smooth the small picture into a blur.
void AddGlyph(QIcon& icon, const QImage& glyph, QIcon::Mode mode) {
  icon.addPixmap(QPixmap::fromImage(glyph), mode);
  for (int ratio : {2, 3})
    icon.addPixmap(
        QPixmap::fromImage(glyph.scaled(glyph.size() * ratio, Qt::IgnoreAspectRatio, Qt::FastTransformation)),
        mode);
}

}  // namespace

QIcon GlyphIcon(const QImage& strip) {
  QIcon icon;
  const int count = GlyphCount(strip);
  if (count == 0) return icon;
  if (count == 1) {
    AddGlyph(icon, strip, QIcon::Normal);
    return icon;
  }
  AddGlyph(icon, strip.copy(0, 0, kCell, strip.height()), QIcon::Normal);
  AddGlyph(icon, strip.copy(kCell, 0, kCell, strip.height()), QIcon::Disabled);
  return icon;
}

std::string ControlStr(int id) { return LoadStr(id); }

QString HintText(int id) {
  QString s = FromCp1251(ControlStr(id));
  s.replace(QChar('\r'), QChar('\n'));
  return s;
}

}  // namespace qx
