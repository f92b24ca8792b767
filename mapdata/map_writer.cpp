#include "mapdata/map_writer.h"

#include <algorithm>
#include <array>
#include <stdexcept>

#include "classifier/binary_io.h"

namespace qx {

MapWriter::MapWriter(const TMapHeader& header) : header_(header) {}

void MapWriter::SetWorldBounds(double northMin, double eastMin, double northMax, double eastMax) {
  header_.NorthMin = northMin;
  header_.EastMin = eastMin;
  header_.NorthMax = northMax;
  header_.EastMax = eastMax;
  worldSet_ = true;
}

void MapWriter::SetGridBounds(std::int16_t xMin, std::int16_t yMin, std::int16_t xMax, std::int16_t yMax) {
  header_.GridXMin = xMin;
  header_.GridYMin = yMin;
  header_.GridXMax = xMax;
  header_.GridYMax = yMax;
  gridSet_ = true;
}

void MapWriter::SetClassOrder(std::vector<std::uint8_t> classIndexes) {
  classOrder_ = std::move(classIndexes);
}

int MapWriter::Add(MapObject obj) {
  if (objects_.size() >= std::size_t(kMaxObjects))
    throw std::invalid_argument("a map holds at most 32767 objects");
  if (obj.points.size() * sizeof(TGridPoint) > kMaxGeometryBytes)
    throw std::invalid_argument("an object has at most 8192 points");
  if (obj.attrs.size() > kMaxAttributeBytes)
    throw std::invalid_argument("an attribute block has at most 1024 bytes");
  if (obj.kind < 1 || obj.kind > 4) throw std::invalid_argument("object kind must be 1..4");
  objects_.push_back(std::move(obj));
  return int(objects_.size()) - 1;
}

std::vector<int> MapWriter::Write(const std::string& base, const std::string& code) {
  // Drawing order of the classes: the order asked for, then every other class ascending.
  std::vector<std::uint8_t> order;
  std::array<bool, 256> placed{};
  for (std::uint8_t c : classOrder_)
    if (!placed[c]) placed[c] = true, order.push_back(c);
  for (int c = 0; c < 256; ++c)
    if (!placed[std::size_t(c)]) order.push_back(std::uint8_t(c));

  // Objects grouped by class in that order, each group keeping the order of Add().
  std::array<std::vector<int>, 256> byClass;
  for (std::size_t i = 0; i < objects_.size(); ++i) byClass[objects_[i].classIndex].push_back(int(i));

  TMapHeader h = header_;
  h.ObjectCount = std::uint16_t(objects_.size());
  std::vector<int> finalIndex(objects_.size());
  std::vector<int> sequence;
  sequence.reserve(objects_.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    const auto& group = byClass[order[k]];
    TClassRange& run = h.ClassTable[k];
    run.ClassIndex = order[k];
    if (group.empty()) {
      run.First = 1;  // First > Last: an empty run that names no object
      run.Last = 0;
      continue;
    }
    run.First = std::uint16_t(sequence.size());
    for (int i : group) {
      finalIndex[std::size_t(i)] = int(sequence.size());
      sequence.push_back(i);
    }
    run.Last = std::uint16_t(sequence.size() - 1);
  }

  ByteWriter objectFile, dataFile;
  objectFile.zeros(TMapHeader::kSize);
  std::int16_t gx0 = 32767, gy0 = 32767, gx1 = -32768, gy1 = -32768;
  for (int i : sequence) {
    const MapObject& obj = objects_[std::size_t(i)];
    TObjectEntry e;
    if (dataFile.size() + obj.points.size() * 4 + obj.attrs.size() > kMaxDataFileBytes)
      throw std::length_error("the data file of " + base + " would pass 16 MB");
    e.DataOffset = std::uint32_t(dataFile.size());
    if (!obj.points.empty()) {
      e.XMin = e.YMin = 32767;
      e.XMax = e.YMax = -32768;
    }
    for (const TGridPoint& p : obj.points) {
      e.XMin = std::min(e.XMin, p.x);
      e.YMin = std::min(e.YMin, p.y);
      e.XMax = std::max(e.XMax, p.x);
      e.YMax = std::max(e.YMax, p.y);
      dataFile.i16(p.x);
      dataFile.i16(p.y);
    }
    dataFile.bytes(obj.attrs.data(), obj.attrs.size());
    e.ClassIndex = obj.classIndex;
    e.GeometrySize = std::uint16_t(obj.points.size() * 4);
    e.KindAndAttrSize = std::uint16_t((obj.kind << 13) | obj.attrs.size());
    std::uint8_t raw[TObjectEntry::kSize];
    e.Encode(raw);
    objectFile.bytes(raw, sizeof raw);
    if (!obj.points.empty()) {
      gx0 = std::min(gx0, e.XMin);
      gy0 = std::min(gy0, e.YMin);
      gx1 = std::max(gx1, e.XMax);
      gy1 = std::max(gy1, e.YMax);
    }
  }
  if (!gridSet_ && gx0 <= gx1) {
    h.GridXMin = gx0;
    h.GridYMin = gy0;
    h.GridXMax = gx1;
    h.GridYMax = gy1;
  }
  if (!worldSet_ && h.GridXMin <= h.GridXMax) {
    // Without world bounds the grid is its own world: one unit per grid step.
    h.NorthMin = h.GridYMin;
    h.EastMin = h.GridXMin;
    h.NorthMax = h.GridYMax;
    h.EastMax = h.GridXMax;
  }
  h.Encode(objectFile.data().data());
  WriteWholeFile(ObjectFileName(base, code), objectFile.data());
  WriteWholeFile(DataFileName(base, code), dataFile.data());
  return finalIndex;
}

void AppendAttrNumber(std::vector<std::uint8_t>& block, std::uint8_t attrIndex, std::uint16_t value) {
  block.push_back(attrIndex);
  block.push_back(std::uint8_t(value));
  block.push_back(std::uint8_t(value >> 8));
}

void AppendAttrText(std::vector<std::uint8_t>& block, std::uint8_t attrIndex, std::string_view cp1251Text) {
  if (cp1251Text.size() > 255) throw std::invalid_argument("an attribute text has at most 255 bytes");
  block.push_back(attrIndex);
  block.push_back(std::uint8_t(cp1251Text.size()));
  block.insert(block.end(), cp1251Text.begin(), cp1251Text.end());
}

void AppendAttrCoded(std::vector<std::uint8_t>& block, std::uint8_t attrIndex, std::uint16_t poolOffset) {
  AppendAttrNumber(block, attrIndex, poolOffset);
}

}  // namespace qx
