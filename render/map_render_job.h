// The paint of one view of a map container: which sheets meet the part to paint and
// are meant for its scale, in which order their objects go down (class by class across
// sheets that share one class order, else sheet after sheet), the dot of a sheet not
// drawn at this scale, and the captions of every sheet, collected while the sheets draw,
// placed among each other and drawn last. The window, printing, --render and the banded
// paint all paint through one job; the view only hands it its state for the paint and
// makes a sheet current when the job asks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/band_paint.h"
#include "platform/canvas.h"
#include "render/caption_list.h"
#include "render/caption_log.h"

namespace qx {

class TMap;
class TMapContainer;
struct TMapInfo;

// What the job asks of the view it paints for.
class TRenderHost {
public:
  virtual ~TRenderHost() = default;
  // Makes sheet index current: its grid transform set, its layer drawing into the view.
  // The layer, or nullptr when the sheet cannot be opened (then none is current).
  virtual TMap* MakeSheetCurrent(int index) = 0;
  // Whether the sheet about to be drawn is drawn; its layer's store already names it.
  virtual bool CanDrawSheet() { return true; }
  // Polls the keyboard for Escape; whether painting goes on.
  virtual bool ContinuePainting() = 0;
  // Whether painting goes on as the last poll left it, without polling again.
  virtual bool StillPainting() const = 0;
  // The pixel of a world point.
  virtual TPoint WorldToPixel(double north, double east) const = 0;
  // Another sheet or the captions are down: a window may show them now.
  virtual void ShowProgress() {}
};

// The view's state for one paint.
struct TRenderSettings {
  TRect Clip;                  // the pixels to paint
  int Width = 0, Height = 0;   // the whole picture's pixels
  double South = 0, West = 0;  // the world rectangle of Clip
  double North = 0, East = 0;
  double ScaleDenominator = 0;  // of the scale 1 : N on the canvas
  std::uint16_t ScaleNumber = 0;
  // Onto the printer: symbols enlarged for its resolution, every pass drawn straight
  // (no bands), neither the keep-out nor a part of the picture limits the captions.
  bool Printing = false;
  std::vector<TRect> CaptionKeepOut;  // where no caption of a screen paint may go
};

class TMapRenderJob {
public:
  // captions collect the captions of the paint (the layers find them through their draw
  // view); log, when given, notes every caption drawn.
  TMapRenderJob(TMapContainer& container, TRenderHost& host, TCanvas& canvas, TCaptionList& captions,
                TCaptionLog* log, TBandPainter& bands);
  TMapRenderJob(const TMapRenderJob&) = delete;
  TMapRenderJob& operator=(const TMapRenderJob&) = delete;

  void Run(const TRenderSettings& settings);

private:
  // Several sheets of one layer that draws in class order, sharing one class order,
  // drawn class by class across them with their captions last. False (nothing drawn)
  // when the sheets in view are not such; then they are drawn one after another.
  bool RunClassByClass();
  void RunSheetBySheet();
  // Draws the sheet made current, and the captions of the paint after it when asked.
  void DrawSheet(TMap& sheet, bool withCaptions);

  // A sheet of the class-by-class walk and its classes, in the order of its class table.
  struct ClassSheet {
    int index;
    std::vector<std::uint8_t> classes;
  };
  // One class of one sheet (an index into the walk's sheets), at its place in the class table.
  struct ClassStep {
    int place, sheet;
    std::uint8_t classIndex;
  };
  enum class Probe { kClassByClass, kSheetBySheet, kCancelled };
  // The sheets meeting the paint that are meant for its scale, when one layer draws them
  // all (else nullptr); the dots of those not meant for it.
  TMap* SheetsOfOneLayer(std::vector<int>& candidates, std::vector<TPoint>& dots);
  // Opens each candidate and takes its classes, as long as all of them keep to the class
  // order of the first (place: each class's place in it) and the store keeps them loaded.
  Probe OpenClassSheets(TMap& layer, const std::vector<int>& candidates, std::vector<ClassSheet>& sheets,
                        std::array<int, 256>& place);
  // Whether every sheet but the current one waits loaded in the store's cache.
  bool AllLoaded(const TMap& layer, const std::vector<ClassSheet>& sheets);
  // Every (class, sheet) to draw, in class-table order and then in container order.
  std::vector<ClassStep> ClassSteps(const TMap& layer, const std::vector<ClassSheet>& sheets,
                                    const std::array<int, 256>& place) const;
  // One pass of drawing: straight onto the printer, else in bands that Escape stops.
  void Pass(const std::function<void()>& draw);
  TMap* MakeCurrent(int index);
  // The pixel that marks a sheet not drawn at this scale: the middle of its bounds.
  TPoint SheetDot(const TMapInfo& info) const;
  bool Meets(const TMapInfo& info) const;

  TMapContainer& container_;
  TRenderHost& host_;
  TCanvas& canvas_;
  TCaptionList& captions_;
  TCaptionLog* log_;
  TBandPainter& bands_;
  TRenderSettings settings_;
  // The sheet this job made current last and its layer; -1 and nullptr: none (yet).
  int current_ = -1;
  TMap* currentMap_ = nullptr;
};

}  // namespace qx
