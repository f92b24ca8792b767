// The messages with which a map control tells its linked controls what happens
// around the map view, and the two record layouts they travel in.
//
// The records never pass through a window procedure: the map control hands each
// record to every linked control in turn (TMapInterface::ControlMessage or
// MouseMessage), and a receiver may change it for the receivers after it.
// Where a message refers to something (the map control, the form's key variable,
// the description lines), the record carries a typed pointer instead of an
// integer LParam; only the pointer the message names is set.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "view/map_view.h"

namespace qx {

class TCustomMapControl;

inline constexpr std::uint16_t MC_FOUNDCOMMAND = 1280;  // WParam: command code; Control
inline constexpr std::uint16_t MC_VIEWCHANGED = 1281;
inline constexpr std::uint16_t MC_CURSORPOS = 1282;  // LParam: X low, Y high
inline constexpr std::uint16_t MC_KEYDOWN = 1283;    // WParam: virtual key; Key
inline constexpr std::uint16_t MC_KEYUP = 1284;      // WParam: virtual key; Key
inline constexpr std::uint16_t MC_KEYPRESS = 1285;   // WParam low byte: character; Char
inline constexpr std::uint16_t MC_MOUSEMOVE = 1286;  // TMapMouseMessage: X, Y
inline constexpr std::uint16_t MC_MOUSEUP = 1287;    // TMapMouseMessage: Button, X, Y
inline constexpr std::uint16_t MC_MOUSEDOWN = 1288;  // TMapMouseMessage: Button, X, Y
inline constexpr std::uint16_t MC_PAINTBEGIN = 1292;
inline constexpr std::uint16_t MC_PAINTEND = 1293;
inline constexpr std::uint16_t MC_MOUSEENTER = 1294;
inline constexpr std::uint16_t MC_MOUSELEAVE = 1295;
inline constexpr std::uint16_t MC_OBJECTTEXT = 1296;  // Text: description lines
inline constexpr std::uint16_t MC_CAPTURE = 1297;     // WParam: new capture flag, 0 or 1

// True for the numbers that travel as TMapMouseMessage.
constexpr bool IsMouseMessage(std::uint16_t number) {
  return number == MC_MOUSEMOVE || number == MC_MOUSEUP || number == MC_MOUSEDOWN;
}

// TShiftState (ssShift ... ssDouble) and TMouseButton (mbLeft, mbRight, mbMiddle)
// come from platform/input.h, which translates Qt's events into them.

// The description lines of the current found object (CP1251).
using TStrings = std::vector<std::string>;

struct TMapControlMessage {
  std::uint16_t Msg = 0;
  std::uint16_t WParam = 0;
  std::uint32_t LParam = 0;  // a point: X in the low, Y in the high 16 bits
  std::int32_t Result = 0;

  // Reference parameters.
  TCustomMapControl* Control = nullptr;  // MC_FOUNDCOMMAND: the sender
  std::uint16_t* Key = nullptr;          // MC_KEYDOWN, MC_KEYUP: the form's key variable
  char* Char = nullptr;                  // MC_KEYPRESS: the form's character variable
  const TStrings* Text = nullptr;        // MC_OBJECTTEXT: the map control's FoundText

  static constexpr std::uint32_t MakePoint(std::int16_t x, std::int16_t y) {
    return std::uint32_t(std::uint16_t(x)) | (std::uint32_t(std::uint16_t(y)) << 16);
  }
  std::int16_t PointX() const { return std::int16_t(std::uint16_t(LParam & 0xFFFF)); }
  std::int16_t PointY() const { return std::int16_t(std::uint16_t(LParam >> 16)); }
  // The character of MC_KEYPRESS.
  char Character() const { return char(WParam & 0xFF); }
  // A command code of MC_FOUNDCOMMAND, which may be negative.
  std::int16_t SignedWParam() const { return std::int16_t(WParam); }

  // A key-press handler that acts on the character calls this: the receivers
  // after it see #0, and the form's focused control gets no character.
  void ConsumeChar() {
    WParam = std::uint16_t(WParam & 0xFF00);
    if (Char) *Char = 0;
  }
};

struct TMapMouseMessage {
  std::uint16_t Msg = 0;
  std::uint8_t Button = 0;  // TMouseButton; not set for MC_MOUSEMOVE
  std::int16_t X = 0;       // pixels in the client area of the map view
  std::int16_t Y = 0;
  std::int32_t Result = 0;
};

}  // namespace qx
