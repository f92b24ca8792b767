/*
 * Links a widget to one map control at a time and adds its menu items once. SetMapControl unlinks
 * from the old control while mapControl_ still points to it, then links to the new one; the
 * destructor takes the same path. The first show event, or an earlier CreateWindow call, leads to
 * CreateWnd, so the map control, its view and the menus must be in place by then.
 */
#include "control/map_interface.h"

#include "control/map_control.h"

#include <QAction>
#include <QEvent>
#include <QMenu>

namespace qx {

TMapInterface::TMapInterface(QWidget* parent) : QWidget(parent) {}

// During destruction the virtual LinkMapControl resolves to this class's version, so an override
// in a derived class does not see this last unlink.
TMapInterface::~TMapInterface() { SetMapControl(nullptr); }

void TMapInterface::SetMapControl(TCustomMapControl* value) {
  if (mapControl_) LinkMapControl(false);
  mapControl_ = value;
  if (mapControl_) LinkMapControl(true);
}

void TMapInterface::LinkMapControl(bool link) {
  if (mapControl_) mapControl_->LinkInterface(link, this);
}

void TMapInterface::MapControlRemoved(TCustomMapControl* control) {
  if (control && control == mapControl_) mapControl_ = nullptr;
}

void TMapInterface::ControlMessage(TMapControlMessage&) {}
void TMapInterface::MouseMessage(TMapMouseMessage&) {}
void TMapInterface::AddPopupItems(QMenu*) {}
void TMapInterface::AddLinkItems() {}

void TMapInterface::CreateWindow() {
  if (windowCreated_) return;
  // Set before CreateWnd, so a nested call returns at once. It stays set when CreateWnd finds no
  // map view, and the items are then not added later.
  windowCreated_ = true;
  CreateWnd();
}

namespace {

// Puts a separator in front of the items that `add` appended to menu, when the
// menu had items of its own before.
template <class Add>
void AddSeparated(QMenu& menu, Add&& add) {
  const QList<QAction*> before = menu.actions();
  add();
  const QList<QAction*> after = menu.actions();
  if (after.size() > before.size() && !before.isEmpty()) {
    QAction* separator = new QAction(&menu);
    separator->setSeparator(true);
    // Relies on `add` appending: with 3 older items, index 3 is the first new one.
    menu.insertAction(after.at(before.size()), separator);
  }
}

}  // namespace

void TMapInterface::CreateWnd() {
  if (!mapControl_ || !mapControl_->MapView()) return;
  if (QMenu* popup = mapControl_->MapView()->PopupMenu) AddSeparated(*popup, [&] { AddPopupItems(popup); });
  if (QMenu* link = menuItemLink_.data()) AddSeparated(*link, [&] { AddLinkItems(); });
}

bool TMapInterface::event(QEvent* e) {
  // The first show places the control in its window.
  if (e->type() == QEvent::Show && !windowCreated_) CreateWindow();
  return QWidget::event(e);
}

}  // namespace qx
