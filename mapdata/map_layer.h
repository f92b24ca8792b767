// A map layer: the object through which views, drawing and object location see one
// map. It owns the map's object store, links to the shared classifier, and holds the
// current object with its class record.
//
// Construction: the TMap constructor cannot reach a derived CreateModel, so TFastMap's
// constructor creates its store by calling TFastMap::CreateModel directly. A class
// derived from TFastMap that wants another store replaces Model in its own
// constructor (Model = CreateModel();) once its override is reachable.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "classifier/class_records.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_header.h"

namespace qx {

class TClassify;

class TMap {
public:
  TMap() = default;
  virtual ~TMap() = default;
  TMap(const TMap&) = delete;
  TMap& operator=(const TMap&) = delete;

  // Whether DrawMap walks the header's class table run by run (and so honours
  // DrawOnlyClass).
  virtual bool UsesDrawOrder() const { return false; }
  // Drawing slots: no canvas here; the render library overrides them.
  virtual void DrawObject() {}
  virtual int SelectClass() = 0;
  virtual void DrawMap() {}
  virtual void SelectStyle() {}
  virtual std::unique_ptr<TAbstractModel> CreateModel() = 0;
  // Whether the current object may be located / drawn: false for an object that
  // failed its checks in SelectObject.
  virtual bool CanLocate() { return SelectedValid; }
  virtual bool CanDraw() { return SelectedValid; }
  virtual void GetAttributeText(std::vector<std::string>& strings) = 0;
  virtual void ListMapFiles(std::vector<std::string>& strings) = 0;
  // CP1251 text naming the type of the map.
  virtual void GetTypeName(std::string& s) const;
  virtual long GetDataTime() const { return -1; }

  // Makes object index current: ObjInfo from the store, then SelectClass. Answers
  // false (and SelectedValid false) for an index past the object file, a damaged
  // entry or a class index the classifier does not have.
  bool SelectObject(int index);

  double GridToNorth(int y) const { return (y - Info.GridYMin) * NorthScale + Info.NorthMin; }
  double GridToEast(int x) const { return (x - Info.GridXMin) * EastScale + Info.EastMin; }

  double NorthScale = 0;
  double EastScale = 0;
  TModelInfo Info;
  TClassify* Classify = nullptr;  // shared, set by the map-type entry; not owned
  std::int16_t DrawMode = 0;      // 0 normal, 1 class record kept, 2 not drawn, 3 highlight pass
  std::unique_ptr<TAbstractModel> Model;
  TObjectInfo ObjInfo;
  TClassRecord ClassRec{};
  std::int16_t ClassIndex = 0;
  std::int16_t HighlightIndex = -1;
  float ScaleLo = 0;
  float ScaleHi = 0;
  bool SelectedValid = false;  // the current object passed its checks
  // While not negative, a layer that UsesDrawOrder draws the runs of this class only: a
  // view draws the sheets of one area class by class across them.
  int DrawOnlyClass = -1;
};

class TFastMap : public TMap {
public:
  TFastMap();

  // DrawMode 1: returns 0 and keeps the class record. Otherwise copies the record of the
  // current entry's class; -1 (ClassIndex -1, ClassRec cleared) for an index past the classifier.
  int SelectClass() override;
  std::unique_ptr<TAbstractModel> CreateModel() override;
  // The class name, then per attribute a line "<name>:" and a line with its value
  // (CP1251). A value that cannot be decoded ends the listing.
  void GetAttributeText(std::vector<std::string>& strings) override;
  // Map file pairs of the current directory, each as the object file's name with a
  // space in place of the 'A' ("qx. ()").
  void ListMapFiles(std::vector<std::string>& strings) override;
  static void ListMapFilesIn(const std::string& directory, std::vector<std::string>& strings);

  // The store as a TFastModel (nullptr when Model holds another kind).
  TFastModel* FastModel() const;
};

}  // namespace qx
