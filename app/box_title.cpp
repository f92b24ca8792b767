#include "app/box_title.h"

#include <QFont>
#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>

namespace qx {

int TitleWidth(const QMessageBox& box) {
  // Title bars letter in a bold face of about the dialog font's size; their buttons and
  // margins take about as much again as a short title.
  QFont title = box.font();
  title.setBold(true);
  constexpr int kTitleBarButtons = 140;
  return QFontMetrics(title).horizontalAdvance(box.windowTitle()) + kTitleBarButtons;
}

void WidenForTitle(QMessageBox& box) {
  // The box sizes itself to its layout whenever it is shown: the room goes into it.
  auto* grid = qobject_cast<QGridLayout*>(box.layout());
  if (!grid) return;
  grid->addItem(new QSpacerItem(TitleWidth(box), 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                grid->rowCount(), 0, 1, grid->columnCount());
}

}  // namespace qx
