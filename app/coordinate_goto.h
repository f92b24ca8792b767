// Going to a point given in degrees: "Перейти к координатам…" (the small dialog of the
// popup menu and the map menu) and --goto LAT,LON. The map is centred there at the
// scale it has; a point that lies outside the map is refused with a word saying so.
#pragma once

#include <functional>
#include <string>

#include <QDialog>

#include "mapdata/geo_coordinates.h"

class QLabel;
class QLineEdit;

namespace qx {

class TCustomMapControl;

// Centres control's view on p at its scale (remember: as a step back for Ctrl+B, and
// announced). Returns why not (UTF-8): no degrees for this map (geo nullptr), a point
// the map's system cannot take, or one outside the map's extent; empty when done.
std::string CentreOnDegrees(TCustomMapControl& control, const TGeoCoordinates* geo, TLatLon p, bool remember);

// One line for the point; OK reads it and hands it to Go, which answers why not (shown
// under the line, the dialog stays) or "" (the dialog closes).
class TGoToDialog : public QDialog {
  Q_OBJECT
public:
  explicit TGoToDialog(std::function<std::string(TLatLon)> go, QWidget* parent = nullptr);
  QLineEdit* Line() const { return line_; }
  QLabel* ErrorLabel() const { return error_; }
  // What OK does: true when the dialog was accepted.
  bool TryAccept();

private:
  std::function<std::string(TLatLon)> go_;
  QLineEdit* line_ = nullptr;
  QLabel* error_ = nullptr;
};

}  // namespace qx
