/*
 * Turns button clicks, menu items and typed control characters into calls on the linked map
 * control. Buttons and menu items both go through Command, which takes the command number captured
 * when they were connected. ControlMessage calls the control directly by character code, and also
 * reaches the found-object actions that have neither button nor menu item here. Both ask
 * MapControl() anew each time, so they do nothing while the panel is unlinked.
 */
#include "control/control_panel.h"

#include "control/glyphs.h"
#include "control/map_control.h"
#include "platform/resources.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMessageBox>
#include <QToolButton>

namespace qx {

namespace {

struct LinkItemDef {
  const char* caption;  // UTF-8
  int command;
  QKeyCombination shortcut;  // empty: none
};

const LinkItemDef kLinkItems[] = {
    {"Все", pcWholeMap, Qt::CTRL | Qt::Key_A},    {"Перерисовать", pcRedraw, Qt::CTRL | Qt::Key_R},
    {"Предыдущий", pcBack, Qt::CTRL | Qt::Key_B}, {"Крупнее", pcZoomIn, Qt::CTRL | Qt::Key_I},
    {"Мельче", pcZoomOut, Qt::CTRL | Qt::Key_O},  {"Фильтр", pcFilter, Qt::CTRL | Qt::Key_T},
    {"Печать", pcPrint, QKeyCombination()},
};

// The pan direction of a pan command, 0 for the others.
int PanDirection(int command) {
  // Command takes 0 to mean that the number is not a pan command.
  switch (command) {
    case pcLeft: return kPanWest;
    case pcUp: return kPanNorth;
    case pcRight: return kPanEast;
    case pcDown: return kPanSouth;
    default: return 0;
  }
}

}  // namespace

TMapControlPanel::TMapControlPanel(QWidget* parent) : TMapInterface(parent) {
  RegisterControlResources();
  resize(80, 77);
  for (int i = 0; i < kButtonCount; ++i) {
    auto* b = new QToolButton(this);
    // Five to a row: button 7 is in column 2 of row 1, so it sits at (51, 26).
    b->setGeometry((i % 5) * kButtonSize + 1, (i / 5) * kButtonSize + 1, kButtonSize, kButtonSize);
    const QImage glyph = LoadGlyph(kPanelGlyphs[i]);
    b->setIcon(GlyphIcon(glyph));
    // An image holding several glyphs side by side would make the button show them at its full
    // width, so the icon is held to 16 pixels; a single glyph keeps its own size.
    if (!glyph.isNull()) b->setIconSize(GlyphCount(glyph) > 1 ? QSize(16, glyph.height()) : glyph.size());
    b->setToolTip(HintText(kPanelHintBase + i));
    // Like the panel's speed buttons: a click leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setProperty("Tag", i);
    // The index doubles as the command number, so the glyph and hint tables must stay in the order
    // of TPanelCommand.
    connect(b, &QToolButton::clicked, this, [this, i] { Command(i); });
    buttons_[std::size_t(i)] = b;
  }
}

QToolButton* TMapControlPanel::Button(int index) const {
  if (index < 0 || index >= kButtonCount) return nullptr;
  return buttons_[std::size_t(index)];
}

bool TMapControlPanel::AskPrint() {
  // A callback that is set replaces the message box, and its answer is final.
  if (ConfirmPrint) return ConfirmPrint();
  return QMessageBox::question(this, QString::fromUtf8("Подтверждение"),
                               QString::fromUtf8("Напечатать карту?"),
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void TMapControlPanel::Command(int command) {
  TCustomMapControl* control = MapControl();
  if (!control) return;
  switch (command) {
    case pcBack: control->GoBack(); return;
    case pcWholeMap: control->ShowWholeMap(); return;
    case pcZoomIn: control->ZoomIn(); return;
    case pcZoomOut: control->ZoomOut(); return;
    case pcFilter: control->ExecuteFilter(); return;
    case pcRedraw:
      if (control->MapView()) control->MapView()->Redraw();
      return;
    case pcPrint:
      if (AskPrint()) control->Print();
      return;
    default: break;
  }
  // An unknown command gives direction 0 and ends here without effect.
  if (const int direction = PanDirection(command)) {
    const TShiftState shift = control->ShiftState();
    // Shift is tested first, so it wins when Ctrl is held too; with neither key the step is
    // kStepQuarter.
    const int step = (shift & ssShift) ? kStepView : (shift & ssCtrl) ? kStepEdge : kStepQuarter;
    control->Pan(direction, step);
  }
}

void TMapControlPanel::AddLinkItems() {
  QMenu* menu = MenuItemLink();
  if (!menu) return;
  for (const LinkItemDef& d : kLinkItems) {
    auto* item = new QAction(QString::fromUtf8(d.caption), menu);
    // The print item has an empty combination and so gets no shortcut.
    if (d.shortcut != QKeyCombination()) item->setShortcut(QKeySequence(d.shortcut));
    item->setProperty("Tag", d.command);
    const int command = d.command;
    connect(item, &QAction::triggered, this, [this, command] { Command(command); });
    menu->addAction(item);
    // The menu is the item's parent and owns it; this list only refers to it.
    linkItems_.push_back(item);
  }
}

void TMapControlPanel::ControlMessage(TMapControlMessage& message) {
  if (message.Msg != MC_KEYPRESS) return;
  TCustomMapControl* control = MapControl();
  if (!control) return;
  // Ctrl with a letter types the letter's place in the alphabet: Ctrl+A gives 1, Ctrl+V gives 22.
  switch (static_cast<unsigned char>(message.Character())) {
    case 1: control->ShowWholeMap(); break;            // Ctrl+A
    case 2: control->GoBack(); break;                  // Ctrl+B
    case 3: control->SelectFound(kFoundClear); break;  // Ctrl+C
    case 6: control->LocateObjects(); break;           // Ctrl+F
    case 9:                                            // Ctrl+I; a plain Tab types the same
      if (control->ShiftState() & ssCtrl) control->ZoomIn();
      break;
    case 14: control->SelectFound(kFoundNext); break;      // Ctrl+N
    case 15: control->ZoomOut(); break;                    // Ctrl+O
    case 16: control->SelectFound(kFoundPrevious); break;  // Ctrl+P
    case 18:                                               // Ctrl+R
      if (control->MapView()) control->MapView()->Redraw();
      break;
    case 20: control->ExecuteFilter(); break;          // Ctrl+T
    case 22: control->SelectFound(kFoundShow); break;  // Ctrl+V
    default: break;
  }
}

}  // namespace qx
