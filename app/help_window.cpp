#include "app/help_window.h"

#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/about_box.h"
#include "app/help_table.h"

#include <algorithm>

namespace qx {

THelpWindow::THelpWindow(QWidget* parent) : QDialog(parent) {
  setObjectName("HelpWindow");
  setWindowTitle(QString::fromUtf8("Справка — ") + ProductTitle());
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(0, 2, this);
  table_->setHorizontalHeaderLabels(
      {QString::fromUtf8("Клавиша, кнопка, мышь"), QString::fromUtf8("Что делает")});
  table_->verticalHeader()->hide();
  table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table_->setSelectionMode(QAbstractItemView::NoSelection);
  table_->setWordWrap(true);
  table_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setStretchLastSection(true);
  for (const THelpSection& section : HelpTable()) {
    const int heading = table_->rowCount();
    table_->insertRow(heading);
    auto* title = new QTableWidgetItem(QString::fromUtf8(section.Title));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    table_->setItem(heading, 0, title);
    table_->setSpan(heading, 0, 1, 2);
    for (const THelpEntry& entry : section.Entries) {
      const int row = table_->rowCount();
      table_->insertRow(row);
      auto* label = new QTableWidgetItem(HelpEntryLabel(entry));
      label->setIcon(HelpEntryIcon(entry));
      table_->setItem(row, 0, label);
      table_->setItem(row, 1, new QTableWidgetItem(QString::fromUtf8(entry.Text)));
    }
  }
  // Wrapped texts need the rows' heights again whenever the column widths change.
  connect(table_->horizontalHeader(), &QHeaderView::sectionResized, table_,
          &QTableWidget::resizeRowsToContents);
  layout->addWidget(table_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  buttons->button(QDialogButtonBox::Close)->setText(QString::fromUtf8("Закрыть"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
  layout->addWidget(buttons);
  QSize size(580, 640);
  const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
  if (screen) size = HelpWindowSize(size, screen->availableGeometry());
  resize(size);
}

QSize HelpWindowSize(QSize wanted, const QRect& available) {
  if (available.isEmpty()) return wanted;
  // A title bar and a frame, as window managers draw them.
  constexpr int kFrameWidth = 16, kFrameHeight = 48;
  return QSize(std::max(1, std::min(wanted.width(), available.width() - kFrameWidth)),
               std::max(1, std::min(wanted.height(), available.height() - kFrameHeight)));
}

void THelpWindow::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  table_->resizeRowsToContents();
}

}  // namespace qx
