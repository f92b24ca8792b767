/*
 * Stateless conversions from one Qt event to one plain value, so they can be called in any order.
 * The mouse and wheel functions fill small structs, and both send their position through
 * DevicePosition so that they agree on the coordinates. A key press is read along two separate
 * routes: VirtualKeyOf looks at the key code alone, while KeyCharOf also weighs the modifiers and
 * the text Qt attached to the event.
 */
#include "platform/input.h"

#include "platform/surface.h"
#include "platform/text.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

#include <string>

namespace qx {

namespace {
TMouseButton ButtonOf(const QMouseEvent& e) {
  // A move carries Qt::NoButton and lands in the default branch, as do the extra buttons, so
  // mbLeft alone does not prove a left click.
  switch (e.button()) {
    case Qt::RightButton: return mbRight;
    case Qt::MiddleButton: return mbMiddle;
    default: return mbLeft;
  }
}

QPoint DevicePosition(QPointF position, const TSurfaceWidget* window) {
  return window ? window->ToDevice(position) : position.toPoint();
}
}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
  TShiftState s = 0;
  if (modifiers & Qt::ShiftModifier) s |= ssShift;
  if (modifiers & Qt::AltModifier) s |= ssAlt;
  if (modifiers & Qt::ControlModifier) s |= ssCtrl;
  if (buttons & Qt::LeftButton) s |= ssLeft;
  if (buttons & Qt::RightButton) s |= ssRight;
  if (buttons & Qt::MiddleButton) s |= ssMiddle;
  return s;
}

TShiftState ShiftStateOf(const QMouseEvent& e) {
  // On a release, Qt's buttons() no longer holds the button let go, so a plain left release comes
  // out without ssLeft.
  TShiftState s = ShiftStateOf(e.modifiers(), e.buttons());
  if (e.type() == QEvent::MouseButtonDblClick) s |= ssDouble;
  return s;
}

TMouseInput MouseInputOf(const QMouseEvent& e, const TSurfaceWidget* window) {
  return TMouseInput{ButtonOf(e), ShiftStateOf(e), DevicePosition(e.position(), window)};
}

TWheelInput WheelInputOf(const QWheelEvent& e, const TSurfaceWidget* window) {
  return TWheelInput{e.angleDelta().y(), DevicePosition(e.position(), window)};
}

std::uint16_t VirtualKeyOf(const QKeyEvent& e) {
  const int k = e.key();
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9))
    return std::uint16_t(k);  // the same codes
  // Both ranges run without gaps: F5 is four past F1 and becomes 0x74.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return std::uint16_t(0x70 + (k - Qt::Key_F1));
  switch (k) {
    case Qt::Key_Backspace: return 0x08;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 0x09;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 0x0D;
    case Qt::Key_Shift: return 0x10;
    case Qt::Key_Control: return 0x11;
    case Qt::Key_Alt: return 0x12;
    case Qt::Key_Pause: return 0x13;
    case Qt::Key_CapsLock: return 0x14;
    case Qt::Key_Escape: return 0x1B;
    case Qt::Key_Space: return 0x20;
    case Qt::Key_PageUp: return 0x21;
    case Qt::Key_PageDown: return 0x22;
    case Qt::Key_End: return 0x23;
    case Qt::Key_Home: return 0x24;
    case Qt::Key_Left: return 0x25;
    case Qt::Key_Up: return 0x26;
    case Qt::Key_Right: return 0x27;
    case Qt::Key_Down: return 0x28;
    case Qt::Key_Insert: return 0x2D;
    case Qt::Key_Delete: return 0x2E;
    default: return 0;
  }
}

char KeyCharOf(const QKeyEvent& e) {
  const int k = e.key();
  const auto mods = e.modifiers();
  // Comes before the modifier test below, which would turn Ctrl+C into 0 instead of 67 - 65 + 1 =
  // 3.
  if ((mods & Qt::ControlModifier) && !(mods & Qt::AltModifier) && k >= Qt::Key_A && k <= Qt::Key_Z)
    return char(k - Qt::Key_A + 1);
  switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Escape: return 27;
    default: break;
  }
  if (mods & (Qt::ControlModifier | Qt::AltModifier)) return 0;
  const QString text = e.text();
  // Delete, for one, may carry 0x7F as its text, which counts as typing nothing.
  if (text.isEmpty() || text.at(0).unicode() < 0x20 || text.at(0).unicode() == 0x7F) return 0;
  const std::string bytes = ToCp1251(text.left(1));
  return bytes.empty() ? char(0) : bytes[0];
}

}  // namespace qx
