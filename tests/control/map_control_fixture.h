// A small world for the map-control tests: sheets of 1000 x 1000 metres whose grid
// runs 0..1000 in both directions (one metre per grid unit), shown in a window of
// 100 x 100 pixels, and a linked control that records every message it receives.
//
// Sheet k lies at north 0..1000, east 1000k..1000k+1000. With the whole of sheet 0
// in the window (ShowSheet0) a pixel is 10 metres: column c is east 10c, row r is
// north 1000 - 10r.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classifier/classify_writer.h"
#include "classifier/cp1251.h"
#include "control/map_control.h"
#include "control/map_interface.h"
#include "mapdata/map_container.h"
#include "mapdata/map_writer.h"
#include "qt_app.h"
#include "render/drawing_map.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx::test {

inline constexpr int kWorld = 1000;  // sheet size in metres and grid units
inline constexpr int kWindow = 100;  // window size in pixels

enum : std::uint8_t { kPointClass = 0, kLineClass = 1, kAreaClass = 2 };

inline void WriteControlClassifier(const std::string& base) {
  auto cls = [](const char* code, std::uint8_t kind) {
    TClassRecord r;
    for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
    r.Kind = kind;
    r.MaxScale = 65535;
    r.PenWidth = 1;
    r.Color = 2;
    r.OutlineColor = 2;
    return r;
  };
  ClassifierData data;
  data.classes = {cls("10000000", 1), cls("20000000", 2), cls("30000000", 3)};
  data.names = {Utf8ToCp1251("Пункт"), Utf8ToCp1251("Дорога"), Utf8ToCp1251("Лес")};
  TAttrRecord name;
  name.AttrCode = {'0', '9'};
  name.AttrName = Utf8ToCp1251("Название");
  name.AttrType = 'T';
  data.attrs = {name};
  WriteClassifier(base, data);
}

inline MapObject Point(int x, int y, std::string name = {}) {
  MapObject o{kPointClass, 1, {{std::int16_t(x), std::int16_t(y)}}, {}};
  if (!name.empty()) AppendAttrText(o.attrs, 0, name);
  return o;
}

inline MapObject Line(std::vector<TGridPoint> points) {
  return MapObject{kLineClass, 2, std::move(points), {}};
}

class ControlFixture {
public:
  // One vector of objects per sheet.
  explicit ControlFixture(std::vector<std::vector<MapObject>> sheets = {{}}) {
    WriteControlClassifier(dir.file("cls"));
    container.RegisterMapType('A', std::make_unique<TDrawingMap>(), dir.file("cls"));
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      MapWriter w;
      w.SetWorldBounds(0, double(kWorld * k), kWorld, double(kWorld * (k + 1)));
      w.SetGridBounds(0, 0, kWorld, kWorld);
      for (MapObject& o : sheets[k]) w.Add(std::move(o));
      const std::string code = "0" + std::to_string(k + 1);
      indexes.push_back(w.Write(dir.file("map"), code));
      TMapInfo info;
      info.TypeLetter = 'A';
      info.Path = dir.file("map");
      info.Code = code;
      EXPECT_EQ(container.AddMap(info), int(k));
    }
    view.MapContainer = &container;
    view.ViewLimit = 10;
    view.SetSize(kWindow, kWindow);
    view.UpdateFullExtent();
    control.SetMapView(&view);
  }
  ~ControlFixture() { control.SetMapView(nullptr); }

  // Sheet 0 fills the window: 10 metres per pixel.
  void ShowSheet0() { view.SetArea(0, 0, kWorld, kWorld); }

  // Puts the cursor on view pixel (x, y) as a mouse move would.
  void MoveTo(int x, int y) { control.ViewMouseMove(0, x, y); }

  TView Area() const { return TView(view.NorthMin, view.EastMin, view.NorthMax, view.EastMax); }

  TempDir dir;
  TMapContainer container;
  TMapView view;
  TMapControl control;
  std::vector<std::vector<int>> indexes;  // final object index of each added object, per sheet
};

// What a linked control saw of one message.
struct Received {
  std::uint16_t Msg = 0;
  std::uint16_t WParam = 0;
  std::uint32_t LParam = 0;
  std::int32_t Result = -1;
  TCustomMapControl* Control = nullptr;
  bool HasKey = false, HasChar = false, HasText = false;
  std::vector<std::string> Text;  // MC_OBJECTTEXT: the lines at delivery
  std::uint8_t Button = 0xFF;
  std::int16_t X = 0, Y = 0;
};

class RecordingControl : public TMapInterface {
public:
  using TMapInterface::TMapInterface;

  void ControlMessage(TMapControlMessage& m) override {
    Received r;
    r.Msg = m.Msg;
    r.WParam = m.WParam;
    r.LParam = m.LParam;
    r.Result = m.Result;
    r.Control = m.Control;
    r.HasKey = m.Key != nullptr;
    r.HasChar = m.Char != nullptr;
    r.HasText = m.Text != nullptr;
    if (m.Text) r.Text = *m.Text;
    log.push_back(r);
    if (OnControl) OnControl(m);
  }
  void MouseMessage(TMapMouseMessage& m) override {
    Received r;
    r.Msg = m.Msg;
    r.Result = m.Result;
    r.Button = m.Button;
    r.X = m.X;
    r.Y = m.Y;
    log.push_back(r);
  }

  std::vector<std::uint16_t> Numbers() const {
    std::vector<std::uint16_t> n;
    for (const Received& r : log) n.push_back(r.Msg);
    return n;
  }
  int Count(std::uint16_t number) const {
    int c = 0;
    for (const Received& r : log) c += r.Msg == number;
    return c;
  }

  std::vector<Received> log;
  std::function<void(TMapControlMessage&)> OnControl;
};

}  // namespace qx::test
