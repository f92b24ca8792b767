// The pictures and texts of the linked controls: the button glyphs, drawn in code
// and kept in the platform's glyph registry under their resource names, and the
// numbered texts of the buttons' hints and of the class filter dialog.
#pragma once

#include <QIcon>
#include <QImage>
#include <QString>

#include <string>
#include <string_view>

namespace qx {

// Glyph names of the control panel's buttons, in button order.
inline constexpr std::string_view kPanelGlyphs[10] = {
    "BTBACK", "BTUP", "BTALL", "BTZOOMIN", "BTPRINT", "BTLEFT", "BTDOWN", "BTRIGHT", "BTZOOMOUT", "BTFILTER",
};
// Glyph names of the object panel's buttons, in button order.
inline constexpr std::string_view kObjectGlyphs[4] = {"BTPREV", "BTNEXT", "BTLOCATE", "BTCLOSE"};

// The glyph of the window's printer-setup button: a printer and a spanner.
inline constexpr std::string_view kPrintSetupGlyph = "BTSETUP";

// Text numbers of the hints: the control panel's button i has kPanelHintBase + i,
// the object panel's button i has kObjectHintBase + i.
inline constexpr int kPanelHintBase = 7130;
inline constexpr int kObjectHintBase = 7120;

// Draws every glyph into the glyph registry (a glyph registered before under the
// same name is kept). Cheap after the first call; the controls call it
// themselves, so an application need not.
void RegisterControlResources();

// The picture of one button glyph as drawn here: 16 pixels per state side by side
// (normal, then disabled); BTBACK and BTCLOSE have one state only. Null for a name
// that is not one of the controls' glyphs.
QImage DrawControlGlyph(std::string_view name);

// How many states a glyph strip holds: its width divided by 16, at least 1 for a
// non-null image, 0 for a null one.
int GlyphCount(const QImage& strip);

// An icon for a button from a glyph strip: state 0 is the normal look, state 1
// (when the strip has it) the disabled look.
QIcon GlyphIcon(const QImage& strip);

// The text with number id as CP1251 bytes: the string table's when it has one,
// else the controls' own texts 7120-7123, 7130-7139 and 8015-8026; empty for
// any other number.
std::string ControlStr(int id);

// A numbered text for display: decoded from CP1251, a carriage return breaking the line.
QString HintText(int id);

}  // namespace qx
