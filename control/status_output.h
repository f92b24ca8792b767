// The readout at the bottom of the side panel: the world coordinates under the
// mouse, the map scale and, on request, the survey sheet under the mouse. It also
// carries the mouse tools of the map view: a click identifies what lies under the
// mouse, a left drag zooms into the dragged frame, Ctrl with the right button
// centres the map, and a measuring tool draws a polyline over the map and shows
// its length.
//
// Frame and polyline are drawn straight onto the view's picture with the
// inverting pen, so that moving the mouse never repaints the map: every update
// draws the old figure once more (which erases it) and the new one once.
#pragma once

#include "control/degree_text.h"
#include "control/map_interface.h"
#include "platform/canvas.h"

#include <QPoint>
#include <QPointer>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QAction;
class QActionGroup;
class QLabel;

namespace qx {

enum TOutputMode : std::uint8_t { omIdle = 0, omMeasure = 1, omFrame = 2 };

// A vertex of the measured polyline, world metres. Kept in double precision: the
// map's coordinates run into millions of metres, where a float would be off by
// half a metre and the shown tenths would be noise.
struct TWorldPoint {
  double North = 0;
  double East = 0;
};

// The survey sheet of a world point as "%s%2d  %s%2d  %2d": the signed indexes of
// the 1000 m square (north, then east) and the number 1..16 of the 250 m sheet in
// it, counted row by row from the north-west corner.
std::string SheetIndexText(double north, double east);

// A number as printf's "%.<decimals>f" gives it, with the system's decimal separator.
QString FormatFixed(double value, int decimals);

// Plane length of the polyline through points[0..count-1].
float PolylineLength(const TWorldPoint* points, int count);

class TMapControlOutput : public TMapInterface {
  Q_OBJECT
public:
  static constexpr int kMaxPoints = 99;
  static constexpr int kLabelCount = 7;
  // Label roles.
  static constexpr int kCoordLabel = 0;
  static constexpr int kScaleLabel = 1;
  static constexpr int kRunningLabel = 2;
  static constexpr int kFixedLabel = 3;
  static constexpr int kSheetLabel = 4;
  static constexpr int kLatLabel = 5;  // the degrees, when the map has them
  static constexpr int kLonLabel = 6;
  // A drag shorter than this in either direction is a click.
  static constexpr int kMinFrame = 3;

  explicit TMapControlOutput(QWidget* parent = nullptr);
  // Gives back the mouse if a tool of this control still holds it.
  ~TMapControlOutput() override;

  bool Planshet() const { return planshet_; }
  void SetPlanshet(bool value);

  TOutputMode OutputMode() const { return mode_; }
  int PointCount() const { return pointCount_; }
  const TWorldPoint& Point(int index) const { return points_[std::size_t(index)]; }
  float Length() const { return length_; }
  QLabel* Label(int index) const;
  QString LabelText(int index) const;
  // The popup item "Расстояние" once the popup items were added.
  QAction* MeasureItem() const { return measureItem_.data(); }

  // ---- degrees
  // The conversion of the map's metres to degrees (not owned); nullptr: metres only.
  // The degree lines and the popup's degree items follow it.
  void SetGeoCoordinates(const TGeoCoordinates* geo);
  const TGeoCoordinates* GeoCoordinates() const { return geo_; }
  TDegreeStyle DegreeStyle() const { return degreeStyle_; }
  void SetDegreeStyle(TDegreeStyle style);
  // The user chose another style in the popup menu (to remember it).
  std::function<void(TDegreeStyle style)> OnDegreeStyleChanged;
  // "Перейти к координатам…" of the popup menu; the item is enabled while the map has
  // degrees and this is set.
  std::function<void()> OnGoToCoordinates;
  // The text "Копировать координаты" copies for a point: its degrees in the chosen
  // style when the map has them, else its metres as the readout shows them.
  QString CoordinateText(const TWorldPoint& p) const;
  // The point the popup menu was last opened at (the view's centre when the pointer was
  // not over the map), and the copying of its text to the clipboard.
  const TWorldPoint& PopupPoint() const { return popupPoint_; }
  void CopyPopupPoint();
  // The popup items once added ("Копировать координаты", "Перейти к координатам…",
  // the two styles).
  QAction* CopyItem() const { return copyItem_.data(); }
  QAction* GoToItem() const { return goToItem_.data(); }
  QAction* StyleItem(TDegreeStyle style) const {
    return (style == TDegreeStyle::Dms ? dmsItem_ : decimalItem_).data();
  }

  // Starts measuring when idle, stops it while measuring; nothing during a frame drag.
  void ToggleMeasure();
  // The pointer's pixel in the view as the measuring tool last saw it.
  QPoint CursorPixel() const { return QPoint(cursorPos_.x, cursorPos_.y); }
  // The measuring figure or its lengths changed, or measuring began or ended (the map's
  // overlay draws them anew).
  std::function<void()> OnMeasureChanged;

  // (2 + 1 with the sheet line) label heights plus 2 pixels. The lengths measured
  // stand on the map, so that the panel keeps its place while measuring.
  int ComputedHeight() const;

  void ControlMessage(TMapControlMessage& message) override;
  void MouseMessage(TMapMouseMessage& message) override;

protected:
  void AddPopupItems(QMenu* popupMenu) override;
  void changeEvent(QEvent* e) override;

private:
  struct PixelPoint {
    int x = 0, y = 0;
  };

  TMapView* View() const;
  bool ScaleValid() const;
  void UpdateHeight();

  void CursorMoved(PixelPoint p);
  void ShowCoordinates(PixelPoint p);
  // The view's centre, where the readout stands while the pointer is not over the map.
  PixelPoint Centre() const;
  void ShowDegrees(const TWorldPoint& w);
  void UpdateDegreeItems();
  void ViewChanged();
  void MouseDown(const TMapMouseMessage& m);
  void MouseUp(const TMapMouseMessage& m);
  void KeyPress(TMapControlMessage& m);
  void PaintBegin();
  void PaintEnd();
  void MouseEnter();
  void MouseLeave();

  void StartFrame();
  void EndFrame();
  void StartMeasure();
  void StopMeasure();
  void AddVertex();
  void RemoveVertex();
  void ShowLengths();
  void MeasureChanged();

  // Drawing on the view's picture, with the canvas's own settings kept as they
  // were. Overlay leaves out the measuring parts while they are off the picture.
  enum Parts : unsigned { kRubber = 1, kPolyline = 2, kFrame = 4 };
  static constexpr unsigned kMeasureParts = kRubber | kPolyline;
  void Overlay(unsigned parts);
  void DrawParts(unsigned parts, const TRect* clip = nullptr);
  void DrawOn(TCanvas& canvas, unsigned parts);
  void SetViewCursor(bool cross);

  TWorldPoint WorldOf(PixelPoint p) const;

  std::array<QLabel*, kLabelCount> labels_{};
  std::array<TWorldPoint, kMaxPoints> points_{};
  std::int16_t pointCount_ = 0;
  TOutputMode mode_ = omIdle;
  PixelPoint frameAnchor_;
  PixelPoint cursorPos_;
  // No pointer position has arrived yet: the readout shows the view's centre.
  bool cursorSeen_ = false;
  float length_ = 0;
  QPointer<QAction> measureItem_;  // owned by the popup menu
  QPointer<QAction> copyItem_, goToItem_, decimalItem_, dmsItem_;
  const TGeoCoordinates* geo_ = nullptr;
  TDegreeStyle degreeStyle_ = TDegreeStyle::Decimal;
  TWorldPoint popupPoint_;
  bool planshet_ = false;
  // The measuring figure is on the picture (it is taken off while the mouse is
  // outside the view, so that keys typed elsewhere keep picture and state apart).
  bool overlayShown_ = false;
  // The part of the picture that the running paint erased and repaints.
  bool paintClipValid_ = false;
  TRect paintClip_;
  int labelHeight_ = 0;
};

}  // namespace qx
