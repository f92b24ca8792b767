#include "mapdata/load_check.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <new>

#include "classifier/binary_io.h"
#include "classifier/classifier_files.h"
#include "classifier/classify.h"
#include "mapdata/attr_block.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/load_check_sheets.h"
#include "mapdata/map_header.h"
#include "mapdata/model_buffers.h"
#include "mapdata/name_index.h"

namespace qx {

std::string FormatReport(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

void RequireClassTable(const std::string& classifierPath) {
  const std::string dat = classifierPath + kClassTableExt;
  std::uint64_t size = 0;
  try {
    size = InputFile(dat).Size();
  } catch (const DataError& e) {
    if (e.damage() != Damage::NotFound) throw;
    throw DataError(DamageReport{
        dat, {}, {}, Damage::NotFound, "без таблицы классов карту не нарисовать", Loss::File, 1});
  }
  if (size < TClassRecord::kSize)
    throw DataError(DamageReport{dat,
                                 {},
                                 {},
                                 Damage::Truncated,
                                 std::to_string(size) + " байт: ни одной записи класса, карту не нарисовать",
                                 Loss::File,
                                 1});
}

namespace {

// Objects whose attribute listing stops early, one report per cause.
void ReportAttributes(TFastModel& model, const TClassify& classify, const std::string& classifierPath,
                      std::vector<DamageReport>& out) {
  using Stop = TAttrBlockReader::Stop;
  struct Tally {
    Stop stop;
    Damage damage;
    int first = -1, value = 0, count = 0;
  } tallies[] = {{Stop::NoSuchAttr, Damage::OutOfRange},
                 {Stop::NoTypeSize, Damage::OutOfRange},
                 {Stop::PoolText, Damage::PastEnd},
                 {Stop::CutOff, Damage::Truncated}};
  std::vector<std::uint8_t> block(kAttributeBufferSize);
  for (int k = 0; k < model.ObjectCount(); ++k) {
    if (!model.ReadEntry(k)) continue;
    const int n = model.ReadAttributesTo(block.data());
    TAttrBlockReader reader(std::span<const std::uint8_t>(block.data(), std::size_t(n)), classify);
    TAttrValue value;
    while (reader.Next(value)) {
    }
    for (Tally& t : tallies)
      if (reader.StoppedAt() == t.stop && t.count++ == 0) {
        t.first = k;
        t.value = reader.StopValue();
      }
  }
  model.ReadEntry(-1);
  const std::string atn = classifierPath + kAttrTableExt, acd = classifierPath + kValueTextsExt;
  for (const Tally& t : tallies) {
    if (!t.count) continue;
    std::string detail;
    switch (t.stop) {
      case Stop::NoSuchAttr:
        detail = "атрибут " + std::to_string(t.value) + " вне таблицы атрибутов " + atn + " (" +
                 std::to_string(classify.AttrTableCount()) + " записей)";
        break;
      case Stop::NoTypeSize:
        detail = "у атрибута " + std::to_string(t.value) + " в " + atn + " неизвестная буква типа";
        break;
      case Stop::PoolText:
        detail = "текст значения со смещением " + std::to_string(t.value) + " вне " + acd + " (" +
                 std::to_string(classify.ValueTexts.size()) + " байт)";
        break;
      default: detail = "значение атрибута обрезано концом блока"; break;
    }
    detail += "; описание объекта неполно";
    if (t.count > 1) detail += "; таких объектов " + std::to_string(t.count);
    out.push_back({model.DataPath(), "объект " + std::to_string(t.first), "атрибуты", t.damage, detail,
                   Loss::Record, t.count});
  }
}

// The entries of a map as the checks walk them: read through the store, or decoded from
// the bytes of its object file when the store reads each entry from disk (a start-up
// check of many sheets would make a read per entry). Entries the store refuses are skipped.
class TEntryWalk {
public:
  TEntryWalk(TFastModel& model, std::span<const std::uint8_t> objectFile) : model_(model), raw_(objectFile) {}
  int Count() const { return model_.ObjectCount(); }
  bool Read(int k, TObjectEntry& e) {
    if (raw_.empty()) {
      if (!model_.ReadEntry(k)) return false;
      e = model_.CurEntry();
      return true;
    }
    const std::size_t at = TMapHeader::kSize + std::size_t(k) * TObjectEntry::kSize;
    if (!model_.EntryValid(k) || at + TObjectEntry::kSize > raw_.size()) return false;
    e = TObjectEntry::Decode(raw_.data() + at);
    return true;
  }

private:
  TFastModel& model_;
  std::span<const std::uint8_t> raw_;
};

// Which checks of the objects run: those of the entries alone, those that read the points
// and attributes too.
enum TObjectChecks { kEntryChecks = 1, kDataChecks = 2, kAllChecks = 3 };

// Objects that are whole and inside their files but cannot be drawn or found as their
// entries say: one report per cause, naming the first object and counting the rest.
// runs: the class runs as drawn (empty when the map is not drawn class by class).
void ReportObjects(TFastModel& model, TEntryWalk walk, const TClassify& classify,
                   const std::vector<TClassRange>& runs, int checks, std::vector<DamageReport>& out) {
  enum Cause {
    NoClass,
    NoKind,
    KindOfOtherClass,
    OtherRun,
    FewPoints,
    OffGrid,
    WrongBounds,
    Unnamed,
    kCauses
  };
  struct Tally {
    const char* field;
    Loss loss;
    bool inDataFile;
    int first = -1, count = 0;
    std::string detail = {};
  } tallies[kCauses] = {{"ClassIndex", Loss::Object, false},    {"KindAndAttrSize", Loss::Object, false},
                        {"KindAndAttrSize", Loss::None, false}, {"ClassIndex", Loss::None, false},
                        {"GeometrySize", Loss::None, false},    {"точки", Loss::None, true},
                        {"XMin..YMax", Loss::None, false},      {"атрибуты", Loss::None, true}};
  auto note = [&](Cause cause, int k, auto&& detail) {
    Tally& t = tallies[cause];
    if (t.count++ == 0) {
      t.first = k;
      t.detail = detail();
    }
  };
  const bool entries = checks & kEntryChecks, data = checks & kDataChecks;
  const int n = walk.Count();
  const int classCount = classify.ClassTableCount();
  std::vector<int> runOf(std::size_t(std::max(n, 0)), -1);
  for (const TClassRange& r : runs)
    for (int k = r.First; k <= r.Last && k < n; ++k)
      if (k >= 0 && runOf[std::size_t(k)] < 0) runOf[std::size_t(k)] = r.ClassIndex;
  const TMapHeader& h = model.Header();
  std::vector<std::uint8_t> points(data ? kGeometryBufferSize : 0);
  std::string name;
  TObjectEntry e;
  for (int k = 0; k < n; ++k) {
    if (!walk.Read(k, e)) continue;
    const int kind = e.Kind();
    if (entries && e.ClassIndex >= classCount)
      note(NoClass, k, [&] {
        return "класс " + std::to_string(e.ClassIndex) + " при " + std::to_string(classCount) + " классах";
      });
    if (kind < 1 || kind > 4) {
      if (entries)
        note(NoKind, k, [&] { return "вид " + std::to_string(kind) + " вне 1..4: объект не рисуется"; });
      continue;
    }
    if (entries) {
      TClassRecord c;
      if (classify.GetClass(e.ClassIndex, c) && c.Kind != kind)
        note(KindOfOtherClass, k, [&] {
          return "вид " + std::to_string(kind) + " не совпадает с видом " + std::to_string(c.Kind) +
                 " класса " + std::to_string(e.ClassIndex) + ": объект рисуется не так, как его класс";
        });
      if (runOf[std::size_t(k)] >= 0 && runOf[std::size_t(k)] != e.ClassIndex)
        note(OtherRun, k, [&] {
          return "класс " + std::to_string(e.ClassIndex) + ", а объект в серии класса " +
                 std::to_string(runOf[std::size_t(k)]) + ": рисуется и описывается как чужой";
        });
      const int count = e.PointCount();
      const int need = kind == 2 ? 2 : kind == 3 ? 3 : 1;
      if (count < need)
        note(FewPoints, k, [&] {
          return "точек " + std::to_string(count) + ", а объекту вида " + std::to_string(kind) + " нужно " +
                 std::to_string(need);
        });
    }
    if (!data) continue;
    // The data walk reads through the store: the entry is its current one.
    const int count = model.ReadGeometryTo(points.data());
    if (count > 0) {
      // The points' box tells both faults: a min/max loop without a branch per point.
      std::int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
      for (std::size_t i = 0; i < std::size_t(count) * 4; i += 4) {
        const std::int16_t x = GetI16(&points[i]), y = GetI16(&points[i + 2]);
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
      if (x0 < h.GridXMin || x1 > h.GridXMax || y0 < h.GridYMin || y1 > h.GridYMax)
        note(OffGrid, k, [] { return std::string("есть точки вне сетки карты"); });
      if (e.XMin != x0 || e.YMin != y0 || e.XMax != x1 || e.YMax != y1)
        note(WrongBounds, k, [&] {
          return "габариты не совпадают с габаритами точек (" + std::to_string(x0) + ", " +
                 std::to_string(y0) + ")..(" + std::to_string(x1) + ", " + std::to_string(y1) +
                 "): объект теряется при рисовании и поиске";
        });
    }
    if (kind == 4 && model.GetObjectName(name) < 0)
      note(Unnamed, k, [] { return std::string("текстовый объект без названия ничего не рисует"); });
  }
  model.ReadEntry(-1);
  for (const Tally& t : tallies) {
    if (!t.count) continue;
    std::string detail = t.detail;
    if (t.count > 1) detail += "; таких объектов " + std::to_string(t.count);
    const Damage damage = &t == &tallies[NoClass] ? Damage::NoSuchClass : Damage::OutOfRange;
    out.push_back({t.inDataFile ? model.DataPath() : model.ObjectPath(), "объект " + std::to_string(t.first),
                   t.field, damage, std::move(detail), t.loss, t.count});
  }
}

// The reports of the checks chosen, after the store's own (with the entry checks).
std::vector<DamageReport> ObjectReports(TFastModel& model, std::span<const std::uint8_t> objectFile,
                                        const TClassify* classify, const std::string& classifierPath,
                                        bool classOrdered, int checks) {
  std::vector<DamageReport> out;
  if (checks & kEntryChecks) out = model.LoadReports();
  if (!classify) return out;
  const std::size_t classReports = out.size();
  // The runs are the entries' business: the header says them.
  std::vector<TClassRange> runs;
  if (classOrdered && (checks & kEntryChecks))
    runs = ValidateClassRuns(model.Header(), classify->ClassTableCount(), model.ObjectCount(),
                             model.ObjectPath(), &out, true);
  if (checks & kDataChecks) ReportAttributes(model, *classify, classifierPath, out);
  ReportObjects(model, TEntryWalk(model, objectFile), *classify, runs, checks, out);
  // A class past the table may as well be a table cut short: name the table too.
  for (std::size_t i = classReports; i < out.size(); ++i)
    if (out[i].damage == Damage::NoSuchClass)
      out[i].detail += " (таблица классов " + classifierPath + ".dat)";
  return out;
}

}  // namespace

std::vector<DamageReport> MapLoadReports(TFastModel& model, const TClassify* classify,
                                         const std::string& classifierPath, bool classOrdered) {
  return ObjectReports(model, {}, classify, classifierPath, classOrdered, kAllChecks);
}

std::vector<DamageReport> SheetEntryReports(TFastModel& model, std::span<const std::uint8_t> objectFile,
                                            const TClassify* classify, const std::string& classifierPath) {
  return ObjectReports(model, objectFile, classify, classifierPath, true, kEntryChecks);
}

std::vector<DamageReport> SheetDataReports(TFastModel& model, const TClassify* classify,
                                           const std::string& classifierPath) {
  return ObjectReports(model, {}, classify, classifierPath, true, kDataChecks);
}

namespace {

// The report of a whole map file the viewer goes on without, saying what is not shown.
DamageReport FileSkipped(const DataError& e, const char* notShown) {
  DamageReport r = e.report();
  r.loss = Loss::File;
  r.count = 1;
  r.detail += (r.detail.empty() ? "" : "; ") + std::string(notShown);
  return r;
}

}  // namespace

DamageReport OverviewSkipped(const DataError& e) { return FileSkipped(e, "обзорная карта не показана"); }

DamageReport DetailSheetSkipped(const DataError& e) { return FileSkipped(e, "лист карты не показан"); }

namespace {

void OpenMap(TFastModel& model, const std::string& base, const std::string& code, bool fileMode) {
  model.SetMode(fileMode ? TFastModel::kFileMode : TFastModel::kMemoryMode);
  model.SetFileName(base, code);
  model.SetActive(true);
  ValidateHeaderBounds(model.Header(), model.ObjectPath());
  // The container keeps the bounds in single precision and refuses a map without extent.
  const TMapHeader& h = model.Header();
  if (float(h.NorthMin) == float(h.NorthMax) || float(h.EastMin) == float(h.EastMax))
    throw DataError(DamageReport{model.ObjectPath(), "заголовок", "NorthMin..EastMax", Damage::EmptyRange,
                                 "границы карты неразличимы в одинарной точности", Loss::File, 1});
}

}  // namespace

void OpenDetailSheet(TFastModel& model, const std::string& base, const std::string& code, bool fileMode) {
  OpenMap(model, base, code, fileMode);
  ValidateSheetScaleRange(model.Header(), model.ObjectPath());
}

TCoordinateSystemLoad LoadCoordinateSystem(const std::string& base) {
  TCoordinateSystemLoad out;
  const std::string path = base + kCrsFileExtension;
  std::optional<TCrsDefinition> crs;
  try {
    crs = ReadCrsFile(path);
  } catch (const DataError& e) {
    out.Damage = e.report();
    out.Damage->loss = Loss::File;
    return out;
  }
  if (!crs || !TGeoCoordinates::Available()) return out;
  std::string why;
  out.Geo = TGeoCoordinates::Make(*crs, why);
  if (!out.Geo) out.Damage = DamageReport{path, {}, {}, Damage::Other, why, Loss::File, 1};
  return out;
}

TDrawRulesLoad LoadDrawRules(const std::string& classifierPath) {
  TDrawRulesLoad out;
  try {
    out.Rules = ReadDrawRulesFile(classifierPath + kDrawRulesExtension);
  } catch (const DataError& e) {
    out.Damage = e.report();
    out.Damage->loss = Loss::File;
  }
  return out;
}

TDataSetCheck CheckDataSetAsViewer(const std::string& dir, bool fileMode) {
  TDataSetCheck out;
  const std::string data = dir + kDataBase, classes = dir + kClassifierBase;
  auto stage = [&](auto&& step) {
    try {
      step();
      return true;
    } catch (const DataError& e) {
      out.Refused.push_back(e.report());
    } catch (const std::bad_alloc&) {
      out.Refused.push_back({dir, {}, {}, Damage::OutOfMemory, {}, Loss::None, 1});
    }
    return false;
  };
  stage([&] { out.Skipped.Append(ReadCityIndex(data).Reports); });
  TClassify classify;
  const bool haveClasses = stage([&] {
    RequireClassTable(classes);
    classify.LoadClassify(classes);
    out.Skipped.Append(classify.LoadReports);
  });
  if (std::optional<DamageReport> rules = LoadDrawRules(classes).Damage) out.Skipped.Add(*rules);
  // Without the classifier the class checks of the maps would only repeat its refusal.
  auto mapReports = [&](TFastModel& model, bool classOrdered) {
    out.Skipped.Append(MapLoadReports(model, haveClasses ? &classify : nullptr, classes, classOrdered));
  };
  TFastModel main;
  const bool haveMain = stage([&] {
    main.NameAttribute = std::uint8_t(haveClasses ? classify.FindAttr("09") : -1);
    OpenMap(main, data, kMainMapCode, fileMode);
    ValidateSheetScaleRange(main.Header(), main.ObjectPath());
    mapReports(main, true);
  });
  // The detail sheets as the start-up takes them, then what a view finds when it first
  // opens each of those it keeps.
  TDetailSheetCheck sheets = CheckDetailSheets(data, haveMain ? &main.Header() : nullptr,
                                               haveClasses ? &classify : nullptr, classes);
  out.Skipped.Append(sheets.Reports);
  for (const TDetailSheet& kept : sheets.Kept) {
    out.Sheets.push_back(kept.code);
    TFastModel sheet;
    sheet.NameAttribute = main.NameAttribute;  // one classifier names the objects of every sheet
    try {
      OpenDetailSheet(sheet, data, kept.code, fileMode);
      out.Skipped.Append(SheetDataReports(sheet, haveClasses ? &classify : nullptr, classes));
    } catch (const DataError& e) {
      out.Skipped.Add(DetailSheetSkipped(e));
    }
  }
  if (haveMain) {
    std::vector<DamageReport> names;
    LoadNameIndex(data, main.Header(), main.ObjectCount(), sheets.Kept, names);
    out.Skipped.Append(names);
  }
  if (std::optional<DamageReport> crs = LoadCoordinateSystem(data).Damage) out.Skipped.Add(*crs);
  TFastModel overview;
  try {
    OpenMap(overview, data, kOverviewMapCode, fileMode);
    mapReports(overview, false);
  } catch (const DataError& e) {
    out.Skipped.Add(OverviewSkipped(e));
  }
  return out;
}

}  // namespace qx
