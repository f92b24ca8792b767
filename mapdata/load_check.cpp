#include "mapdata/load_check.h"

#include <new>

#include "classifier/binary_io.h"
#include "classifier/classify.h"
#include "mapdata/city_index_file.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_header.h"

namespace qx {

void RequireClassTable(const std::string& classifierPath) {
  const std::string dat = classifierPath + ".dat";
  try {
    InputFile probe(dat);
  } catch (const DataError& e) {
    if (e.damage() != Damage::NotFound) throw;
    throw DataError(DamageReport{dat, {}, {}, Damage::NotFound, "без таблицы классов карту не нарисовать", Loss::File, 1});
  }
}

std::vector<DamageReport> MapLoadReports(TFastModel& model, int classCount, bool classOrdered) {
  std::vector<DamageReport> out = model.LoadReports();
  if (classOrdered) ValidateClassRuns(model.Header(), classCount, model.ObjectCount(), model.ObjectPath(), &out, true);
  for (DamageReport& r : ReportObjectsWithoutClass(model, classCount)) out.push_back(std::move(r));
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
  const std::string data = dir + "data/qx", classes = dir + "class/qx";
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
  const int classCount = haveClasses ? classify.ClassTableCount() : -1;
  auto mapReports = [&](TFastModel& model, bool classOrdered) {
    if (classCount >= 0)
      out.Skipped.Append(MapLoadReports(model, classCount, classOrdered));
    else
      out.Skipped.Append(model.LoadReports());
  };
  TFastModel main;
  stage([&] {
    OpenMap(main, data, "()", fileMode);
    mapReports(main, true);
  });
  TFastModel overview;
  try {
    OpenMap(overview, data, "vv", fileMode);
    mapReports(overview, false);
  } catch (const DataError& e) {
    out.Skipped.Add(OverviewSkipped(e));
  }
  return out;
}

}  // namespace qx
