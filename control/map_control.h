// The map control: drives one map view with the navigation commands (zoom, pan,
// whole map, history, centre, rectangle, print, class filter), keeps the found
// objects, and forwards the view's mouse and paint events and the main form's
// keys to its linked controls as numbered messages.
//
// It has no window. The main form previews all keys and calls FormKeyDown,
// FormKeyUp and FormKeyPress (PreviewKeyEvent does all three for a QKeyEvent).
//
// Beyond the linked controls' gestures the control itself handles two: the mouse
// wheel zooms by ZoomStep keeping the world point under the pointer in place,
// and a drag with the middle button pans the map.
#pragma once

#include "control/map_messages.h"
#include "control/object_location.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/surface.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QEvent;
class QKeyEvent;
class QMenu;
class QPaintDevice;
class QPrinter;
class QWidget;

namespace qx {

class TClassify;
class TMapInterface;
class TMapView;

// One saved view area.
struct TView {
  TView() = default;
  TView(double northMin, double eastMin, double northMax, double eastMax)
      : NorthMin(northMin), EastMin(eastMin), NorthMax(northMax), EastMax(eastMax) {}
  double NorthMin = 0, EastMin = 0, NorthMax = 0, EastMax = 0;
  friend bool operator==(const TView&, const TView&) = default;
};

// Pan directions (bits) and step kinds.
inline constexpr int kPanWest = 1;
inline constexpr int kPanNorth = 2;
inline constexpr int kPanEast = 4;
inline constexpr int kPanSouth = 8;
inline constexpr int kStepQuarter = 1;  // a quarter of the view
inline constexpr int kStepView = 2;     // a whole view
inline constexpr int kStepEdge = 3;     // to the edge of the map

// One notch of a standard mouse wheel, in QWheelEvent angle units.
inline constexpr int kWheelNotch = 120;
// Wheel steps closer together than this make one burst, which saves one view.
inline constexpr int kWheelBurstMs = 500;

// The keys the map answers while its window has the keyboard focus, besides the keys
// that reach the linked controls: the arrows pan (Shift: a whole view, Ctrl: to the
// map's edge, as with the panel's buttons), "+" and "-" zoom by the zoom step, Home
// shows the whole map.
enum class TMapKeyCommand : std::uint8_t { Pan, ZoomIn, ZoomOut, WholeMap };
struct TMapKey {
  Qt::Key Key;
  Qt::KeyboardModifiers Modifiers;  // exactly these (the keypad flag aside)
  TMapKeyCommand Command;
  int Directions = 0;  // Pan: kPanWest ...
  int StepKind = 0;    // Pan: kStepQuarter ...
};
const std::vector<TMapKey>& MapKeys();
// The entry for a key event, or nullptr.
const TMapKey* FindMapKey(int key, Qt::KeyboardModifiers modifiers);

class TCustomMapControl : public QObject {
  Q_OBJECT
public:
  explicit TCustomMapControl(QObject* owner = nullptr);
  // Forgets the linked controls first (they are told and unlink nothing), then
  // unhooks the view.
  ~TCustomMapControl() override;
  TCustomMapControl(const TCustomMapControl&) = delete;
  TCustomMapControl& operator=(const TCustomMapControl&) = delete;

  // ---- properties
  TMapView* MapView() const { return mapView_; }
  // Unhooks the old view's events and hooks the new one's; handlers the view had
  // before are replaced. A view destroyed before the control must be unset first.
  virtual void SetMapView(TMapView* value);
  int MaxViewCount() const { return maxViewCount_; }
  // Negative counts as 0. The history is not trimmed at once: each later save
  // drops at most one old view.
  void SetMaxViewCount(int value);
  double ZoomStep = 0.2;

  // ---- events (an unassigned one is skipped)
  std::function<void()> OnPrint;                 // page decoration after the map
  std::function<void(TRect& r)> OnGetPrintRect;  // may shrink the map's frame
  // May replace the world rectangle printed (the view's area: two corners) for the map's
  // frame of the running job at its dots per inch. A rectangle replaced is printed as
  // given, also when smaller than the view's limit: a sheet at a fixed scale.
  std::function<void(const TRect& frame, int dotsPerInch, double& north1, double& east1, double& north2,
                     double& east2)>
      OnGetPrintArea;
  std::function<void(int dest)> OnFindGoto;  // after a found-object command
  // "Показать" of a found object: frames it and answers true, or answers false and the
  // control frames it at twice its size.
  std::function<bool(const TLocatedObject&)> OnShowFound;
  std::function<void(TCustomMapControl& sender)> OnViewChanged;
  std::function<void(TClassify*& classify)> OnGetFilterClassify;
  // Runs the class filter dialog for the classifier; true when it ended with OK.
  // The application installs the dialog here.
  std::function<bool(TClassify& classify)> FilterDialog;

  // ---- state the linked controls read
  TShiftState ShiftState() const { return shiftState_; }
  TPoint CursorPoint() const { return cursorPoint_; }
  std::uint8_t CaptureFlag() const { return captureFlag_; }
  bool MouseOutside() const { return mouseOutside_; }
  std::int16_t PrintDotsPerCm = 0;  // printer pixels per cm of the running print job

  // ---- history
  const std::vector<TView>& History() const { return history_; }
  // Appends the view's area when its scale is valid; drops the oldest view when
  // the history then holds more than MaxViewCount.
  void SaveView();
  // Forgets every saved view (the map they belonged to is gone).
  void ClearHistory() { history_.clear(); }

  // ---- commands (each does nothing without a view)
  void ZoomIn();
  void ZoomOut();
  // Grows (step > 0) or shrinks (step < 0) each side by step times the extent.
  // Shrinking stops once either extent is at or below the view's ViewLimit, growing
  // once the whole map fits into a quarter of the view.
  void Zoom(double step);
  // directions: kPanWest | kPanNorth | kPanEast | kPanSouth; stepKind kStep...
  void Pan(int directions, int stepKind);
  void ShowWholeMap();
  // Restores the newest saved view and drops it; nothing when the history is empty.
  void GoBack();
  void CenterAt(double north, double east, bool remember);
  void CenterOnCursor();
  void ShowRect(double north1, double east1, double north2, double east2);
  void ExecuteFilter();
  // Prints the current area on a fresh printer with Printer's settings (the default
  // printer's when none is set), so that a job that could not start leaves Printer
  // usable for the next one. A failure, also a printer that cannot start the job,
  // goes to OnPrintError; a job that ended well to OnPrinted.
  virtual void Print();
  // Prints the current area on printer (any paint device: a printer, a PDF, a page
  // image). Throws std::runtime_error when the device cannot start the job; a printer's
  // job is aborted and the error passed on when drawing fails.
  void PrintTo(QPaintDevice& printer);
  // The printer the print command uses (not owned); the application keeps the one
  // its printer setup chose.
  QPrinter* Printer = nullptr;
  // A failed print command; without a handler the message goes to the log.
  std::function<void(const std::string& message)> OnPrintError;
  // Adjusts each job's own printer before its start (after Printer's settings).
  std::function<void(QPrinter& job)> OnPreparePrinter;
  // A print command whose job ended well, with the printer it ran on.
  std::function<void(const QPrinter& job)> OnPrinted;
  // steps wheel notches (positive: zoom in) around view pixel (x, y), each announced
  // like ZoomIn. One view is saved per burst of steps (less than kWheelBurstMs apart,
  // with no other view change between), so that turning the wheel does not flush
  // the history. Zooming out stops like ZoomOut.
  void WheelZoom(int steps, int x, int y);
  // Milliseconds of a steady clock (tests replace it).
  std::function<std::int64_t()> Clock;
  // Carries out a map key; true when the key is one (see MapKeys).
  bool MapKey(int key, Qt::KeyboardModifiers modifiers);
  // True when the whole map fits into a quarter of the view (half its width and half
  // its height): zooming out further would only show more empty space.
  bool WholeMapFitsQuarter() const;

  // Sends MC_VIEWCHANGED, then OnViewChanged.
  virtual void ViewChanged();

  // ---- found objects (object_location.cpp)
  // Nearest first. The city search fills it directly after SelectFound(-1).
  std::vector<TLocatedObject> FoundList;
  std::int16_t FoundIndex() const { return foundIndex_; }
  const TStrings& FoundText() const { return foundText_; }
  std::int16_t ZoomOnSelect = 0;  // 1: selecting a found object zooms to it
  std::uint8_t MaxFound = 15;
  // Found-object command: 0 first, -1 clear, -3 next, -4 previous, -5 last,
  // -6 show, -7 select again, n >= 0 entry n.
  virtual void SelectFound(int dest);
  void ClearFound();
  // Finds the objects under CursorPoint; nothing here (TMapControl does it).
  virtual void LocateObjects();

  // ---- linked controls
  // Adds or removes a control; linking twice or unlinking an unlinked one does nothing.
  void LinkInterface(bool link, TMapInterface* control);
  // The linked controls in dispatch order (empty once destruction began).
  std::vector<TMapInterface*> Interfaces() const;
  // Sets Msg and Result and hands the record to every linked control in order.
  void BroadcastMessage(std::uint16_t number, TMapControlMessage& message);
  void BroadcastMessage(std::uint16_t number, TMapMouseMessage& message);
  // Sends MC_CAPTURE when the value changes, then stores it.
  void SetCaptureFlag(bool value);

  // ---- handlers on the view's events (public so that tests can drive them)
  void ViewMouseDown(TMouseButton button, TShiftState shift, int x, int y);
  void ViewMouseMove(TShiftState shift, int x, int y);
  void ViewMouseUp(TMouseButton button, TShiftState shift, int x, int y);
  void ViewBeforePaint();
  void ViewAfterPaint();
  void ViewMouseLeave();
  // delta in QWheelEvent angle units (kWheelNotch per notch, positive away from
  // the user); partial notches of high-resolution wheels add up.
  void ViewMouseWheel(int delta, int x, int y);

  // ---- the main form's key handlers
  // key: a Windows virtual key code; a receiver that sets it to 0 keeps the key
  // from the focused control.
  void FormKeyDown(QObject* sender, std::uint16_t& key, TShiftState shift);
  void FormKeyUp(QObject* sender, std::uint16_t& key, TShiftState shift);
  // key: a CP1251 character; a receiver that sets it to 0 consumes it.
  void FormKeyPress(QObject* sender, char& key);
  // For the main form's key preview: runs FormKeyDown and FormKeyPress (or
  // FormKeyUp) for a Qt key event. True when a receiver consumed the key, so the
  // focused control must not get it.
  bool PreviewKeyEvent(QObject* sender, const QKeyEvent& e);

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

  std::int16_t foundIndex_ = -1;
  TStrings foundText_;

private:
  void HookView(TMapView& view);
  void UnhookView(TMapView& view);
  void WatchViewWidget();
  void PopupAt(int x, int y);
  void SendFoundMessages(int dest, bool withText);

  std::unique_ptr<std::vector<TMapInterface*>> interfaces_;
  bool mouseOutside_ = false;
  TShiftState shiftState_ = 0;
  TPoint cursorPoint_;
  TMapView* mapView_ = nullptr;
  int maxViewCount_ = 25;
  std::vector<TView> history_;
  std::uint8_t captureFlag_ = 0;

  // The middle-button pan and the wheel.
  bool panning_ = false;
  bool panMoved_ = false;
  int panX_ = 0, panY_ = 0;
  int wheelRest_ = 0;
  bool wheelBurst_ = false;  // the last view change was a wheel step
  std::int64_t lastWheelMs_ = 0;
  QElapsedTimer steadyClock_;
  QPointer<QWidget> watchedWidget_;
};

// The map control as the forms place it: adds object location.
class TMapControl : public TCustomMapControl {
  Q_OBJECT
public:
  using TCustomMapControl::TCustomMapControl;
  void LocateObjects() override;
};

}  // namespace qx
