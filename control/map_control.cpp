#include "control/map_control.h"

#include "control/map_interface.h"
#include "mapdata/map_container.h"
#include "mapdata/map_layer.h"
#include "platform/printer_job.h"
#include "view/map_view.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPrinter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace qx {

TCustomMapControl::TCustomMapControl(QObject* owner)
    : QObject(owner), interfaces_(std::make_unique<std::vector<TMapInterface*>>()) {
  steadyClock_.start();
}

TCustomMapControl::~TCustomMapControl() {
  // The list goes first: controls told of the removal find nothing to unlink from.
  const std::unique_ptr<std::vector<TMapInterface*>> linked = std::move(interfaces_);
  for (TMapInterface* control : *linked) control->MapControlRemoved(this);
  history_.clear();
  FoundList.clear();
  if (mapView_) UnhookView(*mapView_);
  mapView_ = nullptr;
}

// ---------------------------------------------------------------- view link

void TCustomMapControl::SetMapView(TMapView* value) {
  if (mapView_) UnhookView(*mapView_);
  mapView_ = value;
  if (mapView_) HookView(*mapView_);
}

void TCustomMapControl::HookView(TMapView& view) {
  view.OnMouseMove = [this](TShiftState shift, int x, int y) { ViewMouseMove(shift, x, y); };
  view.OnMouseDown = [this](TMouseButton button, TShiftState shift, int x, int y) {
    ViewMouseDown(button, shift, x, y);
  };
  view.OnMouseUp = [this](TMouseButton button, TShiftState shift, int x, int y) {
    ViewMouseUp(button, shift, x, y);
  };
  view.OnBeforePaint = [this] { ViewBeforePaint(); };
  view.OnAfterPaint = [this] { ViewAfterPaint(); };
  view.OnMouseLeave = [this](TCustomMapView&) { ViewMouseLeave(); };
  WatchViewWidget();
}

void TCustomMapControl::UnhookView(TMapView& view) {
  view.OnMouseMove = nullptr;
  view.OnMouseDown = nullptr;
  view.OnMouseUp = nullptr;
  view.OnBeforePaint = nullptr;
  view.OnAfterPaint = nullptr;
  view.OnMouseLeave = nullptr;
  if (watchedWidget_) watchedWidget_->removeEventFilter(this);
  watchedWidget_ = nullptr;
  panning_ = false;
  wheelRest_ = 0;
}

// The view reports no wheel events of its own; its window is watched for them.
// The window may be created after the view was linked, so this is retried on
// every mouse move.
void TCustomMapControl::WatchViewWidget() {
  QWidget* widget = mapView_ ? mapView_->Widget() : nullptr;
  if (widget == watchedWidget_.data()) return;
  if (watchedWidget_) watchedWidget_->removeEventFilter(this);
  watchedWidget_ = widget;
  if (widget) widget->installEventFilter(this);
}

bool TCustomMapControl::eventFilter(QObject* watched, QEvent* e) {
  if (watched == watchedWidget_.data() && e->type() == QEvent::Wheel) {
    auto* wheel = static_cast<QWheelEvent*>(e);
    const TWheelInput in = WheelInputOf(*wheel, mapView_ ? mapView_->Widget() : nullptr);
    ViewMouseWheel(in.delta, in.at.x(), in.at.y());
    wheel->accept();
    return true;
  }
  // Keys the window of the map gets while it has the focus (the linked controls have
  // seen them first and left them).
  if (watched == watchedWidget_.data() && e->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(e);
    if (MapKey(key->key(), key->modifiers())) {
      key->accept();
      return true;
    }
  }
  return QObject::eventFilter(watched, e);
}

const std::vector<TMapKey>& MapKeys() {
  static const std::vector<TMapKey> keys = [] {
    std::vector<TMapKey> k;
    const struct {
      Qt::Key key;
      int direction;
    } arrows[] = {{Qt::Key_Left, kPanWest},
                  {Qt::Key_Up, kPanNorth},
                  {Qt::Key_Right, kPanEast},
                  {Qt::Key_Down, kPanSouth}};
    const struct {
      Qt::KeyboardModifiers modifiers;
      int step;
    } steps[] = {
        {Qt::NoModifier, kStepQuarter}, {Qt::ShiftModifier, kStepView}, {Qt::ControlModifier, kStepEdge}};
    for (const auto& s : steps)
      for (const auto& a : arrows)
        k.push_back({a.key, s.modifiers, TMapKeyCommand::Pan, a.direction, s.step});
    // "+" is typed with Shift on many layouts, and "=" shares its key.
    k.push_back({Qt::Key_Plus, Qt::NoModifier, TMapKeyCommand::ZoomIn});
    k.push_back({Qt::Key_Plus, Qt::ShiftModifier, TMapKeyCommand::ZoomIn});
    k.push_back({Qt::Key_Equal, Qt::NoModifier, TMapKeyCommand::ZoomIn});
    k.push_back({Qt::Key_Minus, Qt::NoModifier, TMapKeyCommand::ZoomOut});
    k.push_back({Qt::Key_Home, Qt::NoModifier, TMapKeyCommand::WholeMap});
    return k;
  }();
  return keys;
}

const TMapKey* FindMapKey(int key, Qt::KeyboardModifiers modifiers) {
  modifiers &= ~Qt::KeypadModifier;
  for (const TMapKey& k : MapKeys())
    if (k.Key == key && k.Modifiers == modifiers) return &k;
  return nullptr;
}

bool TCustomMapControl::MapKey(int key, Qt::KeyboardModifiers modifiers) {
  const TMapKey* k = FindMapKey(key, modifiers);
  if (!k || !mapView_ || captureFlag_) return false;
  switch (k->Command) {
    case TMapKeyCommand::Pan: Pan(k->Directions, k->StepKind); break;
    case TMapKeyCommand::ZoomIn: ZoomIn(); break;
    case TMapKeyCommand::ZoomOut: ZoomOut(); break;
    case TMapKeyCommand::WholeMap: ShowWholeMap(); break;
  }
  return true;
}

void TCustomMapControl::SetMaxViewCount(int value) { maxViewCount_ = value < 0 ? 0 : value; }

// ---------------------------------------------------------------- linked controls

void TCustomMapControl::LinkInterface(bool link, TMapInterface* control) {
  if (!interfaces_ || !control) return;
  auto& list = *interfaces_;
  const auto it = std::find(list.begin(), list.end(), control);
  if (link && it == list.end())
    list.push_back(control);
  else if (!link && it != list.end())
    list.erase(it);
}

std::vector<TMapInterface*> TCustomMapControl::Interfaces() const {
  return interfaces_ ? *interfaces_ : std::vector<TMapInterface*>{};
}

void TCustomMapControl::BroadcastMessage(std::uint16_t number, TMapControlMessage& message) {
  message.Msg = number;
  message.Result = 0;
  if (!interfaces_) return;
  // A receiver may unlink itself or others while handling; the count is taken
  // once and every index is checked again.
  const std::size_t count = interfaces_->size();
  for (std::size_t i = 0; i < count && interfaces_ && i < interfaces_->size(); ++i)
    (*interfaces_)[i]->ControlMessage(message);
}

void TCustomMapControl::BroadcastMessage(std::uint16_t number, TMapMouseMessage& message) {
  message.Msg = number;
  message.Result = 0;
  if (!interfaces_) return;
  const std::size_t count = interfaces_->size();
  for (std::size_t i = 0; i < count && interfaces_ && i < interfaces_->size(); ++i)
    (*interfaces_)[i]->MouseMessage(message);
}

void TCustomMapControl::SetCaptureFlag(bool value) {
  const std::uint8_t v = value ? 1 : 0;
  if (v == captureFlag_) return;
  TMapControlMessage m;
  m.WParam = v;
  BroadcastMessage(MC_CAPTURE, m);
  captureFlag_ = v;
}

// ---------------------------------------------------------------- forwarding

namespace {

std::int16_t Clamp16(int v) { return std::int16_t(std::clamp(v, -32768, 32767)); }

}  // namespace

void TCustomMapControl::ViewMouseMove(TShiftState shift, int x, int y) {
  WatchViewWidget();
  if (mouseOutside_) {
    mouseOutside_ = false;
    TMapControlMessage enter;
    BroadcastMessage(MC_MOUSEENTER, enter);
  }
  shiftState_ = shift;
  TMapMouseMessage move;
  move.X = Clamp16(x);
  move.Y = Clamp16(y);
  BroadcastMessage(MC_MOUSEMOVE, move);
  cursorPoint_ = TPoint{Clamp16(x), Clamp16(y)};
  TMapControlMessage pos;
  pos.LParam = TMapControlMessage::MakePoint(cursorPoint_.x, cursorPoint_.y);
  BroadcastMessage(MC_CURSORPOS, pos);

  if (panning_ && mapView_ && mapView_->ScaleValid && (x != panX_ || y != panY_)) {
    if (!panMoved_) SaveView();
    panMoved_ = true;
    // The map follows the pointer: a drag to the right shows what lies west.
    const double dEast = -(x - panX_) / mapView_->Scale;
    const double dNorth = (y - panY_) / mapView_->Scale;
    panX_ = x;
    panY_ = y;
    mapView_->MoveArea(mapView_->NorthMin + dNorth, mapView_->EastMin + dEast);
  }
}

void TCustomMapControl::ViewMouseDown(TMouseButton button, TShiftState shift, int x, int y) {
  shiftState_ = shift;
  if (shift == ssRight) {
    PopupAt(x, y);
    return;
  }
  TMapMouseMessage m;
  m.Button = button;
  m.X = Clamp16(x);
  m.Y = Clamp16(y);
  BroadcastMessage(MC_MOUSEDOWN, m);
  // The middle-button pan stays out of the way of a gesture a linked control holds.
  if (button == mbMiddle && !captureFlag_ && mapView_ && mapView_->ScaleValid) {
    panning_ = true;
    panMoved_ = false;
    panX_ = x;
    panY_ = y;
  }
}

void TCustomMapControl::ViewMouseUp(TMouseButton button, TShiftState shift, int x, int y) {
  shiftState_ = shift;
  TMapMouseMessage m;
  m.Button = button;
  m.X = Clamp16(x);
  m.Y = Clamp16(y);
  BroadcastMessage(MC_MOUSEUP, m);
  if (button == mbMiddle && panning_) {
    panning_ = false;
    // One announcement for the whole drag.
    if (panMoved_ && mapView_) ViewChanged();
    panMoved_ = false;
  }
}

void TCustomMapControl::PopupAt(int x, int y) {
  if (!mapView_ || !mapView_->PopupMenu) return;
  const QPoint p = mapView_->ClientToScreen(x, y) - QPoint(5, 5);
  mapView_->PopupMenu->popup(p);
}

void TCustomMapControl::ViewBeforePaint() {
  TMapControlMessage m;
  BroadcastMessage(MC_PAINTBEGIN, m);
}

void TCustomMapControl::ViewAfterPaint() {
  TMapControlMessage m;
  BroadcastMessage(MC_PAINTEND, m);
}

void TCustomMapControl::ViewMouseLeave() {
  TMapControlMessage m;
  BroadcastMessage(MC_MOUSELEAVE, m);
  mouseOutside_ = true;
}

void TCustomMapControl::ViewMouseWheel(int delta, int x, int y) {
  if (!mapView_ || captureFlag_ || panning_) return;
  wheelRest_ += delta;
  const int steps = wheelRest_ / kWheelNotch;
  wheelRest_ -= steps * kWheelNotch;
  if (steps != 0) WheelZoom(steps, x, y);
}

void TCustomMapControl::FormKeyDown(QObject*, std::uint16_t& key, TShiftState shift) {
  shiftState_ = shift;
  TMapControlMessage m;
  m.WParam = key;
  m.Key = &key;
  BroadcastMessage(MC_KEYDOWN, m);
}

void TCustomMapControl::FormKeyUp(QObject*, std::uint16_t& key, TShiftState shift) {
  shiftState_ = shift;
  TMapControlMessage m;
  m.WParam = key;
  m.Key = &key;
  BroadcastMessage(MC_KEYUP, m);
}

void TCustomMapControl::FormKeyPress(QObject*, char& key) {
  TMapControlMessage m;
  m.WParam = std::uint8_t(key);
  m.Char = &key;
  BroadcastMessage(MC_KEYPRESS, m);
}

bool TCustomMapControl::PreviewKeyEvent(QObject* sender, const QKeyEvent& e) {
  const TShiftState shift = ShiftStateOf(e.modifiers());
  std::uint16_t key = VirtualKeyOf(e);
  if (e.type() == QEvent::KeyRelease) {
    if (key == 0) return false;
    FormKeyUp(sender, key, shift);
    return key == 0;
  }
  if (e.type() != QEvent::KeyPress) return false;
  if (key != 0) {
    FormKeyDown(sender, key, shift);
    if (key == 0) return true;
  }
  char ch = KeyCharOf(e);
  if (ch == 0) return false;
  FormKeyPress(sender, ch);
  return ch == 0;
}

// ---------------------------------------------------------------- history and commands

void TCustomMapControl::SaveView() {
  if (!mapView_ || !mapView_->ScaleValid) return;
  const TMapView& v = *mapView_;
  history_.emplace_back(v.NorthMin, v.EastMin, v.NorthMax, v.EastMax);
  if (history_.size() > std::size_t(maxViewCount_)) history_.erase(history_.begin());
}

void TCustomMapControl::ViewChanged() {
  // Any other change of the view ends a burst of wheel steps.
  wheelBurst_ = false;
  TMapControlMessage m;
  BroadcastMessage(MC_VIEWCHANGED, m);
  if (OnViewChanged) OnViewChanged(*this);
}

void TCustomMapControl::ZoomIn() {
  if (!mapView_) return;
  SaveView();
  Zoom(-ZoomStep);
  ViewChanged();
}

void TCustomMapControl::ZoomOut() {
  if (!mapView_) return;
  // At the zoom-out stop the view stays as it is: saving it would only make as many
  // Back presses seem dead. (A zoom-in at ViewLimit still saves, as it always did.)
  if (!WholeMapFitsQuarter()) SaveView();
  Zoom(ZoomStep);
  ViewChanged();
}

bool TCustomMapControl::WholeMapFitsQuarter() const {
  if (!mapView_) return false;
  const TMapView& v = *mapView_;
  return v.FullNorthMax - v.FullNorthMin <= v.NorthExtent / 2 &&
         v.FullEastMax - v.FullEastMin <= v.EastExtent / 2;
}

void TCustomMapControl::Zoom(double step) {
  if (!mapView_) return;
  TMapView& v = *mapView_;
  const bool roomToShrink = v.NorthExtent > v.ViewLimit && v.EastExtent > v.ViewLimit;
  if (!(roomToShrink || step >= 0)) return;
  if (step > 0 && WholeMapFitsQuarter()) return;
  const double dN = v.NorthExtent * step;
  const double dE = v.EastExtent * step;
  v.SetArea(v.NorthMin - dN, v.EastMin - dE, v.NorthMax + dN, v.EastMax + dE);
}

void TCustomMapControl::WheelZoom(int steps, int x, int y) {
  if (!mapView_ || steps == 0) return;
  TMapView& v = *mapView_;
  const std::int64_t now = Clock ? Clock() : steadyClock_.elapsed();
  const bool sameBurst = wheelBurst_ && now - lastWheelMs_ < kWheelBurstMs && now >= lastWheelMs_;
  // Outward at the zoom-out stop nothing changes, and nothing is saved.
  if (!sameBurst && (steps > 0 || !WholeMapFitsQuarter())) SaveView();
  const int count = std::min(std::abs(steps), 100);
  for (int i = 0; i < count; ++i) {
    if (v.ScaleValid) {
      const double north = v.RowToNorth(y);
      const double east = v.ColumnToEast(x);
      // The same factor as a zoom step: each extent becomes 1 + 2 * step times as large.
      double factor = 1 + 2 * (steps > 0 ? -ZoomStep : ZoomStep);
      const bool shrinking = factor < 1;
      const bool roomToShrink = v.NorthExtent > v.ViewLimit && v.EastExtent > v.ViewLimit;
      const bool roomToGrow = !WholeMapFitsQuarter();
      if (factor > 0 && (shrinking ? roomToShrink : roomToGrow)) {
        // Shrinking stops at ViewLimit here instead of below it, so that the view
        // does not widen again around its centre and move the point.
        if (shrinking) {
          const double smaller = std::min(v.NorthExtent, v.EastExtent);
          factor = std::max(factor, v.ViewLimit / smaller);
        }
        v.SetArea(north - (north - v.NorthMin) * factor, east - (east - v.EastMin) * factor,
                  north + (v.NorthMax - north) * factor, east + (v.EastMax - east) * factor);
      }
    }
    ViewChanged();
  }
  // Announcing ended any burst; this one goes on.
  wheelBurst_ = true;
  lastWheelMs_ = now;
}

void TCustomMapControl::Pan(int directions, int stepKind) {
  if (!mapView_) return;
  TMapView& v = *mapView_;
  SaveView();
  double dN = 0, dE = 0;
  if (directions & kPanWest) {
    if (stepKind == kStepQuarter)
      dE -= v.EastExtent / 4;
    else if (stepKind == kStepView)
      dE -= v.EastExtent;
    else if (stepKind == kStepEdge)
      dE += v.FullEastMin - v.EastMin;
  }
  if (directions & kPanNorth) {
    if (stepKind == kStepQuarter)
      dN += v.NorthExtent / 4;
    else if (stepKind == kStepView)
      dN += v.NorthExtent;
    else if (stepKind == kStepEdge)
      dN += v.FullNorthMax - v.NorthMin - v.NorthExtent;
  }
  if (directions & kPanEast) {
    if (stepKind == kStepQuarter)
      dE += v.EastExtent / 4;
    else if (stepKind == kStepView)
      dE += v.EastExtent;
    else if (stepKind == kStepEdge)
      dE += v.FullEastMax - v.EastMin - v.EastExtent;
  }
  if (directions & kPanSouth) {
    if (stepKind == kStepQuarter)
      dN -= v.NorthExtent / 4;
    else if (stepKind == kStepView)
      dN -= v.NorthExtent;
    else if (stepKind == kStepEdge)
      dN += v.FullNorthMin - v.NorthMin;
  }
  v.MoveArea(v.NorthMin + dN, v.EastMin + dE);
  ViewChanged();
}

void TCustomMapControl::ShowWholeMap() {
  if (!mapView_) return;
  TMapView& v = *mapView_;
  SaveView();
  v.SetArea(v.FullNorthMin, v.FullEastMin, v.FullNorthMax, v.FullEastMax);
  ViewChanged();
}

void TCustomMapControl::GoBack() {
  if (!mapView_ || history_.empty()) return;
  // Dropped before the announcement, so that a handler saving a view of its own
  // does not have that one dropped instead.
  const TView back = history_.back();
  history_.pop_back();
  mapView_->SetArea(back.NorthMin, back.EastMin, back.NorthMax, back.EastMax);
  ViewChanged();
}

void TCustomMapControl::CenterAt(double north, double east, bool remember) {
  if (!mapView_) return;
  TMapView& v = *mapView_;
  if (remember) SaveView();
  v.MoveArea(north - v.NorthExtent / 2, east - v.EastExtent / 2);
  if (remember) ViewChanged();
}

void TCustomMapControl::CenterOnCursor() {
  if (!mapView_) return;
  CenterAt(mapView_->RowToNorth(cursorPoint_.y), mapView_->ColumnToEast(cursorPoint_.x), true);
}

void TCustomMapControl::ShowRect(double north1, double east1, double north2, double east2) {
  if (!mapView_) return;
  SaveView();
  mapView_->SetArea(north1, east1, north2, east2);
  ViewChanged();
}

void TCustomMapControl::ExecuteFilter() {
  if (!mapView_) return;
  TClassify* classify = mapView_->CurrentMap ? mapView_->CurrentMap->Classify : nullptr;
  if (OnGetFilterClassify) OnGetFilterClassify(classify);
  if (!classify || !FilterDialog) return;
  if (FilterDialog(*classify)) mapView_->Redraw();
}

void TCustomMapControl::Print() {
  if (!mapView_ || !mapView_->MapContainer || mapView_->MapContainer->MapCount() == 0) return;
  try {
    const std::unique_ptr<QPrinter> job =
        Printer ? CopyPrinter(*Printer) : std::make_unique<QPrinter>(QPrinter::HighResolution);
    if (OnPreparePrinter) OnPreparePrinter(*job);
    PrintTo(*job);
    if (OnPrinted) OnPrinted(*job);
  } catch (const std::exception& e) {
    if (OnPrintError)
      OnPrintError(e.what());
    else
      qWarning("print: %s", e.what());
  }
}

void TCustomMapControl::PrintTo(QPaintDevice& device) {
  if (!mapView_ || !mapView_->MapContainer || mapView_->MapContainer->MapCount() == 0) return;
  TMapView& v = *mapView_;
  auto* printer = dynamic_cast<QPrinter*>(&device);
  TCanvas canvas;
  {
    // A device that cannot start is reported below, in words of its own.
    const TQuietPainterStart quiet;
    canvas.Begin(&device);
  }
  if (!canvas.IsActive() || !canvas.Painter().isActive()) {
    canvas.End();
    if (!printer) throw std::runtime_error("на этом устройстве нельзя напечатать лист");
    const QString file = printer->outputFileName();
    if (!file.isEmpty())
      throw std::runtime_error(file.toStdString() + ": не удалось записать напечатанный лист");
    const QString name = printer->printerName();
    if (name.isEmpty())
      throw std::runtime_error(
          "принтер не выбран: выберите принтер или «Печать в файл (PDF)» кнопкой «Настройка принтера» "
          "(с рисунком принтера, рядом с «О программе»)");
    throw std::runtime_error("принтер «" + name.toStdString() + "» не может начать печать");
  }
  try {
    TRect r = canvas.ClipBox();
    PrintDotsPerCm = std::int16_t(std::lround(device.logicalDpiX() / 2.54));
    if (OnGetPrintRect) OnGetPrintRect(r);
    // The map's top-left corner at the frame's top-left corner, drawn inside it.
    canvas.SetOrigin(r.Left, r.Top);
    canvas.SetClipRect(TRect{0, 0, r.Width(), r.Height()});
    double north1 = v.NorthMin, east1 = v.EastMin, north2 = v.NorthMax, east2 = v.EastMax;
    if (OnGetPrintArea)
      OnGetPrintArea(TRect{0, 0, r.Width(), r.Height()}, canvas.PixelsPerInch(), north1, east1, north2,
                     east2);
    const bool replaced =
        north1 != v.NorthMin || east1 != v.EastMin || north2 != v.NorthMax || east2 != v.EastMax;
    struct TLimitBack {
      double& limit;
      double was;
      ~TLimitBack() { limit = was; }
    } back{v.ViewLimit, v.ViewLimit};
    if (replaced) v.ViewLimit = 0;
    v.PrintArea(north1, east1, north2, east2, canvas, OnPrint);
    canvas.End();
  } catch (...) {
    if (printer) printer->abort();
    canvas.End();
    throw;
  }
}

}  // namespace qx
