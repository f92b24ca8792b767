/*
 * Draws one small credit line into the bottom-right corner of a rectangle, through a painter, into
 * an image or as a child widget laid over a view. Painting and measuring both take their rectangle
 * from CornerBox with the same font, so the widget's geometry follows the drawn line. SetText and
 * a resize of the parent both lead to Place, and paintEvent then hands the widget's own rectangle
 * to the shared painting function.
 */
#include "app/map_credit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>

namespace qx {

namespace {

constexpr int kPointSize = 7;
constexpr int kPadding = 2;

QFont CreditFont() {
  QFont f;
  f.setPointSize(kPointSize);
  return f;
}

}  // namespace

QString DataCreditText(const QString& credits) {
  return credits.isEmpty() ? QString() : QString::fromUtf8("Данные: ") + credits;
}

// Where the line goes in area: the bottom-right corner, as wide as the text needs.
QRect CornerBox(const QFontMetrics& metrics, const QRect& area, const QString& text) {
  // A text 100 pixels wide asks for 104; in an area of 60 the box is cut to 60 and the painter
  // elides the text to 56.
  const int width = std::min(metrics.horizontalAdvance(text) + 2 * kPadding, area.width());
  const int height = metrics.height() + kPadding;
  // QRect's right() is left + width - 1, hence the + 1: in an area spanning 0 to 99, a box 30 wide
  // starts at 70 and ends at 99.
  return QRect(area.right() + 1 - width, area.bottom() + 1 - height, width, height);
}

void PaintCornerCredit(QPainter& painter, const QRect& area, const QString& text) {
  if (text.isEmpty() || area.isEmpty()) return;
  painter.save();
  const QFont font = CreditFont();
  painter.setFont(font);
  const QFontMetrics metrics(font, painter.device());
  const QRect box = CornerBox(metrics, area, text);
  painter.fillRect(box, QColor(255, 255, 255, 190));
  painter.setPen(QColor(40, 40, 40));
  // When the box was cut to the area, the start of the text gives way to an ellipsis and its end
  // stays readable.
  painter.drawText(box.adjusted(kPadding, 0, -kPadding, 0), Qt::AlignRight | Qt::AlignVCenter,
                   metrics.elidedText(text, Qt::ElideLeft, box.width() - 2 * kPadding));
  painter.restore();
}

QRect CornerCreditBox(const QRect& area, const QString& text) {
  if (text.isEmpty() || area.isEmpty()) return QRect();
  // Measured for no device: the screen's and a picture's metrics differ by little.
  constexpr int kRoom = 3;
  // Room is added at the left and top only, since the other two edges already lie on the area's
  // border.
  return CornerBox(QFontMetrics(CreditFont()), area, text).adjusted(-kRoom, -kRoom, 0, 0);
}

void PaintCornerCredit(QImage& picture, const QString& text) {
  if (text.isEmpty() || picture.isNull()) return;
  QPainter painter(&picture);
  PaintCornerCredit(painter, picture.rect(), text);
}

TCreditLine::TCreditLine(QWidget* view) : QWidget(view) {
  setObjectName("CreditLine");
  setAttribute(Qt::WA_TransparentForMouseEvents);
  setAttribute(Qt::WA_NoSystemBackground);
  setFocusPolicy(Qt::NoFocus);
  // The view must not be null; watching its events is how the line learns of a resize.
  view->installEventFilter(this);
  hide();
}

void TCreditLine::Place() {
  // Only the corner the line takes: the rest of the view stays the view's own.
  setGeometry(CornerBox(QFontMetrics(CreditFont(), this), parentWidget()->rect(), text_));
}

void TCreditLine::SetText(const QString& text) {
  text_ = text;
  Place();
  setVisible(!text_.isEmpty());
  // Siblings created since the last call would otherwise cover the line.
  raise();
  update();
}

void TCreditLine::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  PaintCornerCredit(painter, rect(), text_);
}

bool TCreditLine::eventFilter(QObject* watched, QEvent* e) {
  if (watched == parent() && e->type() == QEvent::Resize) Place();
  return QWidget::eventFilter(watched, e);
}

}  // namespace qx
