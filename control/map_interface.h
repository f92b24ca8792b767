// The base of the windowed tools around the map view (button panel, status
// readout, object panel): each links to one map control, receives its messages
// and may add items to the view's popup menu and under a menu of the main window.
#pragma once

#include "control/map_messages.h"

#include <QMenu>
#include <QPointer>
#include <QWidget>

namespace qx {

class TCustomMapControl;

class TMapInterface : public QWidget {
  Q_OBJECT
public:
  explicit TMapInterface(QWidget* parent = nullptr);
  // Unlinks from the map control first.
  ~TMapInterface() override;
  TMapInterface(const TMapInterface&) = delete;
  TMapInterface& operator=(const TMapInterface&) = delete;

  TCustomMapControl* MapControl() const { return mapControl_; }
  // Unlinks from the old map control (if any) and links to the new one. Assigning
  // the same control again moves this control to the end of the dispatch order.
  void SetMapControl(TCustomMapControl* value);

  // The menu under which AddLinkItems puts this control's items; not owned, and
  // forgotten when the menu is destroyed. Setting it has no other effect.
  QMenu* MenuItemLink() const { return menuItemLink_; }
  void SetMenuItemLink(QMenu* menu) { menuItemLink_ = menu; }

  // The moment this control is placed in its window: the menu items are added
  // here. Runs on the first show of the widget, or earlier when called; only the
  // first call acts (the Qt window exists once per widget).
  void CreateWindow();
  bool WindowCreated() const { return windowCreated_; }

  // Message handlers, called by the map control for each message in link order.
  // A number without a handler is ignored; the base handles none.
  virtual void ControlMessage(TMapControlMessage& message);
  virtual void MouseMessage(TMapMouseMessage& message);

  // The map control tells its linked controls that it is being destroyed; the
  // control forgets it without unlinking (the list is already gone).
  virtual void MapControlRemoved(TCustomMapControl* control);

protected:
  // Adds (true) or removes (false) this control in the map control's list.
  virtual void LinkMapControl(bool link);
  // This control's items for the map view's popup menu; the base adds nothing.
  virtual void AddPopupItems(QMenu* popupMenu);
  // This control's items under MenuItemLink; the base adds nothing.
  virtual void AddLinkItems();
  // Adds the menu items, with a separator between the older items and the new ones.
  virtual void CreateWnd();

  bool event(QEvent* e) override;

private:
  TCustomMapControl* mapControl_ = nullptr;
  QPointer<QMenu> menuItemLink_;
  bool windowCreated_ = false;
};

}  // namespace qx
