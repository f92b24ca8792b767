// Small fixtures shared by the map-data tests: a classifier with a few classes and
// one attribute of each type, and raw map files assembled byte by byte.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "classifier/classify_writer.h"
#include "classifier/cp1251.h"
#include "mapdata/map_header.h"

namespace qx::test {

// Attribute indexes of the fixture classifier.
enum : std::uint8_t { kAttrHeight = 0, kAttrName = 1, kAttrKind = 2, kAttrOdd = 3 };
constexpr int kFixtureClassCount = 3;

struct FixtureClassifier {
  ClassifierData data;
  std::uint16_t forestOffset = 0, riverOffset = 0;
};

inline FixtureClassifier MakeClassifierData() {
  FixtureClassifier f;
  auto cls = [](const char* code, std::uint8_t kind) {
    TClassRecord r;
    for (int i = 0; i < 8; ++i) r.ClassCode[std::size_t(i)] = code[i];
    r.Kind = kind;
    r.MaxScale = 65535;
    r.Color = kind;
    return r;
  };
  f.data.classes = {cls("10000000", 1), cls("20000000", 2), cls("30000000", 3)};
  f.data.names = {Utf8ToCp1251("Пункт"), Utf8ToCp1251("Дорога"), Utf8ToCp1251("Лес")};
  auto attr = [](const char* code, const std::string& name, char type) {
    TAttrRecord a;
    a.AttrCode = {code[0], code[1]};
    a.AttrName = name;
    a.AttrType = type;
    return a;
  };
  f.data.attrs = {attr("01", Utf8ToCp1251("Высота"), 'N'), attr("09", Utf8ToCp1251("Название"), 'T'),
                  attr("10", Utf8ToCp1251("Тип"), 'C'), attr("20", "Odd", 'X')};
  f.forestOffset = f.data.AddValueText(Utf8ToCp1251("лиственный"));
  f.riverOffset = f.data.AddValueText(Utf8ToCp1251("река"));
  return f;
}

// Writes the fixture classifier under base and loads it.
inline void LoadFixtureClassifier(const std::string& base, TClassify& classify) {
  WriteClassifier(base, MakeClassifierData().data);
  classify.LoadClassify(base);
}

// One 16-byte object entry exactly as the file holds it.
inline void PutRawEntry(ByteWriter& w, std::uint32_t dataOffset, std::int16_t xMin, std::int16_t yMin,
                        std::int16_t xMax, std::int16_t yMax, std::uint8_t classIndex,
                        std::uint16_t geometrySize, int kind, int attrSize) {
  w.u8(std::uint8_t(dataOffset >> 16));
  w.u16(std::uint16_t(dataOffset & 0xFFFF));
  w.i16(xMin);
  w.i16(yMin);
  w.i16(xMax);
  w.i16(yMax);
  w.u8(classIndex);
  w.u16(geometrySize);
  w.u16(std::uint16_t((kind << 13) | attrSize));
}

// A header written field by field: grid 0..100 x 0..200, world 5000..5400 north, 7000..7100 east.
inline void PutRawHeader(ByteWriter& w, std::uint16_t objectCount,
                         const std::vector<std::array<std::uint16_t, 3>>& runs = {}) {
  w.text("VORN Ltd.", 12);
  w.u16(objectCount);
  w.u16(0);
  w.i16(0);    // GridXMin
  w.i16(0);    // GridYMin
  w.i16(100);  // GridXMax
  w.i16(200);  // GridYMax
  w.text("CLASSIFY", 8);
  const double world[4] = {5000.0, 7000.0, 5400.0, 7100.0};
  w.bytes(world, sizeof world);
  w.text("test", 8);
  w.u16(2001);
  w.u8(2);
  w.u8(3);
  w.zeros(4 + 32);
  for (std::size_t i = 0; i < 256; ++i) {
    std::array<std::uint16_t, 3> r =
        i < runs.size() ? runs[i] : std::array<std::uint16_t, 3>{std::uint16_t(i), 1, 0};
    w.u8(std::uint8_t(r[0]));
    w.u16(r[1]);
    w.u16(r[2]);
  }
}

}  // namespace qx::test
