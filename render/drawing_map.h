// The drawing of a map layer: TDrawingMap gives TFastMap's drawing slots their bodies
// (SelectStyle, DrawObject, DrawMap). The layer classes that draw (the optimized, product
// and overview maps) derive from it.
//
// A layer draws through the TDrawView its view attached with AttachDrawView; without one,
// or while that view has no canvas, the drawing slots do nothing.
#pragma once

#include <string>

#include "mapdata/map_layer.h"
#include "platform/canvas.h"
#include "render/clip.h"
#include "render/draw_view.h"
#include "render/name_lookup.h"
#include "render/symbols.h"

namespace qx {

class TDrawingMap : public TFastMap {
public:
  TDrawingMap() = default;

  // Pen, brush and font of the canvas for the current object.
  void SelectStyle() override;
  // Draws the current object: its symbol, line, area or text.
  void DrawObject() override;
  // Draws the objects whose stored bounds touch the canvas's clip box, in index order,
  // polling for Escape every 128 objects of a screen paint.
  void DrawMap() override;

  // Converts count points in place from the sheet's grid to view pixels.
  void PointsToScreen(TPoint* points, int count) const;
  // Draws the current text object at points (already in pixels).
  void DrawTextObject(const TPoint* points, int count);

  TDrawView* DrawView = nullptr;

protected:
  // While a drawing runs (inside DrawObject, DrawMap, SelectStyle): the canvas and the
  // view's state. Subclasses drawing more per object use these.
  TCanvas& DrawCanvas() const { return *frame_.canvas; }
  const TDrawState& State() const { return frame_.state; }
  TSymbolCache& Symbols() { return symbols_; }
  // The list where a caption of the object drawn now waits to be placed among the others
  // and drawn after every object; nullptr where each is drawn at once.
  virtual TCaptionList* Captions() const { return nullptr; }

public:
  const TNameLookup* Names = nullptr;  // not owned: names in their own letters, where the set has them

protected:
  struct Frame {
    TCanvas* canvas = nullptr;
    TDrawState state;
    int depth = 0;
  };
  // Takes the view's canvas and state once for the time it lives (nested scopes keep the
  // outer one), so that a walk over many objects asks the view only once. A subclass's
  // own DrawMap can hold one around its walk as well.
  class FrameScope {
  public:
    explicit FrameScope(TDrawingMap& map);
    ~FrameScope();
    FrameScope(const FrameScope&) = delete;
    FrameScope& operator=(const FrameScope&) = delete;
    bool Ready() const { return map_.frame_.canvas != nullptr; }

  private:
    TDrawingMap& map_;
  };

  // The grid rectangle an object is clipped to: the sheet's extent within the visible part
  // of the surface, or the empty rectangle when they do not meet.
  TGridRect ClipRect() const;

private:
  // DrawObject's work, inside a ready frame.
  void DrawObjectBase();
  // Points to pixels, dropping a point that lands on the same pixel as the one before it
  // (lines and areas draw the same without it). Returns the points kept.
  int PointsToScreenCompact(TPoint* points, int count) const;
  // Draws a line in pixels, leaving out the stretches that cannot be seen.
  void DrawVisibleRuns(TCanvas& canvas, const TPoint* points, int count);

  Frame frame_;
  TSymbolCache symbols_;
  std::string name_;  // reused for text objects' names
};

// Gives a drawing layer the view it draws into (nothing for a layer that does not draw).
void AttachDrawView(TMap& map, TDrawView* view);

}  // namespace qx
