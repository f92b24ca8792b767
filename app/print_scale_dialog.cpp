#include "app/print_scale_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/sheet_print.h"
#include "render/scale_bar.h"

namespace qx {

QString PrintScaleName(int scale) {
  return scale > 0 ? QStringLiteral("1 : ") + GroupedNumber(scale) : QString::fromUtf8("как на экране");
}

TPrintScaleDialog::TPrintScaleDialog(QWidget* parent) : QDialog(parent) {
  setObjectName("PrintScaleDialog");
  setWindowTitle(QString::fromUtf8("Печать"));
  auto* column = new QVBoxLayout(this);
  column->addWidget(new QLabel(QString::fromUtf8("Напечатать карту?"), this));
  auto* form = new QFormLayout;
  choice_ = new QComboBox(this);
  choice_->setObjectName("PrintScale");
  choice_->addItem(PrintScaleName(0), 0);
  for (const int scale : kSheetScales) choice_->addItem(PrintScaleName(scale), scale);
  form->addRow(QString::fromUtf8("Масштаб печати:"), choice_);
  column->addLayout(form);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* print = buttons->addButton(QString::fromUtf8("Печать"), QDialogButtonBox::AcceptRole);
  buttons->addButton(QString::fromUtf8("Отмена"), QDialogButtonBox::RejectRole);
  print->setDefault(true);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
}

int TPrintScaleDialog::Scale() const { return choice_->currentData().toInt(); }

void TPrintScaleDialog::SetScale(int scale) {
  const int at = choice_->findData(scale);
  choice_->setCurrentIndex(at >= 0 ? at : 0);
}

}  // namespace qx
