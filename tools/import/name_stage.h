// The name index stage: every named object of the written sheets, by the name the
// source gave it (UTF-8, before its spelling in the map's code page), with its kind from
// its class, its pieces and bounds, into data/qx.nam. Sheets are handed in as they are
// written, from any thread; the index is written once the main map is.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "mapdata/name_index_builder.h"
#include "tools/import/generalise.h"
#include "tools/import/shape.h"
#include "tools/import/style.h"

namespace qx::import {

class NameStage {
public:
  // classes: the classifier the sheets are drawn with (BuiltSheet::styleClass indexes it);
  // nodes: the settlements' place nodes, their captions' points (none: no label points).
  explicit NameStage(const Style& classes, const std::unordered_map<const Hit*, XY>* nodes = nullptr)
      : classes_(classes), nodes_(nodes) {}

  // The named objects of a written sheet; finalIndex: each built object's index in the
  // file. A sheet handed in again replaces what it gave before.
  void AddSheet(const std::string& code, const Grid& grid, const BuiltSheet& sheet,
                const std::vector<int>& finalIndex);
  // The named items no written sheet kept (too small at every scale the map is drawn
  // at): found by their place. Call after the last AddSheet; items of classes.
  void AddUnmapped(const Style& source, const Prepared& prepared);
  // A sheet taken away again (the layout started over).
  void RemoveSheet(const std::string& code);
  // Writes base + ".nam"; returns the number of entries.
  std::size_t Write(const std::string& base);
  // The time spent in this stage so far, on every thread.
  double Seconds() const { return seconds_; }

private:
  // Gives piece its hit's place node as its label point, where the hit has one.
  void LabelAtNode(const Hit* hit, TNamedPiece& piece) const;

  const Style& classes_;
  const std::unordered_map<const Hit*, XY>* nodes_;
  std::mutex mutex_;
  std::map<std::string, std::vector<TNamedPiece>> sheets_;
  std::vector<TNamedPiece> unmapped_;
  double seconds_ = 0;
};

}  // namespace qx::import
