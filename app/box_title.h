// A message box as wide as its title needs: a window manager cuts a title wider than its
// window ("Подт… ение"), and a short question makes a narrow box.
#pragma once

class QMessageBox;

namespace qx {

// The width a box needs for its title with the title bar's buttons beside it.
int TitleWidth(const QMessageBox& box);

// Widens box to TitleWidth (its text keeps its own width when that is more).
void WidenForTitle(QMessageBox& box);

}  // namespace qx
