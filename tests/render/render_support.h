// Shared pieces of the drawing tests: an image with a canvas on it, a classifier built in
// memory, and a view stand-in whose grid is one-to-one with pixels.
#pragma once

#include <gtest/gtest.h>
#include <QImage>

#include "qt_app.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classifier/class_records.h"
#include "classifier/classify.h"
#include "mapdata/map_container.h"
#include "platform/canvas.h"
#include "render/draw_view.h"

namespace qx::test {

inline constexpr TColor kGround = RGB(200, 100, 50);  // a colour no table entry has

// An image of known size filled with kGround, with a canvas bound to it at 96 ppi.
class Picture {
public:
  explicit Picture(int width = 64, int height = 64) : image_(width, height, QImage::Format_RGB32) {
    image_.fill(ToQColor(kGround));
    canvas_ = std::make_unique<TCanvas>(&image_);
    canvas_->SetPixelsPerInch(96);
  }
  TCanvas& Canvas() { return *canvas_; }
  TColor At(int x, int y) const { return FromQRgb(image_.pixel(x, y)); }
  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  // Pixels of colour c inside the rectangle x0..x1-1, y0..y1-1.
  int Count(TColor c, int x0, int y0, int x1, int y1) const {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) n += At(x, y) == c;
    return n;
  }
  int Count(TColor c) const { return Count(c, 0, 0, Width(), Height()); }

private:
  QImage image_;
  std::unique_ptr<TCanvas> canvas_;
};

// A 16 x 16 raster from rows of text, '#' a set pixel, top row first.
inline TSymbolRecord Symbol(int anchorX, int anchorY, std::vector<const char*> rows) {
  TSymbolRecord r;
  r.AnchorX = std::uint8_t(anchorX);
  r.AnchorY = std::uint8_t(anchorY);
  for (std::size_t i = 0; i < rows.size() && i < 16; ++i)
    for (int j = 0; rows[i][j] && j < 16; ++j)
      if (rows[i][j] == '#') r.Rows[i] |= std::uint16_t(1u << j);
  return r;
}

// Fills a classifier's class and symbol tables in memory.
inline void SetTables(TClassify& c, const std::vector<TClassRecord>& classes,
                      const std::vector<TSymbolRecord>& symbols) {
  c.Classes.assign(classes.size() * TClassRecord::kSize, 0);
  for (std::size_t i = 0; i < classes.size(); ++i)
    classes[i].Encode(c.Classes.data() + i * TClassRecord::kSize);
  c.ClassCount = std::int16_t(classes.size());
  c.Symbols.assign(symbols.size() * TSymbolRecord::kSize, 0);
  for (std::size_t i = 0; i < symbols.size(); ++i)
    symbols[i].Encode(c.Symbols.data() + i * TSymbolRecord::kSize);
  c.SymbolCount = symbols.empty() ? std::int16_t(-1) : std::int16_t(symbols.size());
}

inline TClassRecord Class(std::uint8_t kind) {
  TClassRecord r;
  r.Kind = kind;
  r.MaxScale = 65535;
  r.PenWidth = 1;
  return r;
}

// A view stand-in: its canvas, a grid one-to-one with pixels (column = x,
// row = rowOffset - y) and a scripted Escape poll.
class TestView : public TDrawView {
public:
  explicit TestView(TCanvas* canvas, int width, int height) : canvas_(canvas) {
    state.Grid = TGridTransform{1, 0, 1, double(height - 1)};
    state.PixelWidth = std::int16_t(width);
    state.PixelHeight = std::int16_t(height);
    state.ScaleNumber = 100;
    state.ScaleDenominator = 10000;
  }
  TCanvas* DrawCanvas() override { return canvas_; }
  TDrawState DrawState() const override { return state; }
  TCaptionList* PaintCaptions() override { return paintCaptions; }
  TCaptionLog* CaptionLog() override { return captionLog; }
  bool ContinuePainting() override {
    ++polls;
    return onPoll ? onPoll() : true;
  }

  TDrawState state;
  int polls = 0;
  std::function<bool()> onPoll;
  TCaptionList* paintCaptions = nullptr;  // a paint of several sheets collects captions here
  TCaptionLog* captionLog = nullptr;      // notes the captions drawn, when set

private:
  TCanvas* canvas_;
};

// A paint of `map` (a recording layer: `drawn` lists the objects drawn, `onDraw` runs
// after each) with Escape pressed once `escapeAt` objects are down: the walk polls before
// every 128th object, so it stops at the first poll after the press; a print of the same
// map is never polled and draws all `total` objects. Returns what the stopped paint drew.
template <class RecordingLayer>
std::vector<int> ExpectEscapeStopsAtNextPollButNotAPrint(RecordingLayer& map, TestView& view,
                                                         std::size_t total, std::size_t escapeAt) {
  bool escape = false;
  std::vector<std::size_t> drawnAtPoll;
  view.onPoll = [&] {
    drawnAtPoll.push_back(map.drawn.size());
    return !escape;
  };
  map.drawn.clear();
  map.onDraw = [&](int) {
    if (map.drawn.size() == escapeAt) escape = true;
  };
  map.DrawMap();
  std::vector<std::size_t> polls;
  for (std::size_t at = 0; at < total && (polls.empty() || polls.back() < escapeAt); at += 128)
    polls.push_back(at);
  EXPECT_EQ(drawnAtPoll, polls);
  EXPECT_EQ(map.drawn.size(), std::min(total, polls.back()))
      << "the objects up to the next poll are still drawn";

  std::vector<int> stopped = map.drawn;
  escape = true;
  map.drawn.clear();
  view.polls = 0;
  view.state.Printing = true;
  map.DrawMap();
  view.state.Printing = false;
  EXPECT_EQ(view.polls, 0);
  EXPECT_EQ(map.drawn.size(), total);
  return stopped;
}

// Registers layer as map type 'A' of a fresh container with the classifier at
// classifierBase, adds the map base + code and prepares it on the layer. nullptr (and
// a test failure) when any step refuses.
inline std::unique_ptr<TMapContainer> OpenSheet(std::unique_ptr<TMap> layer,
                                                const std::string& classifierBase, const std::string& base,
                                                const std::string& code) {
  auto container = std::make_unique<TMapContainer>();
  TMap* expected = layer.get();
  container->RegisterMapType('A', std::move(layer), classifierBase);
  TMapInfo info;
  info.Path = base;
  info.Code = code;
  TMap* prepared = nullptr;
  if (container->AddMap(info) != 0 || !container->PrepareMap(0, prepared) || prepared != expected) {
    ADD_FAILURE() << "cannot open " << base << " " << code;
    return nullptr;
  }
  return container;
}

}  // namespace qx::test
