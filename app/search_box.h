// The search box ("Поиск", Ctrl+F): a window beside the map in which every named
// object of the set is found as one types. Each row says the name, what it is and where
// ("Rheinstrasse — улица, Vaduz"); Enter or a double click shows the chosen object on
// the map as "Показать" does. A text that matches nothing says so, and the map stays.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;

namespace qx {

class TNameSearch;
class TMapControl;

class TSearchBox : public QDialog {
  Q_OBJECT
public:
  explicit TSearchBox(QWidget* parent = nullptr);

  // The search (not owned; nullptr when the set has no usable index: damaged says why)
  // and the control that shows a chosen object.
  void SetSearch(const TNameSearch* search, bool damaged);
  void SetMapControl(TMapControl* control) { control_ = control; }
  // Told after an object was shown (the window turns its notebook to the object page).
  std::function<void()> OnShown;

  QLineEdit* Text() const { return text_; }
  QListWidget* Results() const { return results_; }
  QLabel* Status() const { return status_; }
  // The entries of the rows shown.
  const std::vector<std::uint32_t>& Entries() const { return entries_; }

  // ---- handlers
  void TextChanged();
  // Shows the selected row's object; false when no row is selected.
  bool ShowSelected();

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  QLineEdit* text_ = nullptr;
  QListWidget* results_ = nullptr;
  QLabel* status_ = nullptr;
  const TNameSearch* search_ = nullptr;
  bool damaged_ = false;
  TMapControl* control_ = nullptr;
  std::vector<std::uint32_t> entries_;
};

}  // namespace qx

class QMenu;

namespace qx {

// The box of a window: "Поиск" (Ctrl+F) in menu opens it over window; a shown object
// turns book to its object page (page 0).
class TVornTabbedNotebook;
TSearchBox* InstallSearchBox(QWidget& window, QMenu& menu, TMapControl& control, TVornTabbedNotebook& book);

}  // namespace qx
