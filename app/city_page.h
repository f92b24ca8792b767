// The city page of the side notebook: the name field at the top, the alphabetical
// list of every settlement below. Typing selects the best-matching name and scrolls
// it to the top; Enter or a double click shows that settlement on the map.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include <QAbstractListModel>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListView;

namespace qx {

class TCityIndex;
class TCustomMapControl;
class TNameLookup;

// The incremental search over the first count names (ascending under the folded
// comparison): the first row agreeing with typed (CP1251) on the longest prefix any
// name shares with it, or -1 when not even the first character matches or typed is
// empty. Names shorter than the prefix compared are passed over.
int SearchCity(std::string_view typed, const std::vector<std::string>& names, int count);

// The rows of the city list: the shown names, decoded for display.
class TCityListModel : public QAbstractListModel {
  Q_OBJECT
public:
  using QAbstractListModel::QAbstractListModel;
  void SetNames(const std::vector<std::string>* names, int count);
  // Names in their own letters: the settlement's first object's name in lookup.
  void SetOwnLetters(const TCityIndex* index, const TNameLookup* lookup);
  const TNameLookup* Lookup() const { return lookup_; }
  QString Shown(int row) const;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

private:
  const std::vector<std::string>* names_ = nullptr;
  int count_ = 0;
  const TCityIndex* index_ = nullptr;
  const TNameLookup* lookup_ = nullptr;
};

class TCityPage : public QWidget {
  Q_OBJECT
public:
  static constexpr int kMaxNameLength = 30;

  explicit TCityPage(QWidget* parent = nullptr);

  // The index whose names are listed (not owned; nullptr lists nothing) and the map
  // control that shows a chosen city. The list shows every name but the last line.
  void SetIndex(const TCityIndex* index, const TNameLookup* ownLetters = nullptr);
  void SetMapControl(TCustomMapControl* control) { control_ = control; }

  QLineEdit* CityName() const { return cityName_; }
  QListView* CityList() const { return cityList_; }
  int RowCount() const;
  // The selected row (-1 with no names).
  int SelectedRow() const;
  // The name (CP1251) of a row; empty outside the list.
  std::string NameAt(int row) const;
  // The name as the list shows it: in its own letters where the set has them.
  QString ShownNameAt(int row) const;
  // Shown when the typed text begins no name: says so and points to the search box.
  QLabel* NotFound() const { return notFound_; }
  // How many typed characters begin the row shown (the rest are marked).
  int MatchedLength() const { return matchedLength_; }
  // The row the name field's text matches, or -1 when it matches no name (the list
  // then selects its first row all the same).
  int MatchedRow() const;

  // ---- handlers
  // The edit field changed: the best match is selected and scrolled to the top.
  void CityNameChange();
  // Shows the selected city: its objects become the found list in ascending object
  // number and the first is shown and highlighted.
  void CityListDblClick();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void SelectRow(int row);
  // Marks the typed characters past those that begin the selected name.
  void MarkUnmatched();

  QLineEdit* cityName_ = nullptr;
  QListView* cityList_ = nullptr;
  QLabel* notFound_ = nullptr;
  int matchedLength_ = 0;
  TCityListModel* model_ = nullptr;
  const TCityIndex* index_ = nullptr;
  TCustomMapControl* control_ = nullptr;
};

}  // namespace qx
