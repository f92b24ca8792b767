// A small world for the view tests: sheets side by side, each 40 x 40 metres with a
// grid of 0..40 in both directions, shown in a window one pixel per metre. Sheet k
// lies at east 40k..40k+40, north 0..40, and holds one filled area (grid y 15..38) in
// its own colour; sheet 0 also holds two horizontal lines and a point.
//
// In the window, grid x of sheet k is column 40k + x and grid y is row 40 - y.
#pragma once

#include <gtest/gtest.h>
#include "qt_app.h"

#include <QImage>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classifier/class_records.h"
#include "classifier/classify_writer.h"
#include "mapdata/map_container.h"
#include "mapdata/map_writer.h"
#include "platform/canvas.h"
#include "render/drawing_map.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx::test {

inline constexpr int kSheetSize = 40;
inline constexpr TColor kLineColor = RGB(0, 128, 0);  // palette entry 2
inline constexpr TColor kLime = RGB(0, 255, 0);       // the highlight
// Area colours of sheets 0, 1, 2 (palette entries 9, 12, 11).
inline constexpr TColor kSheetColors[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 0)};

enum : std::uint8_t { kPointClass = 0, kLineClass = 1, kFirstAreaClass = 2 };

inline TClassRecord FixtureClass(const char* code, std::uint8_t kind, std::uint8_t color) {
  TClassRecord r;
  for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
  r.Kind = kind;
  r.MaxScale = 65535;
  r.PenWidth = 1;
  r.Color = color;
  r.OutlineColor = color;
  return r;
}

inline void WriteFixtureClassifier(const std::string& base) {
  ClassifierData data;
  TClassRecord point = FixtureClass("05000000", 1, 0);
  point.MaxScale = 0;  // both scale bounds 0
  data.classes = {point, FixtureClass("10000000", 2, 2), FixtureClass("31000000", 3, 9),
                  FixtureClass("32000000", 3, 12), FixtureClass("33000000", 3, 11)};
  data.names = {"point", "line", "area red", "area blue", "area yellow"};
  WriteClassifier(base, data);
}

struct SheetObjects {
  int area = -1;
  int lowLine = -1;   // grid y 5: row 35
  int highLine = -1;  // grid y 10: row 30
  int point = -1;     // grid (30, 12)
};

inline SheetObjects WriteSheet(const std::string& base, const std::string& code, int k) {
  MapWriter w;
  w.SetWorldBounds(0, kSheetSize * k, kSheetSize, kSheetSize * (k + 1));
  w.SetGridBounds(0, 0, kSheetSize, kSheetSize);
  std::vector<int> adds;
  w.Add(MapObject{std::uint8_t(kFirstAreaClass + k), 3, {{2, 15}, {38, 15}, {38, 38}, {2, 38}}, {}});
  if (k == 0) {
    w.Add(MapObject{kLineClass, 2, {{2, 5}, {38, 5}}, {}});
    w.Add(MapObject{kLineClass, 2, {{2, 10}, {38, 10}}, {}});
    w.Add(MapObject{kPointClass, 1, {{30, 12}}, {}});
  }
  const std::vector<int> index = w.Write(base, code);
  SheetObjects o;
  o.area = index[0];
  if (k == 0) {
    o.lowLine = index[1];
    o.highLine = index[2];
    o.point = index[3];
  }
  return o;
}

inline std::string SheetCode(int k) { return "0" + std::to_string(k + 1); }

class ViewFixture {
public:
  // Sheets with their descriptors' scale range and draw mode.
  struct Sheet {
    float scaleLo = 0, scaleHi = 0;
    std::uint8_t drawMode = 0;
  };

  explicit ViewFixture(int sheets = 3) : ViewFixture(std::vector<Sheet>(std::size_t(sheets))) {}
  // layer draws the sheets (a plain TDrawingMap when not given).
  explicit ViewFixture(std::vector<Sheet> sheets, std::unique_ptr<TMap> layer = nullptr) {
    WriteFixtureClassifier(dir.file("cls"));
    container.RegisterMapType('A', layer ? std::move(layer) : std::make_unique<TDrawingMap>(),
                              dir.file("cls"));
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      objects.push_back(WriteSheet(dir.file("map"), SheetCode(int(k)), int(k)));
      TMapInfo info;
      info.TypeLetter = 'A';
      info.Path = dir.file("map");
      info.Code = SheetCode(int(k));
      info.ScaleLo = sheets[k].scaleLo;
      info.ScaleHi = sheets[k].scaleHi;
      info.DrawMode = sheets[k].drawMode;
      EXPECT_EQ(container.AddMap(info), int(k));
    }
    view.MapContainer = &container;
    view.OnBeforePaint = [this] { ++paints; };
    view.OnCanDrawMap = [this] {
      // The sheet about to be drawn is the one whose descriptor was read last: the
      // layer's store already names its file.
      asked.push_back(container.FindMapType('A')->Model->Code());
      return canDraw ? canDraw() : true;
    };
    view.SetSize(kSheetSize * std::max(1, int(sheets.size())), kSheetSize);
  }

  // Shows every sheet, one pixel per metre.
  void ShowAll() {
    view.UpdateFullExtent();
    view.SetArea(view.FullNorthMin, view.FullEastMin, view.FullNorthMax, view.FullEastMax);
  }

  TColor At(int x, int y) { return FromQRgb(view.Surface().Image().pixel(x, y)); }
  // The pixel in the middle of sheet k's area.
  TColor AreaOf(int k) { return At(kSheetSize * k + 20, 40 - 26); }

  TempDir dir;
  TMapContainer container;
  TMapView view;
  std::vector<SheetObjects> objects;
  int paints = 0;
  std::vector<std::string> asked;  // codes of the sheets about to be drawn
  std::function<bool()> canDraw;
};

}  // namespace qx::test
