/*
 * Inspects the layers of the given sources through GDAL and writes a style for them as JSON. Each
 * layer is first reduced to its name, its fields and the kinds of geometry it holds, and layers
 * without points, lines or areas are dropped. The JSON step then walks the kinds from areas to
 * points and makes a class for each layer holding that kind, up to a limit of 255. A single
 * running number drives the codes, colours and hatches, so the order of sources and layers decides
 * how each class looks.
 */
#include "tools/import/auto_style.h"

#include <gdal_priv.h>
#include <ogrsf_frmts.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cctype>

#include "tools/import/errors.h"
#include "tools/import/input_check.h"
#include "tools/import/source_reader.h"

namespace qx::import {
namespace {

// The cast matters: tolower is undefined for negative values, which a plain char of a UTF-8 name
// can have.
std::string Lower(std::string s) {
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Kinds of geometry a layer holds.
struct LayerKinds {
  std::string name;
  std::vector<std::string> fields;
  // More than one can be set; a mixed layer then yields a class for each kind.
  bool points = false, lines = false, areas = false;
};

// Only ever sets flags, so calls for many features add up in the same k. wkbFlatten removes the Z
// and M variants, and collections are opened recursively, so a collection of a point and a polygon
// sets two flags.
void Classify(const OGRGeometry* g, LayerKinds& k) {
  if (!g || g->IsEmpty()) return;
  switch (wkbFlatten(g->getGeometryType())) {
    case wkbPoint:
    case wkbMultiPoint: k.points = true; break;
    case wkbLineString:
    case wkbMultiLineString:
    case wkbCircularString:
    case wkbCompoundCurve:
    case wkbMultiCurve: k.lines = true; break;
    case wkbPolygon:
    case wkbMultiPolygon:
    case wkbCurvePolygon:
    case wkbMultiSurface: k.areas = true; break;
    case wkbGeometryCollection:
      for (const OGRGeometry* part : *g->toGeometryCollection()) Classify(part, k);
      break;
    default: break;
  }
}

std::vector<LayerKinds> ScanLayers(const std::string& path) {
  CheckSourcePath(path);
  InitGdal();
  GDALDatasetUniquePtr ds(GDALDataset::Open(path.c_str(), GDAL_OF_VECTOR | GDAL_OF_READONLY));
  if (!ds) throw SourceError(path + ": cannot be read as vector data");
  std::vector<LayerKinds> out;
  for (OGRLayer* layer : ds->GetLayers()) {
    LayerKinds k;
    k.name = layer->GetName();
    OGRFeatureDefn* defn = layer->GetLayerDefn();
    for (int i = 0; i < defn->GetFieldCount(); ++i) k.fields.push_back(defn->GetFieldDefn(i)->GetNameRef());
    // The declared type says it for most formats; a GeoJSON or a mixed layer is asked feature by feature.
    LayerKinds declared;
    switch (wkbFlatten(layer->GetGeomType())) {
      case wkbPoint:
      case wkbMultiPoint: declared.points = true; break;
      case wkbLineString:
      case wkbMultiLineString: declared.lines = true; break;
      case wkbPolygon:
      case wkbMultiPolygon: declared.areas = true; break;
      default: break;
    }
    // A declared simple type spares reading the features. Unknown, collection and curve types
    // leave the three flags unset and fall through to the full scan.
    if (declared.points || declared.lines || declared.areas) {
      k.points = declared.points, k.lines = declared.lines, k.areas = declared.areas;
    } else {
      layer->ResetReading();
      for (auto& f : *layer) Classify(f->GetGeometryRef(), k);
      layer->ResetReading();
    }
    // Pure attribute tables and layers with no usable geometry end here.
    if (k.points || k.lines || k.areas) out.push_back(std::move(k));
  }
  return out;
}

// Taken in turn by class number. The 17 colours and 6 hatches share no factor, so a pair of both
// comes back only after 102 classes.
const char* const kColours[] = {"red",          "blue",      "green",     "purple",      "olive",
                                "teal",         "maroon",    "navy",      "fuchsia",     "dark-red",
                                "dark-green",   "dark-blue", "dark-aqua", "dark-yellow", "dark-grey",
                                "dark-fuchsia", "black"};
const char* const kHatches[] = {"fdiagonal", "bdiagonal", "cross", "diagcross", "horizontal", "vertical"};

QJsonArray Rows(std::initializer_list<const char*> rows) {
  QJsonArray a;
  for (const char* r : rows) a.append(QString::fromLatin1(r));
  return a;
}

}  // namespace

// The wanted names form the outer loop, so their order outranks that of the fields: "title" before
// "NAME" still returns "NAME". The result keeps the layer's own spelling, which the style needs to
// refer to the field.
std::string NameLikeField(const std::vector<std::string>& fields) {
  static const char* const kNames[] = {"name", "nom",   "nombre",  "nome",     "naam",  "navn",
                                       "namn", "nazwa", "name_en", "name_int", "label", "title"};
  for (const char* want : kNames)
    for (const std::string& f : fields)
      if (Lower(f) == want) return f;
  // rfind at position 0 is a starts-with test. It catches variants such as "name_ru" once no exact
  // name was found.
  for (const std::string& f : fields)
    if (Lower(f).rfind("name", 0) == 0 || Lower(f).rfind("nom", 0) == 0) return f;
  return {};
}

std::string AutoStyleJson(const std::vector<std::string>& sources) {
  std::vector<LayerKinds> layers;
  for (const std::string& src : sources)
    for (LayerKinds& k : ScanLayers(src)) layers.push_back(std::move(k));
  if (layers.empty())
    throw InputError("the sources hold no layer with points, lines or areas, so there is nothing to map");

  QJsonObject root;
  root["about"] = "Made by qximport from the sources' layers, as no style was given.";
  root["attributes"] = QJsonArray{QJsonObject{{"code", "09"}, {"name", "Название"}, {"type", "T"}}};
  // The disc fills rows and columns 5 to 10, counted from 0, of a 16 by 16 grid. The anchor lies
  // in its middle and has to move with it if the rows are redrawn.
  QJsonObject dot{
      {"name", "dot"},
      {"anchor", QJsonArray{7, 7}},
      {"rows", Rows({"................", "................", "................", "................",
                     "................", "......####......", ".....######.....", ".....######.....",
                     ".....######.....", ".....######.....", "......####......", "................",
                     "................", "................", "................", "................"})}};
  root["symbols"] = QJsonArray{dot};

  // Areas under lines under points; within each, the layers in source order.
  QJsonArray classes;
  int n = 0;
  const bool several = layers.size() > 1;
  for (int kind : {3, 2, 1}) {
    for (const LayerKinds& k : layers) {
      const bool has = kind == 3 ? k.areas : kind == 2 ? k.lines : k.points;
      if (!has) continue;
      // The break leaves only the inner loop, but the count stays at the limit, so later kinds add
      // nothing either. Points come last and are the first to be lost.
      if (classes.size() >= 255) break;
      const int mixed = int(k.points) + int(k.lines) + int(k.areas);
      QJsonObject c;
      char code[16];
      std::snprintf(code, sizeof code, "%08d", 70000000 + (n + 1) * 10 + kind);
      c["code"] = code;
      c["kind"] = kind == 3 ? "area" : kind == 2 ? "line" : "point";
      std::string name = k.name;
      // The kind is added where the layer name alone would repeat between classes, and also when
      // there is just one layer.
      if (mixed > 1 || !several) name += kind == 3 ? " (площади)" : kind == 2 ? " (линии)" : " (точки)";
      // Class names hold 40 characters; the layer's name comes first.
      QString qname = QString::fromStdString(name);
      if (qname.size() > 40) qname = qname.left(40);
      c["name"] = qname;
      const char* colour = kColours[std::size_t(n) % std::size(kColours)];
      c["color"] = colour;
      c["outline"] = colour;
      if (kind == 3) {
        c["pen"] = "solid";
        c["fill"] = kHatches[std::size_t(n) % std::size(kHatches)];
      } else if (kind == 2) {
        c["width"] = 2;
      } else {
        c["symbol"] = "dot";
      }
      const std::string field = NameLikeField(k.fields);
      // An empty array, not a missing key, marks a layer without a name-like field.
      c["name_field"] = field.empty() ? QJsonArray{} : QJsonArray{QString::fromStdString(field)};
      QJsonObject sel{{"layers", QJsonArray{QString::fromStdString(k.name)}}};
      // A layer of one kind is selected whole. A mixed one needs the filter, or each of its
      // classes would pick up the other kinds' features too.
      if (mixed > 1)
        sel["where"] = kind == 3   ? "OGR_GEOMETRY IN ('POLYGON','MULTIPOLYGON')"
                       : kind == 2 ? "OGR_GEOMETRY IN ('LINESTRING','MULTILINESTRING')"
                                   : "OGR_GEOMETRY IN ('POINT','MULTIPOINT')";
      c["select"] = sel;
      c["overview"] = true;
      classes.append(c);
      ++n;
    }
  }
  root["classes"] = classes;
  return QJsonDocument(root).toJson().toStdString();
}

// Goes through the JSON text, so both entry points describe the same classes. Errors from scanning
// pass through to the caller.
Style AutoStyle(const std::vector<std::string>& sources) {
  return ParseStyle(AutoStyleJson(sources), kAutoStyleFile);
}

}  // namespace qx::import
