#include "app/search_box.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QVBoxLayout>

#include "app/find_command.h"
#include "app/name_show.h"
#include "control/map_control.h"
#include "mapdata/name_search.h"
#include "view/map_view.h"

namespace qx {

TSearchBox::TSearchBox(QWidget* parent) : QDialog(parent, Qt::Tool) {
  setObjectName("SearchBox");
  setWindowTitle(QString::fromUtf8("Поиск"));
  auto* layout = new QVBoxLayout(this);
  text_ = new QLineEdit(this);
  text_->setObjectName("SearchText");
  text_->setPlaceholderText(QString::fromUtf8("Улица, река, вершина, населённый пункт…"));
  text_->setClearButtonEnabled(true);
  layout->addWidget(text_);
  results_ = new QListWidget(this);
  results_->setObjectName("SearchResults");
  results_->setSelectionMode(QAbstractItemView::SingleSelection);
  layout->addWidget(results_, 1);
  status_ = new QLabel(this);
  status_->setObjectName("SearchStatus");
  status_->setWordWrap(true);
  layout->addWidget(status_);
  resize(420, 420);

  connect(text_, &QLineEdit::textChanged, this, [this] { TextChanged(); });
  connect(text_, &QLineEdit::returnPressed, this, [this] { ShowSelected(); });
  connect(results_, &QListWidget::itemActivated, this, [this] { ShowSelected(); });
  text_->installEventFilter(this);
  SetSearch(nullptr, false);
}

void TSearchBox::SetSearch(const TNameSearch* search, bool damaged) {
  search_ = search;
  damaged_ = damaged;
  TextChanged();
}

void TSearchBox::TextChanged() {
  results_->clear();
  entries_.clear();
  if (!search_) {
    status_->setText(QString::fromUtf8(damaged_ ? "Указатель имён этих данных повреждён: поиск невозможен "
                                                  "(подробности: qxinfo)"
                                                : "В этих данных нет указателя имён"));
    return;
  }
  const QString typed = text_->text();
  if (typed.trimmed().isEmpty()) {
    status_->setText(QString::fromUtf8("Введите название или его слово"));
    return;
  }
  double east = 0, north = 0;
  if (control_ && control_->MapView()) {
    const TMapView& v = *control_->MapView();
    east = (v.EastMin + v.EastMax) / 2, north = (v.NorthMin + v.NorthMax) / 2;
  }
  for (const TNameHit& hit : search_->Find(typed.toStdString(), east, north, kFoundNamesShown)) {
    results_->addItem(QString::fromStdString(search_->Describe(hit.Entry)));
    entries_.push_back(hit.Entry);
  }
  if (entries_.empty()) {
    status_->setText(QString::fromUtf8("Ничего не найдено: «%1»").arg(typed));
    return;
  }
  results_->setCurrentRow(0);
  status_->setText(QString::fromUtf8("Найдено: %1%2 — Enter показывает на карте")
                       .arg(entries_.size())
                       .arg(entries_.size() >= kFoundNamesShown ? "+" : ""));
}

bool TSearchBox::ShowSelected() {
  const int row = results_->currentRow();
  if (!search_ || !control_ || row < 0 || std::size_t(row) >= entries_.size()) return false;
  if (!ShowNameEntry(*control_, search_->Index(), entries_[std::size_t(row)])) return false;
  if (OnShown) OnShown();
  return true;
}

bool TSearchBox::eventFilter(QObject* watched, QEvent* e) {
  // Up and down in the text move through the results, so the hands stay on the keys.
  if (watched == text_ && e->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(e)->key();
    if ((key == Qt::Key_Down || key == Qt::Key_Up) && results_->count() > 0) {
      const int row =
          std::clamp(results_->currentRow() + (key == Qt::Key_Down ? 1 : -1), 0, results_->count() - 1);
      results_->setCurrentRow(row);
      return true;
    }
  }
  return QDialog::eventFilter(watched, e);
}

}  // namespace qx

#include <QAction>
#include <QMenu>

#include "tabs/tab_book.h"

namespace qx {

TSearchBox* InstallSearchBox(QWidget& window, QMenu& menu, TMapControl& control, TVornTabbedNotebook& book) {
  auto* box = new TSearchBox(&window);
  box->SetMapControl(&control);
  box->OnShown = [&book] { book.SetPageIndex(0); };
  auto* item = new QAction(QString::fromUtf8("Поиск…"), &window);
  item->setObjectName("SearchItem");
  item->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
  item->setShortcutContext(Qt::ApplicationShortcut);
  QObject::connect(item, &QAction::triggered, box, [box, &window] {
    // At the map's left edge, clear of the middle where a found object is shown.
    if (!box->isVisible()) box->move(window.mapToGlobal(QPoint(8, 40)));
    box->show();
    box->raise();
    box->activateWindow();
    box->Text()->setFocus();
    box->Text()->selectAll();
  });
  menu.addAction(item);
  window.addAction(item);
  return box;
}

}  // namespace qx
