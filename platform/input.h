// Qt's mouse, wheel and key events in the terms the map view and the map control pass
// on to the linked controls: button numbers, shift-state bits, positions in device
// pixels of the map's window, Windows virtual key codes and CP1251 characters.
#pragma once

#include <QPoint>
#include <Qt>

#include <cstdint>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace qx {

class TSurfaceWidget;

// Mouse buttons with the numbers the linked controls' messages carry.
enum TMouseButton : std::uint8_t { mbLeft = 0, mbRight = 1, mbMiddle = 2 };

// Keys and buttons held during an input event.
using TShiftState = std::uint8_t;
constexpr TShiftState ssShift = 1;
constexpr TShiftState ssAlt = 2;
constexpr TShiftState ssCtrl = 4;
constexpr TShiftState ssLeft = 8;
constexpr TShiftState ssRight = 16;
constexpr TShiftState ssMiddle = 32;
constexpr TShiftState ssDouble = 64;

TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons = {});
// The keys and buttons held, with ssDouble for a double click.
TShiftState ShiftStateOf(const QMouseEvent& e);

// A mouse event: the button that went down or up (mbLeft for a move), what is held, and
// the position in device pixels of `window` (logical pixels without one).
struct TMouseInput {
  TMouseButton button = mbLeft;
  TShiftState shift = 0;
  QPoint at;
};
TMouseInput MouseInputOf(const QMouseEvent& e, const TSurfaceWidget* window);

// A wheel turn: QWheelEvent angle units (120 per notch of a standard wheel, positive away
// from the user) and the pointer's position as for the mouse.
struct TWheelInput {
  int delta = 0;
  QPoint at;
};
TWheelInput WheelInputOf(const QWheelEvent& e, const TSurfaceWidget* window);

// The Windows virtual key code of a key event (letters and digits as their
// capitals, VK_BACK 8, VK_TAB 9, VK_RETURN 13, VK_ESCAPE 27, arrows 37-40, ...);
// 0 for a key without one.
std::uint16_t VirtualKeyOf(const QKeyEvent& e);
// The character a key press types, as CP1251: Ctrl with a letter gives the
// control character (Ctrl+B 2 ... Ctrl+Z 26), Backspace 8, Tab 9, Enter 13,
// Escape 27; 0 when the key types nothing.
char KeyCharOf(const QKeyEvent& e);

}  // namespace qx
