// The navigation panel of the main window: ten buttons in two rows of five that
// go back, pan, zoom, show the whole map, print and open the class filter, the
// same commands as menu items with shortcuts, and Ctrl+letter keys typed anywhere
// in the main form. Every action is a call of the linked map control.
#pragma once

#include "control/map_interface.h"

#include <array>
#include <functional>
#include <vector>

class QAction;
class QToolButton;

namespace qx {

// Panel commands: the Tag of the buttons and menu items.
enum TPanelCommand : int {
  pcBack = 0,
  pcUp = 1,
  pcWholeMap = 2,
  pcZoomIn = 3,
  pcPrint = 4,
  pcLeft = 5,
  pcDown = 6,
  pcRight = 7,
  pcZoomOut = 8,
  pcFilter = 9,
  pcRedraw = 10,  // a menu item only
};

class TMapControlPanel : public TMapInterface {
  Q_OBJECT
public:
  static constexpr int kButtonCount = 10;
  static constexpr int kButtonSize = 25;

  explicit TMapControlPanel(QWidget* parent = nullptr);

  // Button i carries command i.
  QToolButton* Button(int index) const;
  // The items AddLinkItems made, in menu order (empty before).
  const std::vector<QAction*>& LinkItems() const { return linkItems_; }

  // Carries out a panel command; nothing while unlinked. The pan commands take
  // the larger steps from the map control's last recorded shift state: a whole
  // view with Shift, to the map's edge with Ctrl.
  void Command(int command);

  // Asked before printing; true prints. Unset, the user is asked in a message box.
  std::function<bool()> ConfirmPrint;

  // Ctrl+letter keys; the panel acts on them but never consumes them.
  void ControlMessage(TMapControlMessage& message) override;

protected:
  void AddLinkItems() override;

private:
  bool AskPrint();

  std::array<QToolButton*, kButtonCount> buttons_{};
  std::vector<QAction*> linkItems_;
};

}  // namespace qx
