// The map view: a window that shows the map sheets of one map container. It keeps
// the area and scale (TViewGeometry), makes a sheet current with its grid transform
// (SelectMap), and hands each paint to a render job (render/map_render_job.h), which
// decides the sheets and their order and draws them straight into the view's surface,
// so the user sees the map grow and can stop a long paint with Escape.
//
// The view works without a window: it then paints into a surface of its own (tests,
// and printing need nothing else). CreateWidget gives it a window; from then on it
// paints into the window's surface, and queued paints arrive from the window.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <QPoint>
#include <QPointer>

#include "platform/band_paint.h"
#include "platform/canvas.h"
#include "platform/input.h"
#include "platform/surface.h"
#include "render/draw_view.h"
#include "view/view_geometry.h"

class QMenu;
class QWidget;

namespace qx {

class TMap;
class TMapContainer;

using TViewState = std::uint8_t;
constexpr TViewState vsPrinting = 1;  // drawing onto the printer; Escape does not stop it
constexpr TViewState vsPainting = 2;  // a paint runs; Escape clears it to stop the paint
constexpr TViewState vsUpdating = 4;  // repaints are locked (BeginUpdate)

class TCustomMapView : public TViewGeometry, public TDrawView {
public:
  using TMouseEvent = std::function<void(TMouseButton, TShiftState, int x, int y)>;
  using TMouseMoveEvent = std::function<void(TShiftState, int x, int y)>;
  using TNotifyEvent = std::function<void(TCustomMapView& sender)>;
  using TPrintProc = std::function<void()>;

  // Width and height 100 until a window or SetSize gives another size.
  explicit TCustomMapView(int pixelsPerInch = 96);
  ~TCustomMapView() override;
  TCustomMapView(const TCustomMapView&) = delete;
  TCustomMapView& operator=(const TCustomMapView&) = delete;

  // ---- properties
  double CutScale = 0;                    // below this denominator drawing clips
  TMapContainer* MapContainer = nullptr;  // not owned
  bool ResizeScale = false;               // a resize keeps the area (true) or the scale
  QMenu* PopupMenu = nullptr;             // not owned; the map control pops it up
  // The window whose Escape key stops a paint (the main window); nullptr: any.
  QWidget* CancelWindow = nullptr;

  // ---- state (read by drawing, location and the status readout)
  bool RedrawPending = false;
  std::function<void()> OnBeforePaint;
  std::function<void()> OnAfterPaint;
  TNotifyEvent OnMouseLeave;
  TNotifyEvent OnAreaChanged;  // after SetArea or MoveArea changed the area
  // After a resize fitted the area to the new size (the area changed, no event else).
  TNotifyEvent OnResized;
  std::function<bool()> OnCanDrawMap;  // false: the sheet about to be drawn is skipped
  // Where no caption of a screen paint may go (the marks laid over the view: the credit
  // line, the scale bar); none without.
  std::function<std::vector<TRect>()> CaptionKeepOut;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;
  // A paint that the window started failed (a map file vanished, a damaged file).
  // Without a handler the failure is logged; paints the caller starts (Redraw,
  // Update, PrintArea) pass it on instead.
  std::function<void(const std::exception&)> OnPaintError;

  double FullNorthMin = 0, FullEastMin = 0, FullNorthMax = 0, FullEastMax = 0;
  std::int16_t HighlightMapIndex = -1;
  std::int16_t HighlightObjectIndex = -1;
  std::uint16_t UpdateCount = 0;
  TViewState ViewState = 0;
  std::int16_t CurrentMapIndex = -1;
  TMap* CurrentMap = nullptr;  // owned by the container

  // The canvas drawn on: the printer's while printing, else the window's surface.
  TCanvas* Canvas();

  // ---- area and scale
  void SetArea(double north1, double east1, double north2, double east2);
  // Panning: keeps extents and scale and puts the south-west corner at (north, east);
  // scrolls the picture when less than a window away, else repaints everything.
  void MoveArea(double north, double east);
  void UpdateFullExtent();
  // Sets the area around one object: its bounds times factor, or for a point object
  // the current view widened by its class's scale bounds.
  void ShowObject(int mapIndex, int objectIndex, double factor);
  // Makes a sheet current (-1 next, -2 previous, -3 last) and computes its grid
  // transform. Returns the sheet index, or -1 when there is none to select or the
  // container cannot open it.
  int SelectMap(int index);

  // ---- window
  int Width() const;
  int Height() const;
  // The client size: resizes the window, or the own surface when there is none.
  void SetSize(int width, int height);
  TSurface& Surface();
  TSurfaceWidget* Widget() const { return widget_.data(); }
  // Creates the view's window (once; later calls return it). The view owns it.
  TSurfaceWidget* CreateWidget(QWidget* parent);
  QPoint ClientToScreen(int x, int y) const;

  // ---- painting
  // Threads that erase and draw a paint together, each its own band of rows: 0 (the
  // default) as many as pay, every core up to 8; 1 the interface thread alone; more that
  // many. The picture is the same either way.
  void SetPaintThreads(int threads);
  int PaintThreads() const { return bands_.Threads(); }
  // Draws the sheets that meet the canvas's clip box. Called by the window's paint
  // handling with the window's surface canvas, and by PrintArea with the printer's.
  virtual void PaintWindow(TCanvas& canvas);
  // Repaints the whole window now, or remembers the request while updates are locked.
  void Redraw();
  // Paints what is invalid now (the window would do it at its next queued paint).
  void Update();
  void BeginUpdate();
  void EndUpdate();
  // Polls the keyboard for Escape; clears vsPainting when it was pressed.
  void CheckCancel();
  // Marks one object and draws it at once in the highlight style; the previously
  // highlighted object is first drawn again in its normal style.
  void HighlightObject(int mapIndex, int objectIndex);
  void ClearHighlight();
  // Draws the world rectangle onto printer (any paint device) at its resolution,
  // then calls proc with the page reset to its whole size at origin (0, 0). The
  // caller has set the printer canvas's clip (the map's frame) and origin. The screen
  // view keeps its area and is not repainted.
  void PrintArea(double north1, double east1, double north2, double east2, TCanvas& printer,
                 const TPrintProc& proc);

  // ---- what the drawing of a sheet reads
  TCanvas* DrawCanvas() override { return Canvas(); }
  TDrawState DrawState() const override;
  bool ContinuePainting() override;
  // The captions of the sheets a paint draws, drawn over all of them at its end.
  TCaptionList* PaintCaptions() override { return paintCaptions_; }
  // The captions list of the view's paints, with the names standing on its picture.
  const TCaptionList& Captions() const { return captions_; }
  // Every caption of each paint goes to log (not owned; nullptr: none is kept).
  void SetCaptionLog(TCaptionLog* log) { captionLog_ = log; }
  TCaptionLog* CaptionLog() override { return captionLog_; }

protected:
  // The window took a new client size.
  virtual void Resized(int width, int height);

private:
  // A scale and a map to paint at it: a view before its data draws only its background.
  bool HasMapToDraw() const;
  // Hands the paint of the sheets meeting clip to a render job.
  void RunRenderJob(TCanvas& canvas, const TRect& clip);
  void RunPaint(TCanvas& canvas, bool fromWindow);
  void PaintInvalidNow();
  void DrawSingle(TMap& map, int objectIndex);
  void CloseFailedSheet(int index);
  void HookWidget(TSurfaceWidget& w);
  void ResizeWidget(QSize size);

  int pixelsPerInch_ = 96;
  int fittedPixelsPerInch_ = 0;  // of the screen canvas at the last screen SetArea
  std::unique_ptr<TSurface> ownSurface_;
  QPointer<TSurfaceWidget> widget_;
  TBandPainter bands_;
  TCanvas* canvas_ = nullptr;  // set while printing or painting onto another canvas
  bool painting_ = false;      // a paint of the own surface runs
  TCaptionList captions_;
  TCaptionList* paintCaptions_ = nullptr;  // &captions_ while a render job runs
  TCaptionLog* captionLog_ = nullptr;
};

// The view as the forms place it; adds nothing.
class TMapView : public TCustomMapView {
public:
  using TCustomMapView::TCustomMapView;
};

}  // namespace qx
