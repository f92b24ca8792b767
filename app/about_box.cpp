/*
 * Builds a modal dialog with two stacked pages and lets the same window double as a borderless
 * splash. The constructor lays out a raised panel holding the pages, with the OK button under it,
 * then puts an event filter on the box and its child widgets so that Tab reaches TogglePage.
 * BeginSplash and EndSplash work as a pair: the first saves size and margins and strips the dialog
 * down to the panel, the second puts them back, and splash_ turns a repeated or unmatched call
 * into a no-op.
 */
#include "app/about_box.h"

#include <QApplication>
#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace qx {

QString ProductTitle() { return QString::fromUtf8("Карта QX"); }

namespace {

QLabel* CentredLabel(const QString& text, QWidget* parent, int pointSizeDelta = 0, bool bold = false) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  QFont f = label->font();
  if (pointSizeDelta) f.setPointSize(f.pointSize() + pointSizeDelta);
  f.setBold(bold);
  label->setFont(f);
  return label;
}

}  // namespace

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle(QString::fromUtf8("О программе"));
  setModal(true);

  auto* outer = new QVBoxLayout(this);
  panel1_ = new QFrame(this);
  panel1_->setObjectName("Panel1");
  panel1_->setFrameShape(QFrame::Panel);
  panel1_->setFrameShadow(QFrame::Raised);
  outer->addWidget(panel1_);

  auto* inner = new QVBoxLayout(panel1_);
  notebook_ = new QStackedWidget(panel1_);
  inner->addWidget(notebook_);

  auto* about = new QWidget(notebook_);
  auto* aboutLayout = new QVBoxLayout(about);
  aboutLayout->addWidget(CentredLabel(ProductTitle(), about, 6, true));
  aboutLayout->addWidget(CentredLabel(QString::fromUtf8("Версия 2.0"), about, 1));
  aboutLayout->addWidget(CentredLabel(QString::fromUtf8("Просмотр векторной карты страны"), about));
  dataCredit_ = CentredLabel(QString(), about, -1);
  dataCredit_->setObjectName("DataCredit");
  // Hidden until SetDataCredit gets a text; the layout gives a hidden label no room, so no gap
  // shows on the page.
  dataCredit_->hide();
  aboutLayout->addWidget(dataCredit_);
  aboutLayout->addWidget(CentredLabel(QString::fromUtf8("Tab — кто это сделал"), about, -1));
  notebook_->addWidget(about);

  auto* credits = new QWidget(notebook_);
  auto* creditLayout = new QVBoxLayout(credits);
  creditLayout->addWidget(CentredLabel(QString::fromUtf8("Программисты"), credits, 2, true));
  creditLayout->addWidget(CentredLabel(
      QString::fromUtf8("Классификатор, данные карты, отрисовка, окно карты и панели управления — "
                        "команда qxview"),
      credits));
  creditLayout->addWidget(CentredLabel(QString::fromUtf8("Tab — о программе"), credits, -1));
  notebook_->addWidget(credits);

  okButton_ = new QPushButton(QString::fromUtf8("OK"), this);
  okButton_->setDefault(true);
  connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
  outer->addWidget(okButton_, 0, Qt::AlignHCenter);

  // The box previews every key: Tab turns the page whichever child has the focus.
  WatchKeys(this);
  // Its designed size from the start: a window never shown would otherwise count as
  // 640 x 480, which the splash would give back to it.
  resize(sizeHint().expandedTo(kDesignedSize));
}

// Walks the child widgets that exist at the time of the call, which is why the constructor calls
// it last; a widget added later would keep Tab for focus movement. Layouts are children too, but
// they are no widgets and are passed over.
void TAboutBox::WatchKeys(QObject* o) {
  o->installEventFilter(this);
  for (QObject* child : o->children())
    if (child->isWidgetType()) WatchKeys(child);
}

void TAboutBox::SetDataCredit(const QString& text) {
  dataCredit_->setText(text);
  dataCredit_->setVisible(!text.isEmpty());
}

QString TAboutBox::DataCredit() const { return dataCredit_->text(); }

int TAboutBox::CurrentPage() const { return notebook_->currentIndex(); }

// With pages 0 and 1 only, 1 - index swaps them; a third page would need another formula.
void TAboutBox::TogglePage() { notebook_->setCurrentIndex(1 - notebook_->currentIndex()); }

void TAboutBox::showEvent(QShowEvent* e) {
  // Each showing starts on the product page, whichever page was open when the box was last hidden.
  notebook_->setCurrentIndex(0);
  QDialog::showEvent(e);
}

bool TAboutBox::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    // Returning true swallows Tab before Qt moves the focus with it. Ctrl+Tab and Alt+Tab are let
    // through.
    if (key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      TogglePage();
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

void TAboutBox::BeginSplash() {
  if (splash_) return;
  // Taken before the flags, button and margins change, since EndSplash has to restore the dialog's
  // own size.
  dialogSize_ = size();
  splash_ = true;
  // Changing window flags hides a visible window in Qt, so show() has to come after this.
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  okButton_->hide();
  dialogMargins_ = layout()->contentsMargins();
  layout()->setContentsMargins(0, 0, 0, 0);
  // With the button hidden and the margins at zero only the panel is left, so its size hint fits
  // the whole window.
  resize(panel1_->sizeHint());
  show();
  repaint();
  // Let the window system map the splash before the loading blocks the loop.
  QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TAboutBox::EndSplash() {
  if (!splash_) return;
  hide();
  splash_ = false;
  // The box stays hidden after this and comes back as a dialog only when it is shown again.
  setWindowFlags(Qt::Dialog);
  okButton_->show();
  layout()->setContentsMargins(dialogMargins_);
  resize(dialogSize_);
}

}  // namespace qx
