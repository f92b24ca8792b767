#include "tools/import/name_stage.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <unordered_set>

namespace qx::import {
namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

}  // namespace

void NameStage::LabelAtNode(const Hit* hit, TNamedPiece& piece) const {
  if (!nodes_) return;
  const auto node = nodes_->find(hit);
  if (node == nodes_->end()) return;
  piece.HasLabel = true;
  piece.LabelEast = node->second.x;
  piece.LabelNorth = node->second.y;
}

void NameStage::AddSheet(const std::string& code, const Grid& grid, const BuiltSheet& sheet,
                         const std::vector<int>& finalIndex) {
  const auto start = Clock::now();
  std::vector<TNamedPiece> named;
  const std::size_t n =
      std::min({sheet.objects.size(), sheet.hit.size(), sheet.styleClass.size(), finalIndex.size()});
  for (std::size_t k = 0; k < n; ++k) {
    const Hit* hit = sheet.hit[k];
    const int cls = sheet.styleClass[k];
    if (!hit || hit->name.empty() || finalIndex[k] < 0 || cls < 0 ||
        std::size_t(cls) >= classes_.classes.size())
      continue;
    const MapObject& o = sheet.objects[k];
    if (o.points.empty()) continue;
    int x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    for (const TGridPoint p : o.points)
      x0 = std::min<int>(x0, p.x), y0 = std::min<int>(y0, p.y), x1 = std::max<int>(x1, p.x),
      y1 = std::max<int>(y1, p.y);
    TNamedPiece piece;
    piece.Name = hit->name;
    piece.ClassCode = classes_.classes[std::size_t(cls)].code;
    piece.Source = std::uint64_t(reinterpret_cast<std::uintptr_t>(hit));
    piece.Piece.Sheet[0] = code.size() > 0 ? code[0] : '(';
    piece.Piece.Sheet[1] = code.size() > 1 ? code[1] : ')';
    piece.Piece.Object = std::uint32_t(finalIndex[k]);
    piece.East0 = grid.eastMin + (x0 - grid.xMin) * grid.unit;
    piece.East1 = grid.eastMin + (x1 - grid.xMin) * grid.unit;
    piece.North0 = grid.northMin + (y0 - grid.yMin) * grid.unit;
    piece.North1 = grid.northMin + (y1 - grid.yMin) * grid.unit;
    LabelAtNode(hit, piece);
    named.push_back(std::move(piece));
  }
  std::lock_guard lock(mutex_);
  sheets_[code] = std::move(named);
  seconds_ += Since(start);
}

void NameStage::AddUnmapped(const Style& source, const Prepared& prepared) {
  const auto start = Clock::now();
  std::unordered_set<std::uint64_t> mapped;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [code, pieces] : sheets_)
      for (const TNamedPiece& p : pieces) mapped.insert(p.Source);
  }
  std::vector<TNamedPiece> unmapped;
  for (std::size_t c = 0; c < prepared.byClass.size() && c < source.classes.size(); ++c)
    for (const Item& it : prepared.byClass[c]) {
      if (!it.hit || it.hit->name.empty()) continue;
      const std::uint64_t id = std::uint64_t(reinterpret_cast<std::uintptr_t>(it.hit));
      if (mapped.count(id)) continue;
      Box b;
      for (XY p : it.points) b.Add(p);
      b.Add(BoxOf(it.line));
      if (!it.poly.empty()) b.Add(BoxOf(it.poly[0]));
      if (!b.Valid()) continue;
      TNamedPiece piece;
      piece.Name = it.hit->name;
      piece.ClassCode = source.classes[c].code;
      piece.Source = id;
      piece.OnMap = false;
      piece.East0 = b.x0, piece.North0 = b.y0, piece.East1 = b.x1, piece.North1 = b.y1;
      LabelAtNode(it.hit, piece);
      unmapped.push_back(std::move(piece));
    }
  std::lock_guard lock(mutex_);
  unmapped_ = std::move(unmapped);
  seconds_ += Since(start);
}

void NameStage::RemoveSheet(const std::string& code) {
  std::lock_guard lock(mutex_);
  sheets_.erase(code);
}

std::size_t NameStage::Write(const std::string& base) {
  const auto start = Clock::now();
  TNameIndexBuilder builder;
  {
    std::lock_guard lock(mutex_);
    for (auto& [code, pieces] : sheets_)
      for (TNamedPiece& p : pieces) builder.Add(std::move(p));
    for (TNamedPiece& p : unmapped_) builder.Add(std::move(p));
    sheets_.clear();
    unmapped_.clear();
  }
  const std::vector<TNameRecord> records = builder.Build();
  WriteNameIndex(base + kNameIndexExtension, records);
  seconds_ += Since(start);
  return records.size();
}

}  // namespace qx::import
