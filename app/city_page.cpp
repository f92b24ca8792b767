#include "app/city_page.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <QCoreApplication>
#include <QFontInfo>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include "app/city_index.h"
#include "app/name_show.h"
#include "classifier/draw_rules.h"
#include "control/map_control.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/transliterate.h"
#include "platform/text.h"
#include "render/name_lookup.h"

namespace qx {

namespace {

// Rows as high as the font plus two pixels.
class TRowHeightDelegate : public QStyledItemDelegate {
public:
  using QStyledItemDelegate::QStyledItemDelegate;
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    s.setHeight(QFontInfo(option.font).pixelSize() + 2);
    return s;
  }
};

}  // namespace

int SearchCity(std::string_view typed, const std::vector<std::string>& names, int count) {
  const std::size_t length = typed.size();
  const int m = std::min<int>(count, int(names.size()));
  std::size_t i = 1;
  int j = 0;
  int result = -1;
  while (j < m && i <= length) {
    const std::string& name = names[std::size_t(j)];
    if (name.size() >= i) {
      const int c = CompareCityPrefix(name, typed, i);
      if (c > 0) break;
      if (c == 0) {
        result = j;
        ++i;
        continue;
      }
    }
    ++j;
  }
  return result;
}

// ---------------------------------------------------------------- TCityListModel

void TCityListModel::SetNames(const std::vector<std::string>* names, int count) {
  beginResetModel();
  names_ = names;
  count_ = names ? std::clamp(count, 0, int(names->size())) : 0;
  endResetModel();
}

void TCityListModel::SetOwnLetters(const TCityIndex* index, const TNameLookup* lookup) {
  beginResetModel();
  index_ = index;
  lookup_ = lookup;
  endResetModel();
}

QString TCityListModel::Shown(int row) const {
  if (!names_ || row < 0 || row >= count_) return {};
  if (index_ && lookup_) {
    std::vector<TLocatedObject> objects;
    index_->AddObjectsOf(row, objects);
    for (const TLocatedObject& o : objects)
      if (const std::string_view own = lookup_->ObjectName("()", o.ObjectIndex); !own.empty())
        return QString::fromUtf8(own.data(), qsizetype(own.size()));
  }
  return FromCp1251((*names_)[std::size_t(row)]);
}

int TCityListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

QVariant TCityListModel::data(const QModelIndex& index, int role) const {
  if (role != Qt::DisplayRole || !names_ || index.row() < 0 || index.row() >= count_) return {};
  return Shown(index.row());
}

// ---------------------------------------------------------------- TCityPage

TCityPage::TCityPage(QWidget* parent) : QWidget(parent) {
  setObjectName("CityPage");
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);

  cityName_ = new QLineEdit(this);
  cityName_->setObjectName("CityName");
  cityName_->setMaxLength(kMaxNameLength);
  layout->addWidget(cityName_);
  notFound_ = new QLabel(
      QString::fromUtf8("Нет такого населённого пункта. Улицы, реки, вершины и все названия: Поиск (Ctrl+F)"),
      this);
  notFound_->setObjectName("CityNotFound");
  notFound_->setWordWrap(true);
  notFound_->hide();
  layout->addWidget(notFound_);

  cityList_ = new QListView(this);
  cityList_->setObjectName("CityList");
  model_ = new TCityListModel(cityList_);
  cityList_->setModel(model_);
  cityList_->setItemDelegate(new TRowHeightDelegate(cityList_));
  cityList_->setUniformItemSizes(true);
  cityList_->setSelectionMode(QAbstractItemView::SingleSelection);
  cityList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  cityList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  cityList_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  cityList_->setTextElideMode(Qt::ElideNone);
  layout->addWidget(cityList_, 1);

  connect(cityName_, &QLineEdit::textChanged, this, [this] { CityNameChange(); });
  connect(cityName_, &QLineEdit::returnPressed, this, [this] { CityListDblClick(); });
  connect(cityList_, &QListView::doubleClicked, this, [this] { CityListDblClick(); });
  cityList_->installEventFilter(this);
}

void TCityPage::SetIndex(const TCityIndex* index, const TNameLookup* ownLetters) {
  index_ = index;
  model_->SetNames(index ? &index->CityNames() : nullptr, index ? index->ShownNameCount() : 0);
  model_->SetOwnLetters(index, ownLetters);
  SelectRow(RowCount() > 0 ? 0 : -1);
}

int TCityPage::RowCount() const { return model_->rowCount(); }

int TCityPage::SelectedRow() const {
  const QModelIndex current = cityList_->currentIndex();
  return current.isValid() ? current.row() : -1;
}

std::string TCityPage::NameAt(int row) const {
  if (!index_ || row < 0 || row >= RowCount()) return {};
  return index_->CityNames()[std::size_t(row)];
}

QString TCityPage::ShownNameAt(int row) const { return model_->Shown(row); }

void TCityPage::MarkUnmatched() {
  const QString typed = cityName_->text();
  const std::string name = NameAt(SelectedRow());
  // The longest start of the typed text that begins the name, as the search compares.
  matchedLength_ = 0;
  for (int n = 1; n <= typed.size(); ++n) {
    const std::string t = TransliterateToCp1251(typed.left(n).toStdString()).Text;
    if (name.size() < t.size() || CompareCityPrefix(name, t, t.size()) != 0) break;
    matchedLength_ = n;
  }
  const bool unmatched = !typed.isEmpty() && matchedLength_ < typed.size();
  notFound_->setVisible(unmatched);
  QList<QInputMethodEvent::Attribute> marks;
  if (unmatched) {
    QTextCharFormat mark;
    mark.setForeground(QColor(200, 0, 0));
    mark.setFontStrikeOut(true);
    // The attribute's start counts from the cursor.
    marks << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat,
                                          matchedLength_ - cityName_->cursorPosition(),
                                          int(typed.size()) - matchedLength_, mark);
  }
  QInputMethodEvent event(QString(), marks);
  QCoreApplication::sendEvent(cityName_, &event);
}

void TCityPage::SelectRow(int row) {
  if (row < 0 || row >= RowCount()) {
    cityList_->setCurrentIndex(QModelIndex());
    return;
  }
  const QModelIndex at = model_->index(row);
  cityList_->setCurrentIndex(at);
  cityList_->scrollTo(at, QAbstractItemView::PositionAtTop);
}

int TCityPage::MatchedRow() const {
  if (!index_) return -1;
  // Typed letters the code page lacks are spelt as the importer spelt them in the names.
  return SearchCity(TransliterateToCp1251(cityName_->text().toStdString()).Text, index_->CityNames(),
                    RowCount());
}

void TCityPage::CityNameChange() {
  if (!index_) return;
  const int found = MatchedRow();
  SelectRow(found < 0 ? 0 : found);
  MarkUnmatched();
}

void TCityPage::CityListDblClick() {
  const int row = SelectedRow();
  if (!control_ || !index_ || row < 0) return;
  TCustomMapControl& control = *control_;
  // A set lettered by its own drawing rules shows the place filling about half the view,
  // no farther out than its name is drawn; others keep the jump they always made.
  std::error_code ec;
  const std::string dir = index_->BaseName().substr(0, index_->BaseName().size() - std::strlen(kDataBase));
  if (std::filesystem::exists(dir + kClassifierBase + kDrawRulesExtension, ec)) {
    std::vector<TLocatedObject> objects;
    index_->AddObjectsOf(row, objects);
    if (!objects.empty()) {
      TNameBounds bounds = BoundsOfObjects(control, objects);
      // Around the place's node where the set knows it: its caption stands there.
      TNameLabelPoint node;
      const TNameLookup* lookup = model_->Lookup();
      for (const TLocatedObject& o : objects)
        if (const auto at = lookup ? lookup->LabelPoint("()", o.ObjectIndex) : std::nullopt) {
          node = {true, std::int32_t(std::lround(at->East)), std::int32_t(std::lround(at->North))};
          bounds = {std::min(bounds.East0, node.East), std::min(bounds.North0, node.North),
                    std::max(bounds.East1, node.East), std::max(bounds.North1, node.North)};
          break;
        }
      ShowFitted(control, std::move(objects), bounds, node);
      return;
    }
  }
  control.SelectFound(-1);
  index_->AddObjectsOf(row, control.FoundList);
  control.ZoomOnSelect = 1;
  control.SelectFound(0);
}

bool TCityPage::eventFilter(QObject* watched, QEvent* e) {
  if (watched == cityList_ && e->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(e);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        !(key->modifiers() & ~Qt::KeypadModifier)) {
      CityListDblClick();
      return true;
    }
  }
  return QWidget::eventFilter(watched, e);
}

}  // namespace qx
