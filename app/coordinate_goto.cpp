#include "app/coordinate_goto.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "control/degree_text.h"
#include "control/map_control.h"
#include "view/map_view.h"

namespace qx {

std::string CentreOnDegrees(TCustomMapControl& control, const TGeoCoordinates* geo, TLatLon p,
                            bool remember) {
  TMapView* view = control.MapView();
  if (!view || !view->ScaleValid) return "карта ещё не показана";
  if (!geo && !TGeoCoordinates::Available())
    return "программа собрана без библиотеки PROJ: она не переводит градусы в метры карты";
  if (!geo) return "у этой карты нет системы координат: её точки известны только в метрах";
  const std::optional<TMapMetres> m = geo->ToMetres(p);
  const std::string where = DegreesText(p, TDegreeStyle::Decimal);
  if (!m) return where + ": точку нельзя перевести в систему координат карты (" + geo->Name() + ")";
  if (m->North < view->FullNorthMin || m->North > view->FullNorthMax || m->East < view->FullEastMin ||
      m->East > view->FullEastMax)
    return where + " лежит за пределами карты";
  control.CenterAt(m->North, m->East, remember);
  return {};
}

TGoToDialog::TGoToDialog(std::function<std::string(TLatLon)> go, QWidget* parent)
    : QDialog(parent), go_(std::move(go)) {
  setObjectName("GoToDialog");
  setWindowTitle(QString::fromUtf8("Перейти к координатам"));
  auto* layout = new QVBoxLayout(this);
  auto* prompt = new QLabel(
      QString::fromUtf8("&Широта и долгота, например\n47.14, 9.52 или 47°08′23″N 9°31′15″E:"), this);
  layout->addWidget(prompt);
  line_ = new QLineEdit(this);
  line_->setObjectName("GoToLine");
  line_->setMinimumWidth(320);
  prompt->setBuddy(line_);
  layout->addWidget(line_);
  error_ = new QLabel(this);
  error_->setObjectName("GoToError");
  error_->setWordWrap(true);
  QPalette pal = error_->palette();
  pal.setColor(QPalette::WindowText, Qt::darkRed);
  error_->setPalette(pal);
  error_->hide();
  layout->addWidget(error_);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("Отменить"));
  connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryAccept(); });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
  // A new error is shown until the text changes.
  connect(line_, &QLineEdit::textEdited, error_, &QLabel::hide);
}

bool TGoToDialog::TryAccept() {
  const TDegreesParse parsed = ParseDegrees(line_->text().trimmed().toStdString());
  std::string why = parsed.Error;
  if (parsed.Point && go_) why = go_(*parsed.Point);
  if (why.empty()) {
    error_->hide();
    accept();
    return true;
  }
  error_->setText(QString::fromStdString(why));
  // A wrapped label asks for the height of its lines at the dialog's width.
  error_->setMinimumHeight(error_->heightForWidth(line_->width()));
  error_->show();
  adjustSize();
  line_->setFocus();
  line_->selectAll();
  return false;
}

}  // namespace qx
