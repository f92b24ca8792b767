#include "view/map_view.h"

#include <algorithm>
#include <cmath>

#include <QCoreApplication>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QtGlobal>

#include "mapdata/map_container.h"
#include "mapdata/map_layer.h"
#include "platform/cursors.h"
#include "platform/messages.h"
#include "render/drawing_map.h"
#include "render/map_render_job.h"

namespace qx {

namespace {

constexpr int kInitialSize = 100;

std::int16_t ToPixels(int v) { return static_cast<std::int16_t>(std::clamp(v, -32768, 32767)); }

// Puts a value back when the scope ends, also by an exception.
template <class T>
class TRestore {
public:
  TRestore(T& place, T value) : place_(place), saved_(place) { place_ = value; }
  ~TRestore() { place_ = saved_; }
  TRestore(const TRestore&) = delete;
  TRestore& operator=(const TRestore&) = delete;

private:
  T& place_;
  T saved_;
};

// The view as the render job sees it: the sheets made current through SelectMap, Escape
// polled as the layers poll it, the window shown each sheet as it is down.
class TViewRenderHost final : public TRenderHost {
public:
  TViewRenderHost(TCustomMapView& view, TCanvas& canvas) : view_(view), canvas_(canvas) {}
  TMap* MakeSheetCurrent(int index) override {
    return view_.SelectMap(index) < 0 ? nullptr : view_.CurrentMap;
  }
  bool CanDrawSheet() override { return !view_.OnCanDrawMap || view_.OnCanDrawMap(); }
  bool ContinuePainting() override { return view_.ContinuePainting(); }
  bool StillPainting() const override { return (view_.ViewState & (vsPrinting | vsPainting)) != 0; }
  TPoint WorldToPixel(double north, double east) const override {
    return {view_.EastToColumn(east), view_.NorthToRow(north)};
  }
  void ShowProgress() override {
    if (TSurfaceWidget* w = view_.Widget(); w && &canvas_ == &w->Canvas()) w->Flush();
  }

private:
  TCustomMapView& view_;
  TCanvas& canvas_;
};

}  // namespace

TCustomMapView::TCustomMapView(int pixelsPerInch)
    : pixelsPerInch_(pixelsPerInch > 0 ? pixelsPerInch : 96),
      ownSurface_(std::make_unique<TSurface>(QSize(kInitialSize, kInitialSize), pixelsPerInch_)) {}

TCustomMapView::~TCustomMapView() {
  if (widget_) {
    TSurfaceWidget* w = widget_.data();
    w->OnPaint = nullptr;
    w->OnMousePress = nullptr;
    w->OnMouseRelease = nullptr;
    w->OnMouseMove = nullptr;
    w->OnMouseDoubleClick = nullptr;
    w->OnMouseLeave = nullptr;
    w->OnResized = nullptr;
    delete w;
  }
}

TCanvas* TCustomMapView::Canvas() { return canvas_ ? canvas_ : &Surface().Canvas(); }

TSurface& TCustomMapView::Surface() { return widget_ ? widget_->Surface() : *ownSurface_; }

int TCustomMapView::Width() const { return widget_ ? widget_->DeviceSize().width() : ownSurface_->Width(); }

int TCustomMapView::Height() const {
  return widget_ ? widget_->DeviceSize().height() : ownSurface_->Height();
}

void TCustomMapView::SetSize(int width, int height) {
  width = std::clamp(width, 0, 32767);
  height = std::clamp(height, 0, 32767);
  if (widget_) {
    ResizeWidget(QSize(width, height));
    return;
  }
  if (ownSurface_->Size() == QSize(width, height)) return;
  ownSurface_->Resize(QSize(width, height));
  Resized(width, height);
}

TSurfaceWidget* TCustomMapView::CreateWidget(QWidget* parent) {
  if (widget_) return widget_.data();
  auto* w = new TSurfaceWidget(parent, pixelsPerInch_);
  widget_ = w;
  w->Surface().SetEraseThreads(bands_.Threads());
  HookWidget(*w);
  ResizeWidget(ownSurface_->Size());
  w->InvalidateAll();
  return w;
}

void TCustomMapView::ResizeWidget(QSize size) {
  const QSize old = widget_->size();
  // The view's pixels are the screen's device pixels.
  const double ratio = widget_->Ratio();
  const QSize logical =
      ratio == 1 ? size : QSize(int(std::ceil(size.width() / ratio)), int(std::ceil(size.height() / ratio)));
  widget_->resize(logical);
  // A hidden window hears of its new size only when shown; the view needs it now.
  if (widget_->Surface().Size() != widget_->DeviceSize()) {
    QResizeEvent e(logical, old);
    QCoreApplication::sendEvent(widget_.data(), &e);
  }
}

void TCustomMapView::HookWidget(TSurfaceWidget& w) {
  w.OnPaint = [this, &w](TCanvas& canvas, const TRect&) {
    RunPaint(canvas, true);
    // A view still without its data, or a paint stopped by Escape, has shown nobody the
    // map yet.
    if (HasMapToDraw() && (ViewState & vsPainting) != 0) w.MarkPictureDrawn();
  };
  w.OnResized = [this](QSize size) { Resized(size.width(), size.height()); };
  w.OnMousePress = [this](QMouseEvent& e) {
    const TMouseInput in = MouseInputOf(e, widget_.data());
    if (OnMouseDown) OnMouseDown(in.button, in.shift, in.at.x(), in.at.y());
  };
  w.OnMouseDoubleClick = w.OnMousePress;
  w.OnMouseRelease = [this](QMouseEvent& e) {
    const TMouseInput in = MouseInputOf(e, widget_.data());
    if (OnMouseUp) OnMouseUp(in.button, in.shift, in.at.x(), in.at.y());
  };
  w.OnMouseMove = [this](QMouseEvent& e) {
    const TMouseInput in = MouseInputOf(e, widget_.data());
    if (OnMouseMove) OnMouseMove(in.shift, in.at.x(), in.at.y());
  };
  w.OnMouseLeave = [this] {
    if (OnMouseLeave) OnMouseLeave(*this);
  };
}

QPoint TCustomMapView::ClientToScreen(int x, int y) const {
  return widget_ ? widget_->mapToGlobal(widget_->ToWidget(QPoint(x, y))) : QPoint(x, y);
}

void TCustomMapView::Resized(int width, int height) {
  PixelWidth = ToPixels(width);
  PixelHeight = ToPixels(height);
  if (!(Scale > 0)) return;
  if (ResizeScale || Canvas()->PixelsPerInch() != fittedPixelsPerInch_) {
    // The same world rectangle fitted into the new window: the scale changes, so
    // everything is repainted. Also after a move to a screen of another pixel
    // density, where refitting keeps the map scale the user saw.
    SetArea(NorthMin, EastMin, NorthMax, EastMax);
  } else {
    KeepScaleOnResize();
  }
  if (OnResized) OnResized(*this);
}

// ---------------------------------------------------------------- area and scale

void TCustomMapView::SetArea(double north1, double east1, double north2, double east2) {
  const int ppi = Canvas()->PixelsPerInch();
  if (!FitArea(north1, east1, north2, east2, Width(), Height(), ppi)) return;
  if (!(ViewState & vsPrinting)) fittedPixelsPerInch_ = ppi;
  Redraw();
  if (OnAreaChanged) OnAreaChanged(*this);
}

void TCustomMapView::MoveArea(double north, double east) {
  const TPixelShift shift = TViewGeometry::MoveArea(north, east, Width(), Height());
  // A redraw still pending (updates are locked) repaints everything anyway; scrolling
  // the old picture would only lose that request.
  if (shift.Far || RedrawPending) {
    Redraw();
  } else {
    const int dx = static_cast<int>(shift.dx);
    const int dy = static_cast<int>(shift.dy);
    captions_.PictureScrolled(dx, dy, TRect{0, 0, Width(), Height()});
    if (widget_)
      widget_->ScrollBy(dx, dy);
    else
      ownSurface_->ScrollBy(dx, dy);
    RedrawPending = false;
  }
  if (OnAreaChanged) OnAreaChanged(*this);
}

void TCustomMapView::UpdateFullExtent() {
  if (!MapContainer) return;
  TWorldExtent extent;
  TMapInfo info;
  for (int i = 0; i < MapContainer->MapCount(); ++i) {
    if (!MapContainer->GetMapInfo(i, info)) continue;
    extent.Add(info.NorthMin, info.EastMin, info.NorthMax, info.EastMax);
  }
  FullNorthMin = extent.NorthMin;
  FullEastMin = extent.EastMin;
  FullNorthMax = extent.NorthMax;
  FullEastMax = extent.EastMax;
}

int TCustomMapView::SelectMap(int index) {
  if (!MapContainer) return -1;
  const int count = MapContainer->MapCount();
  if (count == 0) return -1;
  int next = index;
  switch (index) {
    case -1:
      if (CurrentMapIndex >= count - 1) return -1;
      next = CurrentMapIndex + 1;
      break;
    case -2:
      if (CurrentMapIndex <= 0) return -1;
      next = CurrentMapIndex - 1;
      break;
    case -3: next = count - 1; break;
    default: break;
  }
  const bool changed = next != CurrentMapIndex;
  CurrentMapIndex = static_cast<std::int16_t>(std::clamp(next, -32768, 32767));
  if (changed && CurrentMap && CurrentMap->Model) CurrentMap->Model->SetActive(false);
  if (next < 0) return next;

  TMap* map = CurrentMap;
  if (next >= count || !MapContainer->PrepareMap(next, map) || !map) {
    // A sheet the container cannot open (no such sheet, no layer for its type, a grid
    // without extent) is not made current: nothing may draw with a stale transform.
    CloseFailedSheet(next);
    CurrentMap = nullptr;
    CurrentMapIndex = -1;
    return -1;
  }
  CurrentMap = map;
  AttachDrawView(*map, this);
  map->HighlightIndex = HighlightMapIndex == next ? HighlightObjectIndex : -1;

  TSheetPlacement sheet;
  sheet.NorthScale = map->NorthScale;
  sheet.EastScale = map->EastScale;
  sheet.NorthMin = map->Info.NorthMin;
  sheet.EastMin = map->Info.EastMin;
  sheet.GridXMin = map->Info.GridXMin;
  sheet.GridYMin = map->Info.GridYMin;
  SetGridTransform(sheet);
  return next;
}

void TCustomMapView::CloseFailedSheet(int index) {
  TMapInfo info;
  if (!MapContainer->GetMapInfo(index, info)) return;
  if (TMap* layer = MapContainer->FindMapType(info.TypeLetter); layer && layer->Model)
    layer->Model->SetActive(false);
}

void TCustomMapView::ShowObject(int mapIndex, int objectIndex, double factor) {
  if (SelectMap(mapIndex) < 0 || !CurrentMap || !CurrentMap->Model) return;
  TMap& map = *CurrentMap;
  // An object the store cannot read has no bounds to show.
  if (!map.Model->GetObjectInfo(objectIndex, map.ObjInfo)) return;
  map.SelectClass();
  const TObjectInfo& o = map.ObjInfo;
  const double east1 = map.GridToEast(o.XMin), east2 = map.GridToEast(o.XMax);
  const double north1 = map.GridToNorth(o.YMin), north2 = map.GridToNorth(o.YMax);
  double halfNorth = 0, halfEast = 0;
  if (o.Kind != 1) {
    halfNorth = (north2 - north1) * factor / 2;
    halfEast = (east2 - east1) * factor / 2;
  } else {
    // A point has no extent to frame: it is centred at a scale its class is drawn at,
    // the current one when the class shows there, else the nearer end of the class's
    // range. (Widening the view by the square of the scale bounds, as the point's
    // factor once did, showed an empty map some hundred thousand times too wide.)
    const std::uint16_t lo = std::min(map.ClassRec.MinScale, map.ClassRec.MaxScale);
    const std::uint16_t hi = std::max(map.ClassRec.MinScale, map.ClassRec.MaxScale);
    const std::uint16_t current = ScaleValid ? ScaleNumber : lo;
    const std::uint16_t number = std::clamp(current, lo, hi);
    const double denominator =
        number == current && ScaleValid ? ScaleDenominator : double(number) * double(number);
    const double metresPerPixel = denominator * kMetresPerInch / Canvas()->PixelsPerInch();
    halfNorth = Height() * metresPerPixel / 2;
    halfEast = Width() * metresPerPixel / 2;
  }
  const double northCentre = (north1 + north2) / 2;
  const double eastCentre = (east1 + east2) / 2;
  SetArea(northCentre - halfNorth, eastCentre - halfEast, northCentre + halfNorth, eastCentre + halfEast);
}

// ---------------------------------------------------------------- painting

void TCustomMapView::PaintWindow(TCanvas& canvas) {
  TCursorGuard cursor(crHourGlass);
  ViewState |= vsPainting;
  TRestore<TCanvas*> drawingOn(canvas_, &canvas);
  canvas.SetPenMode(pmCopy);
  const TRect clip = canvas.ClipBox();
  if (OnBeforePaint) OnBeforePaint();
  try {
    if (HasMapToDraw()) RunRenderJob(canvas, clip);
  } catch (...) {
    // The linked controls learn that the paint is over whatever ended it.
    if (OnAfterPaint) OnAfterPaint();
    throw;
  }
  if (OnAfterPaint) OnAfterPaint();
}

bool TCustomMapView::HasMapToDraw() const {
  return Scale >= kMinDrawScale && NorthExtent != 0 && EastExtent != 0 && MapContainer &&
         MapContainer->MapCount() > 0;
}

void TCustomMapView::RunRenderJob(TCanvas& canvas, const TRect& clip) {
  TRenderSettings settings;
  settings.Clip = clip;
  settings.Width = Width();
  settings.Height = Height();
  settings.South = RowToNorth(clip.Bottom);
  settings.West = ColumnToEast(clip.Left);
  settings.North = RowToNorth(clip.Top);
  settings.East = ColumnToEast(clip.Right);
  settings.ScaleDenominator = ScaleDenominator;
  settings.ScaleNumber = ScaleNumber;
  settings.Printing = (ViewState & vsPrinting) != 0;
  if (CaptionKeepOut && !settings.Printing) settings.CaptionKeepOut = CaptionKeepOut();
  TViewRenderHost host(*this, canvas);
  // The layers find the list through the view (PaintCaptions) while the job runs.
  TRestore<TCaptionList*> collecting(paintCaptions_, &captions_);
  TMapRenderJob(*MapContainer, host, canvas, captions_, captionLog_, bands_).Run(settings);
}

void TCustomMapView::SetPaintThreads(int threads) {
  bands_.SetThreads(threads);
  ownSurface_->SetEraseThreads(bands_.Threads());
  if (widget_) widget_->Surface().SetEraseThreads(bands_.Threads());
}

void TCustomMapView::RunPaint(TCanvas& canvas, bool fromWindow) {
  TRestore<bool> painting(painting_, true);
  try {
    PaintWindow(canvas);
  } catch (const std::exception& e) {
    if (OnPaintError) {
      OnPaintError(e);
    } else if (fromWindow) {
      // Nothing may leave a window's event handling; the message says which file failed.
      qWarning("map view: %s", e.what());
    } else {
      throw;
    }
  }
}

void TCustomMapView::PaintInvalidNow() {
  if (widget_) {
    widget_->Update();
    return;
  }
  if (painting_ || !ownSurface_->HasInvalid()) return;
  TCanvas& canvas = ownSurface_->Canvas();
  const TRect clip = ownSurface_->TakeInvalid(true);
  canvas.SetOrigin(0, 0);
  canvas.SetClipRect(clip);
  struct ClipReset {
    TCanvas& c;
    ~ClipReset() { c.ResetClip(); }
  } reset{canvas};
  TInputHold hold(CancelWindow);
  RunPaint(canvas, false);
}

void TCustomMapView::Update() { PaintInvalidNow(); }

void TCustomMapView::Redraw() {
  if (UpdateCount > 0) {
    RedrawPending = true;
    return;
  }
  Surface().InvalidateAll();
  PaintInvalidNow();
  ViewState &= static_cast<TViewState>(~vsUpdating);
  RedrawPending = false;
}

void TCustomMapView::BeginUpdate() {
  if (UpdateCount < 0xFFFF) ++UpdateCount;
  ViewState |= vsUpdating;
}

void TCustomMapView::EndUpdate() {
  if (UpdateCount > 0) --UpdateCount;
  if (RedrawPending) Redraw();
}

void TCustomMapView::CheckCancel() {
  if (qx::CheckCancel(CancelWindow)) ViewState &= static_cast<TViewState>(~vsPainting);
}

void TCustomMapView::DrawSingle(TMap& map, int objectIndex) {
  TRestore<std::int16_t> mode(map.DrawMode, std::int16_t(3));
  // An object that cannot be read is not drawn (its fields would be those of another).
  if (map.SelectObject(objectIndex)) map.DrawObject();
}

void TCustomMapView::HighlightObject(int mapIndex, int objectIndex) {
  if (HighlightMapIndex > -1) ClearHighlight();
  HighlightMapIndex = static_cast<std::int16_t>(std::clamp(mapIndex, -32768, 32767));
  HighlightObjectIndex = static_cast<std::int16_t>(std::clamp(objectIndex, -32768, 32767));
  if (SelectMap(mapIndex) < 0 || !CurrentMap) return;
  // Outside a paint the drawing goes onto the whole window.
  if (!canvas_ && !painting_) Surface().Canvas().ResetClip();
  DrawSingle(*CurrentMap, objectIndex);
  if (widget_) widget_->Present();
}

void TCustomMapView::ClearHighlight() {
  if (HighlightMapIndex == -1 || HighlightObjectIndex == -1) return;
  const int mapIndex = HighlightMapIndex;
  const int objectIndex = HighlightObjectIndex;
  if (SelectMap(mapIndex) < 0 || !CurrentMap) {
    HighlightMapIndex = -1;
    HighlightObjectIndex = -1;
    return;
  }
  HighlightMapIndex = -1;
  TMap& map = *CurrentMap;
  TRestore<std::int16_t> mode(map.DrawMode, std::int16_t(3));
  const bool ok = map.SelectObject(objectIndex);
  map.HighlightIndex = -1;
  HighlightObjectIndex = -1;
  if (!canvas_ && !painting_) Surface().Canvas().ResetClip();
  // Drawn again in its normal style over the highlighted picture.
  if (ok) map.DrawObject();
  if (widget_) widget_->Present();
}

void TCustomMapView::PrintArea(double north1, double east1, double north2, double east2, TCanvas& printer,
                               const TPrintProc& proc) {
  TCursorGuard cursor(crNoDrop);
  BeginUpdate();
  ViewState |= vsPrinting;
  const double savedNorthMin = NorthMin, savedEastMin = EastMin;
  const double savedNorthMax = NorthMax, savedEastMax = EastMax;
  TCanvas* const savedCanvas = canvas_;

  // The screen view comes back whatever happens on the page: a failing print job is
  // the caller's to report, but the view must not stay bound to the printer.
  auto restore = [&] {
    canvas_ = savedCanvas;
    PixelWidth = ToPixels(Width());
    PixelHeight = ToPixels(Height());
    SetArea(savedNorthMin, savedEastMin, savedNorthMax, savedEastMax);
    RedrawPending = false;
    ViewState &= static_cast<TViewState>(~vsPrinting);
    EndUpdate();
  };
  try {
    canvas_ = &printer;
    const TRect page = printer.ClipBox();
    PixelWidth = ToPixels(page.Right);
    PixelHeight = ToPixels(page.Bottom);
    SetArea(north1, east1, north2, east2);
    PaintWindow(printer);
    printer.ResetClip();
    printer.SetOrigin(0, 0);
    if (proc) proc();
  } catch (...) {
    restore();
    throw;
  }
  restore();
}

TDrawState TCustomMapView::DrawState() const {
  TDrawState s;
  s.Grid = Grid;
  s.ScaleDenominator = ScaleDenominator;
  s.CutScale = CutScale;
  s.ScaleNumber = ScaleNumber;
  s.PixelWidth = PixelWidth;
  s.PixelHeight = PixelHeight;
  s.Printing = (ViewState & vsPrinting) != 0;
  return s;
}

bool TCustomMapView::ContinuePainting() {
  CheckCancel();
  return (ViewState & (vsPainting | vsPrinting)) != 0;
}

}  // namespace qx
