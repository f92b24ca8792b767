// The app fixture's data set cut into sheets: its 10 x 10 km main map stays the country
// sheet, and two detail sheets at a 1 m grid, "01" the west half and "02" the east half,
// meet along east 5000 m. Both are drawn from 1 : 1 to 1 : 50,000 and say they were
// made for views as close as 1 : 2,000. A road crosses the seam, its halves meeting at
// the same vertex; sheet 02 also holds a square of the town class where the country
// sheet has nothing, and a track beside the country sheet's lane; sheet 01 holds a road
// through the country sheet's town.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "mapdata/map_header.h"
#include "mapdata/map_writer.h"

namespace qx::test {

inline constexpr double kSeamEast = kEast0 + kWorldSide / 2;  // world east of the seam
inline constexpr std::uint32_t kDetailScaleHi = 50000;
inline constexpr std::uint32_t kDetailClosestScale = 2000;

struct SheetsFixture : AppFixture {
  // Object indexes in the detail sheets.
  int westRoad = -1, eastRoad = -1, square = -1, townRoad = -1;
  int track = -1;  // in sheet 02, 15 m north of the country sheet's lane (grid y 790, 10 m units)
  // World positions: a point on the east half of the road, the middle of the square.
  double roadNorth = kNorth0 + 5000, roadEast = kSeamEast + 600;
  double squareNorth = kNorth0 + 3750, squareEast = kSeamEast + 1250;
  double townRoadNorth = kNorth0 + 2000;  // from east kEast0 + 500 to kEast0 + 3500

  std::string SheetObjectFile(const std::string& code) const { return ObjectFileName(DataBase(), code); }
};

// A detail sheet of half the country, 5000 x 10000 grid units at 1 m; half 0 is west.
inline MapWriter DetailSheetWriter(int half, TSheetScaleRange range = {1, kDetailScaleHi},
                                   std::vector<std::uint8_t> classOrder = {}) {
  TMapHeader h = DefaultHeader();
  SetSheetScaleRange(h, range);
  SetClosestScale(h, kDetailClosestScale);
  MapWriter w(h);
  const double east = kEast0 + half * kWorldSide / 2;
  w.SetWorldBounds(kNorth0, east, kNorth0 + kWorldSide, east + kWorldSide / 2);
  w.SetGridBounds(0, 0, 5000, 10000);
  if (!classOrder.empty()) w.SetClassOrder(std::move(classOrder));
  return w;
}

// Sheet 01: the west half of the road over the seam and the road through the town.
inline void WriteWestSheet(SheetsFixture& f, MapWriter w) {
  const int road1 = w.Add({kRoadClass, 2, {{4000, 5000}, {5000, 5000}}, {}});
  const int townRoad = w.Add({kRoadClass, 2, {{500, 2000}, {3500, 2000}}, {}});
  const std::vector<int> index = w.Write(f.DataBase(), "01");
  f.westRoad = index[std::size_t(road1)];
  f.townRoad = index[std::size_t(townRoad)];
}

inline SheetsFixture WriteSheetsFixture(const std::filesystem::path& root) {
  SheetsFixture f;
  static_cast<AppFixture&>(f) = WriteAppFixture(root);
  // Written out of code order: the viewer sorts them.
  MapWriter east = DetailSheetWriter(1);
  const int road2 = east.Add({kRoadClass, 2, {{0, 5000}, {1000, 5000}}, {}});
  const int square =
      east.Add({kTownClass, 3, {{500, 3000}, {2000, 3000}, {2000, 4500}, {500, 4500}, {500, 3000}}, {}});
  const int track = east.Add({kRoadClass, 2, {{2000, 7915}, {4000, 7915}}, {}});
  const std::vector<int> eastIndex = east.Write(f.DataBase(), "02");
  f.track = eastIndex[std::size_t(track)];
  f.eastRoad = eastIndex[std::size_t(road2)];
  f.square = eastIndex[std::size_t(square)];

  WriteWestSheet(f, DetailSheetWriter(0));
  return f;
}

}  // namespace qx::test
