// A window's picture: a persistent image of the client size that the owner paints
// into outside Qt's paint handling, and the widget that shows it.
//
// The owner (a map view) invalidates parts of the surface; a queued paint then
// erases the invalid region to the background colour, clips the canvas to the
// region's bounding box and calls the owner's paint handler, which draws straight
// into the surface. The widget's own paintEvent only copies the surface to the
// screen, so Qt never calls into the owner while it paints.
#pragma once

#include "platform/canvas.h"
#include "platform/work_share.h"

#include <QImage>
#include <QRegion>
#include <QSize>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace qx {

class TSurface {
public:
  explicit TSurface(QSize size = QSize(), int pixelsPerInch = 96, TColor background = clWhite);
  TSurface(const TSurface&) = delete;
  TSurface& operator=(const TSurface&) = delete;

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  QSize Size() const { return image_.size(); }
  TRect Bounds() const { return TRect{0, 0, Width(), Height()}; }
  const QImage& Image() const { return image_; }
  TCanvas& Canvas() { return canvas_; }
  TColor Background() const { return background_; }
  void SetBackground(TColor c) { background_ = c; }

  // New size; the part of the old picture that fits stays at the top-left, the
  // new part is filled with the background and becomes invalid. The canvas is
  // re-bound (clip and origin reset; pen, brush and font kept).
  void Resize(QSize size);
  // The size the last Resize asked for and could not have (there was no memory for the
  // picture; the surface is then empty), or an empty size.
  QSize UnmetSize() const { return unmet_; }

  // Device pixels per pixel of the design (the screen's device pixel ratio). The
  // surface's size stays in device pixels; its canvas scales pens, patterns and
  // symbols by the ratio and reports ratio times the pixels per inch, so fonts and
  // the map scale keep their physical size. A change makes everything invalid.
  void SetDeviceScale(double ratio);
  double DeviceScale() const { return ratio_; }

  // Moves the picture by (dx, dy) pixels (positive: right, down). The strips
  // uncovered at the opposite edges are filled with the background and made
  // invalid; an invalid region moves with the picture. Returns the uncovered
  // strips' bounding box (empty when nothing moved).
  TRect ScrollBy(int dx, int dy);

  // ---- invalid region
  void Invalidate(const TRect& r);
  void InvalidateAll() { Invalidate(Bounds()); }
  bool HasInvalid() const { return !invalid_.isEmpty(); }
  const QRegion& InvalidRegion() const { return invalid_; }
  TRect InvalidBounds() const { return TRect::FromQRect(invalid_.boundingRect()); }
  // Empties the invalid region and returns its bounding box; fills the region with
  // the background first when `erase` is set.
  TRect TakeInvalid(bool erase = true);
  // Threads that erase a large invalid area together: 0 as many as help, 1 this one.
  void SetEraseThreads(int threads) { eraseThreads_ = threads < 0 ? 0 : threads; }
  int EraseThreads() const { return eraseThreads_; }
  // How those threads are started (Qt's pool unless a test says otherwise; empty: none).
  void SetThreadStarter(TThreadStarter start) { startThread_ = std::move(start); }
  const TThreadStarter& ThreadStarter() const { return startThread_; }

private:
  void Bind();

  QImage image_;
  TCanvas canvas_;
  QRegion invalid_;
  QSize unmet_;
  int ppi_ = 96;
  double ratio_ = 1;
  TColor background_ = clWhite;
  int eraseThreads_ = 0;
  TThreadStarter startThread_ = PoolThreadStarter();
};

// Shows a TSurface and forwards input to its owner. Never paints the map itself.
class TSurfaceWidget : public QWidget {
  Q_OBJECT
public:
  explicit TSurfaceWidget(QWidget* parent = nullptr, int pixelsPerInch = 96);
  ~TSurfaceWidget() override;

  TSurface& Surface() { return surface_; }
  TCanvas& Canvas() { return surface_.Canvas(); }

  // Device pixels per widget pixel of the screen the widget is on. The surface, the
  // owner's paint handler and the input positions below are all in device pixels.
  double Ratio() const;
  // The client size in device pixels.
  QSize DeviceSize() const;
  // A widget position in device pixels (the device pixel under its top-left corner).
  QPoint ToDevice(const QPointF& position) const;
  // The widget rectangle that covers the device rectangle r.
  QRect ToWidget(const TRect& r) const;
  QPoint ToWidget(QPoint devicePoint) const;

  // The owner's paint handler: draws into `canvas`, whose clip box is `clip` (the
  // bounding box of the invalid region, already erased). It runs inside a
  // TInputHold for this widget's window, so it may poll CheckCancel().
  std::function<void(TCanvas& canvas, const TRect& clip)> OnPaint;
  // Input, with positions in the widget's (= the surface's) pixels.
  std::function<void(QMouseEvent&)> OnMousePress;
  std::function<void(QMouseEvent&)> OnMouseRelease;
  std::function<void(QMouseEvent&)> OnMouseMove;
  std::function<void(QMouseEvent&)> OnMouseDoubleClick;
  std::function<void(QWheelEvent&)> OnWheel;
  std::function<void(QKeyEvent&)> OnKeyPress;
  std::function<void(QKeyEvent&)> OnKeyRelease;
  std::function<void()> OnMouseLeave;
  // After the surface took the new client size (the new part is already invalid).
  std::function<void(QSize)> OnResized;

  // Marks r invalid and queues a paint.
  void Invalidate(const TRect& r);
  void InvalidateAll();
  // Scrolls the picture, invalidates the uncovered strips and queues a paint.
  void ScrollBy(int dx, int dy);
  // Runs the queued paint now if anything is invalid (like UpdateWindow). Does
  // nothing while a paint of this widget runs.
  void Update();
  // Invalidates everything and paints now.
  void Repaint();
  // Shows the surface on the screen at once (for a long paint, after each part).
  void Flush();
  // Shows the surface at the next screen update (after drawing outside a paint).
  void Present();
  bool IsPainting() const { return painting_; }
  // Said by the paint handler when the picture it draws holds what the owner shows (a map
  // view with a map to draw, not one still waiting for its data).
  void MarkPictureDrawn() { pictureDrawn_ = true; }
  // When a finished paint that drew the owner's picture (MarkPictureDrawn) was first shown
  // whole (the end of the paintEvent that showed it, on the monotonic clock): the moment
  // a user sees the map. Empty until then.
  std::optional<std::chrono::steady_clock::time_point> FirstShown() const { return firstShown_; }

protected:
  bool event(QEvent* e) override;
  void paintEvent(QPaintEvent* e) override;
  void resizeEvent(QResizeEvent* e) override;
  void mousePressEvent(QMouseEvent* e) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseMoveEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;
  void wheelEvent(QWheelEvent* e) override;
  void keyPressEvent(QKeyEvent* e) override;
  void keyReleaseEvent(QKeyEvent* e) override;
  void leaveEvent(QEvent* e) override;

private:
  void SchedulePaint();
  void RunPaint();
  void ApplyPendingResize();

  TSurface surface_;
  bool paintQueued_ = false;
  bool painting_ = false;
  bool resizePending_ = false;
  bool pictureDrawn_ = false;  // said during the paint that runs
  bool painted_ = false;       // a paint that drew the owner's picture has finished
  std::optional<std::chrono::steady_clock::time_point> firstShown_;
};

// What is said when there is no memory for a picture of `size` device pixels.
std::string NoRoomForPicture(QSize size);

// The event type of a surface widget's queued paint (posted to the widget).
int SurfacePaintEventType();

}  // namespace qx
