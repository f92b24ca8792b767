#include "mapdata/load_check.h"

#include <new>

#include "classifier/binary_io.h"
#include "classifier/classifier_files.h"
#include "classifier/classify.h"
#include "mapdata/attr_block.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_header.h"
#include "mapdata/model_buffers.h"

namespace qx {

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

}  // namespace

std::vector<DamageReport> MapLoadReports(TFastModel& model, const TClassify* classify,
                                         const std::string& classifierPath, bool classOrdered) {
  std::vector<DamageReport> out = model.LoadReports();
  if (!classify) return out;
  const int classCount = classify->ClassTableCount();
  const std::size_t classReports = out.size();
  if (classOrdered)
    ValidateClassRuns(model.Header(), classCount, model.ObjectCount(), model.ObjectPath(), &out, true);
  for (DamageReport& r : ReportObjectsWithoutClass(model, classCount)) out.push_back(std::move(r));
  // A class past the table may as well be a table cut short: name the table too.
  for (std::size_t i = classReports; i < out.size(); ++i)
    if (out[i].damage == Damage::NoSuchClass)
      out[i].detail += " (таблица классов " + classifierPath + ".dat)";
  ReportAttributes(model, *classify, classifierPath, out);
  return out;
}

DamageReport OverviewSkipped(const DataError& e) {
  DamageReport r = e.report();
  r.loss = Loss::File;
  r.count = 1;
  r.detail += (r.detail.empty() ? "" : "; ") + std::string("обзорная карта не показана");
  return r;
}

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
  // Without the classifier the class checks of the maps would only repeat its refusal.
  auto mapReports = [&](TFastModel& model, bool classOrdered) {
    out.Skipped.Append(MapLoadReports(model, haveClasses ? &classify : nullptr, classes, classOrdered));
  };
  TFastModel main;
  stage([&] {
    main.NameAttribute = std::uint8_t(haveClasses ? classify.FindAttr("09") : -1);
    OpenMap(main, data, kMainMapCode, fileMode);
    mapReports(main, true);
  });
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
