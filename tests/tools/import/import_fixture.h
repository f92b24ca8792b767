// What the import tests share: places around a point given in metres, a run of the
// importer with the default style, and the written map read back through the
// viewer's own readers.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "classifier/classify.h"
#include "classifier/cp1251.h"
#include "mapdata/attr_block.h"
#include "mapdata/city_index_file.h"
#include "mapdata/fast_model.h"
#include "temp_dir.h"
#include "tools/import/importer.h"
#include "tools/sample/osm_sample.h"
#include "tools/sample/osm_xml_writer.h"

namespace qx::import::test {

// The fixtures are written as OpenStreetMap XML by the sample writer's own writer.
using sample::OsmMember;
using sample::OsmTags;
using sample::OsmXmlWriter;
using sample::WriteSampleRegion;

// Latitude and longitude of a point east and north of 55 N, 37 E, in metres.
struct Geo {
  double lat, lon;
};
inline Geo At(double east, double north) {
  constexpr double kLat = 55.0, kLon = 37.0, kMetresPerDegree = 111320.0;
  return {kLat + north / kMetresPerDegree, kLon + east / (kMetresPerDegree * std::cos(kLat * M_PI / 180))};
}

// Nodes of a path given in metres.
inline std::vector<long long> Nodes(OsmXmlWriter& w, const std::vector<std::pair<double, double>>& pts) {
  std::vector<long long> ids;
  for (auto [e, n] : pts) {
    const Geo g = At(e, n);
    ids.push_back(w.Node(g.lat, g.lon));
  }
  return ids;
}

// A square ring of side 2 * half around (e, n).
inline std::vector<long long> Square(OsmXmlWriter& w, double e, double n, double half) {
  return Nodes(w, {{e - half, n - half}, {e + half, n - half}, {e + half, n + half}, {e - half, n + half}});
}

struct MapItem {
  int index = 0;
  std::string code;  // the class code
  int kind = 0;
  std::string name;      // UTF-8: its own, or for a settlement of the main map the city index's
  bool ownName = false;  // the name is the object's own attribute
  std::vector<TGridPoint> points;
  std::vector<std::pair<std::string, std::string>> attrs;  // attribute code, value (UTF-8)
  std::uint32_t source = 0;                                // the number its pieces share
  std::string Attr(const std::string& code) const {
    for (const auto& [c, v] : attrs)
      if (c == code) return v;
    return {};
  }
};

struct ReadBack {
  TMapHeader header;
  std::vector<MapItem> items;
  std::vector<const MapItem*> Named(const std::string& utf8) const {
    std::vector<const MapItem*> out;
    for (const MapItem& i : items)
      if (i.name == utf8) out.push_back(&i);
    return out;
  }
  std::vector<const MapItem*> OfClass(const std::string& code, int kind) const {
    std::vector<const MapItem*> out;
    for (const MapItem& i : items)
      if (i.code == code && i.kind == kind) out.push_back(&i);
    return out;
  }
  // World coordinates (east, north) of a grid point.
  std::pair<double, double> World(TGridPoint p) const {
    const double ex = (header.EastMax - header.EastMin) / (header.GridXMax - header.GridXMin);
    const double ny = (header.NorthMax - header.NorthMin) / (header.GridYMax - header.GridYMin);
    return {(p.x - header.GridXMin) * ex + header.EastMin, (p.y - header.GridYMin) * ny + header.NorthMin};
  }
};

inline ReadBack ReadMap(const std::string& dir, const std::string& code = "()") {
  TClassify cls;
  cls.LoadClassify(dir + "/class/qx");
  TFastModel m;
  m.SetFileName(dir + "/data/qx", code);
  m.NameAttribute = std::uint8_t(cls.FindAttr("09"));
  m.SetActive(true);
  const CityIndexFile city = code == "()" ? ReadCityIndex(dir + "/data/qx") : CityIndexFile{};
  ReadBack out;
  out.header = m.Header();
  for (int k = 0; k < m.ObjectCount(); ++k) {
    if (!m.ReadEntry(k)) {
      ADD_FAILURE() << "object " << k << " is refused";
      continue;
    }
    MapItem it;
    it.index = k;
    it.source = m.ObjectId(k);
    TClassRecord rec;
    cls.GetClass(m.CurEntry().ClassIndex, rec);
    it.code = rec.Code();
    it.kind = m.CurKind();
    const TGridPoint* pts = nullptr;
    const int n = m.ReadGeometry(pts);
    it.points.assign(pts, pts + n);
    std::string name;
    if (m.GetObjectName(name) == 0) {
      it.name = Cp1251ToUtf8(name);
      it.ownName = true;
    } else if (k >= city.First && k < city.End) {
      const int n = city.Entries[std::size_t(k - city.First)];
      if (n >= 0 && std::size_t(n) < city.Names.size()) it.name = Cp1251ToUtf8(city.Names[std::size_t(n)]);
    }
    const std::uint8_t* attrs = nullptr;
    const int size = m.ReadAttributes(attrs);
    TAttrBlockReader r(std::span<const std::uint8_t>(attrs, std::size_t(size)), cls);
    TAttrValue v;
    while (r.Next(v)) {
      TAttrRecord a;
      cls.GetAttr(v.AttrIndex, a);
      it.attrs.emplace_back(a.Code(), Cp1251ToUtf8(v.ValueText()));
    }
    out.items.push_back(std::move(it));
  }
  return out;
}

inline ImportOptions Options(const std::string& out, std::vector<std::string> sources,
                             const std::string& style = QX_DEFAULT_STYLE) {
  ImportOptions o;
  o.outDir = out;
  o.sources = std::move(sources);
  o.stylePath = style;
  return o;
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The default style with every occurrence of from replaced by to, written to path.
inline std::string DefaultStyleEdited(const std::string& path, const std::string& from,
                                      const std::string& to) {
  std::ifstream in(QX_DEFAULT_STYLE, std::ios::binary);
  std::string s((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  WriteText(path, s);
  return path;
}

}  // namespace qx::import::test
