// The map container behind each view: the registered map types (a type letter bound
// to one layer and one classifier) and the descriptors of the loaded maps.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "classifier/data_error.h"
#include "mapdata/map_layer.h"

namespace qx {

class TClassify;

struct TMapInfo {
  char TypeLetter = 'A';
  std::string Path;                                            // base path of the map files
  std::string Code;                                            // two-character file code
  float NorthMin = 0, EastMin = 0, NorthMax = 0, EastMax = 0;  // filled from the header
  float ScaleLo = 0, ScaleHi = 0;                              // scale denominators drawn in full; 0 = always
  std::uint8_t DrawMode = 0;

  bool Meets(double south, double west, double north, double east) const {
    return !(EastMin > east || EastMax < west || NorthMin > north || NorthMax < south);
  }
  // Whether the sheet is drawn in full at 1 : denominator. The classes go by scale
  // numbers (the rounded root of the denominator): a sheet drawn up to 1 : ScaleHi is
  // drawn at every denominator of ScaleHi's scale number too, so that at the threshold
  // of a cut data set exactly one kind of sheet draws (the detail side keeps the bound).
  bool DrawnAt(double denominator) const {
    if (ScaleLo == 0) return true;
    if (!(denominator >= ScaleLo)) return false;
    return denominator <= ScaleHi ||
           std::nearbyint(std::sqrt(denominator)) <= std::nearbyint(std::sqrt(ScaleHi));
  }
};

// Fixed records kept in order, with the insertion and move semantics the container
// relies on: a record is appended and then moved to its place.
template <class Rec>
class TExtStream {
public:
  int Count() const { return int(records_.size()); }
  const Rec& Record(int i) const { return records_[std::size_t(i)]; }
  Rec& Record(int i) { return records_[std::size_t(i)]; }

  // Appends rec and moves it to position (0..Count); returns position, or -1 when out of range.
  int InsertRecord(const Rec& rec, int position) {
    if (position < 0 || position > Count()) return -1;
    records_.push_back(rec);
    MoveRecord(Count() - 1, position);
    return position;
  }
  // from > to: records to..from-1 move up one place and the record lands at to.
  // from < to: records from+1..to-1 move down one place and the record lands at to-1.
  void MoveRecord(int from, int to) {
    if (from == to || from < 0 || from >= Count() || to < 0 || to > Count()) return;
    auto b = records_.begin();
    if (from > to)
      std::rotate(b + to, b + from, b + from + 1);
    else
      std::rotate(b + from, b + from + 1, b + to);
  }

private:
  std::vector<Rec> records_;
};

// One registered map type; owns its layer and holds one reference to its classifier.
class TMapTypeData {
public:
  TMapTypeData(std::unique_ptr<TMap> map, char letter, const std::string& classifierPath);
  ~TMapTypeData();
  TMapTypeData(const TMapTypeData&) = delete;
  TMapTypeData& operator=(const TMapTypeData&) = delete;

  TMap* Map() const { return map_.get(); }
  TClassify* Classify() const { return classify_; }
  char TypeLetter() const { return letter_; }

private:
  std::unique_ptr<TMap> map_;
  TClassify* classify_ = nullptr;
  char letter_ = 0;
};

class TMapContainer {
public:
  TMapContainer() = default;
  ~TMapContainer();
  TMapContainer(const TMapContainer&) = delete;
  TMapContainer& operator=(const TMapContainer&) = delete;

  // Acquires the classifier of classifierPath (none for an empty path) and hands it to
  // the layer. A letter registered twice: the first registration wins every lookup.
  void RegisterMapType(char letter, std::unique_ptr<TMap> map, const std::string& classifierPath);
  TMap* FindMapType(char letter) const;

  int MapCount() const { return maps_.Count(); }
  // Copies descriptor index; an index out of range leaves info as it was and answers false.
  bool GetMapInfo(int index, TMapInfo& info) const;
  int AddMap(TMapInfo& info) { return InsertMap(info, MapCount()); }
  // Opens the map on its layer, fills info's world bounds and stores it at position.
  // -1 for a map already loaded (path and code compared without letter case), a letter
  // without a type, a map without world extent, or a position out of range.
  // A missing file raises FileError.
  int InsertMap(TMapInfo& info, int position);
  // Appends a sheet whose world bounds (and scale range) the caller has filled in from
  // the sheet's header, without opening it on the layer: a data set of many sheets opens
  // each one only when a view needs it. -1 for the cases InsertMap refuses.
  int AddSheet(TMapInfo& info);
  // Opens map index on its layer and computes the layer's scales. False for an index
  // out of range, a letter without a type, a grid extent of zero width or height, or a
  // map left out on its first opening (OnFirstOpenFailed).
  bool PrepareMap(int index, TMap*& map);

  // Told the first time PrepareMap opens each map, with the map open on its layer and
  // before anything is drawn from it: what only a whole opening finds is told once.
  std::function<void(const TMapInfo&, TMap&)> OnFirstOpen;
  // When set, a map that cannot be opened the first time is told here and left out from
  // then on (PrepareMap false) instead of failing the paint with DataError.
  std::function<void(const TMapInfo&, const DataError&)> OnFirstOpenFailed;

  std::function<void(TMapInfo&, int)> OnInsertMap;
  std::function<void(TMapInfo&, int)> OnRemoveMap;  // nothing removes a map yet

private:
  TMapTypeData* FindType(char letter) const;
  bool Holds(const TMapInfo& info) const;
  // Refuses a map without world extent, else tells OnInsertMap and stores info.
  int Store(TMapInfo& info, int position);

  std::vector<std::unique_ptr<TMapTypeData>> types_;
  TExtStream<TMapInfo> maps_;
  enum TOpened : std::uint8_t { kNotYet, kOpened, kLeftOut };
  std::vector<TOpened> opened_;  // by map index, beside maps_
};

}  // namespace qx
