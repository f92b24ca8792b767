// Every key, button and mouse gesture of the main window in one table, which the help
// window shows and the tests hold against the window's real shortcuts and buttons.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include <QIcon>
#include <QKeySequence>
#include <QString>

namespace qx {

enum class THelpSource : std::uint8_t {
  Action,        // a shortcut of a menu item or of the window (F1)
  MapKey,        // a key of the map itself (MapKeys of the map control)
  TypedKey,      // a key the linked controls or the page tabs answer wherever it is typed
  FilterKey,     // a key of the class list in the filter dialog
  PanelButton,   // a button of the navigation panel (Index)
  ObjectButton,  // a button of the object page (Index)
  OtherButton,   // another button of the side panel (Label)
  Mouse,         // a gesture
};

struct THelpEntry {
  THelpSource Source;
  std::vector<QKeySequence> Keys;  // the keys of the row (key sources)
  int Index = -1;                  // the button (button sources)
  const char* Label = nullptr;     // UTF-8; shown instead of the keys or the button's hint
  const char* Text = nullptr;      // UTF-8: what it does
  std::string_view Glyph{};        // the picture of an OtherButton
};

struct THelpSection {
  const char* Title;  // UTF-8
  std::vector<THelpEntry> Entries;
};

const std::vector<THelpSection>& HelpTable();

// The first column of a row: its label, else its keys in the desktop's spelling; for a
// button, its hint on one line.
QString HelpEntryLabel(const THelpEntry& entry);

// The picture a button row shows beside its hint: the button's own glyph; a null icon
// for the other rows.
QIcon HelpEntryIcon(const THelpEntry& entry);

}  // namespace qx
