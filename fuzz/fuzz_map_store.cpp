// The map pair (object and data file, taken from a bundle) through the object store in
// memory mode and in file mode. Both modes must refuse alike or agree object by object:
// entry, validity, points, attributes and name; the class table as the drawing walks
// it must visit no object twice.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/fuzz_input.h"
#include "mapdata/fast_model.h"
#include "mapdata/model_buffers.h"

using namespace qx;

namespace {

// One store with its outcome. The model stays alive beside its error, so both modes can be
// compared after both were opened.
struct Opened {
  TFastModel model;
  std::string error;  // the refusal's message, empty when open
};

// The mode is set first, because SetMode ignores a change while the model is active; SetActive is
// the step that loads the files and may throw.
void Open(Opened& o, int mode, const std::string& base) {
  o.model.SetMode(mode);
  o.model.SetFileName(base, kMainMapCode);
  try {
    o.model.SetActive(true);
  } catch (const DataError& e) {
    o.error = e.what();
  }
}

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Bundle bundle = fuzz::ReadBundle(data, size);
  fuzz::Bundle files;
  // Only the main map's two files are passed on. One that the bundle lacks is not written, so both
  // modes meet the same missing file.
  for (const std::string& name :
       {DataSetFileName(DataSetFile::MainObjects), DataSetFileName(DataSetFile::MainData)})
    if (bundle.count(name)) files[name] = std::move(bundle[name]);
  const auto dir = fuzz::FreshFolder("store");
  fuzz::WriteFiles(dir, files);
  const std::string base = (dir / kDataBase).string();

  Opened memory, file;
  Open(memory, TFastModel::kMemoryMode, base);
  Open(file, TFastModel::kFileMode, base);
  // Equal messages cover both outcomes: two empty strings mean both opened, and a refusal has to
  // read the same in both modes.
  Check(memory.error == file.error);
  if (!memory.error.empty()) return 0;
  TFastModel& m = memory.model;
  TFastModel& f = file.model;
  Check(m.ObjectCount() == f.ObjectCount() && m.EntryCount() == f.EntryCount());
  Check(m.LoadReports().size() == f.LoadReports().size());
  for (std::size_t i = 0; i < m.LoadReports().size(); ++i)
    Check(DescribeDamage(m.LoadReports()[i]) == DescribeDamage(f.LoadReports()[i]));

  std::vector<std::uint8_t> points(kGeometryBufferSize), attrs(kAttributeBufferSize);
  for (int k = 0; k < m.EntryCount(); ++k) {
    TObjectInfo a, b;
    // GetObjectInfo also makes k the current object, which the point, attribute and name reads
    // below work on.
    const bool okA = m.GetObjectInfo(k, a), okB = f.GetObjectInfo(k, b);
    Check(okA == okB && std::memcmp(&a, &b, sizeof a) == 0);
    if (!okA) continue;
    const int np = m.ReadGeometryTo(points.data());
    // The count is in points of 4 bytes each, so 10 points are 40 bytes. They are copied because
    // the second model reads into the same buffer.
    const std::vector<std::uint8_t> memPoints(points.begin(), points.begin() + np * 4);
    Check(f.ReadGeometryTo(points.data()) == np);
    Check(std::equal(memPoints.begin(), memPoints.end(), points.begin()));
    // Unlike the points, attributes are counted in bytes.
    const int na = m.ReadAttributesTo(attrs.data());
    const std::vector<std::uint8_t> memAttrs(attrs.begin(), attrs.begin() + na);
    Check(f.ReadAttributesTo(attrs.data()) == na);
    Check(std::equal(memAttrs.begin(), memAttrs.end(), attrs.begin()));
    // GetObjectName wants the block to start with NameAttribute. Taking the block's own first byte
    // gets past that test, so the length check and the copy are exercised.
    m.NameAttribute = f.NameAttribute = memAttrs.empty() ? 0 : memAttrs[0];
    std::string nameA, nameB;
    Check(m.GetObjectName(nameA) == f.GetObjectName(nameB) && nameA == nameB);
  }

  for (int classes : {0, 1, 72, 256}) {
    const auto& runs = m.ClassRuns(classes);
    std::vector<std::uint8_t> seen(std::size_t(m.ObjectCount()), 0);
    for (const TClassRange& r : runs) {
      Check(r.First <= r.Last && r.Last < m.ObjectCount() && r.ClassIndex < classes);
      // The first visit reads 0 and passes; a second visit to the same object reads 1 and traps.
      for (int k = r.First; k <= r.Last; ++k) Check(!seen[std::size_t(k)]++);
    }
    // The reporting paths are run for their own sake: their results are not compared.
    std::vector<DamageReport> reports;
    ValidateClassRuns(m.Header(), classes, m.ObjectCount(), m.ObjectPath(), &reports, true);
    ReportObjectsWithoutClass(m, classes);
  }
  try {
    // A DataError is an accepted answer here; another exception type would escape and end the run.
    ValidateHeaderBounds(m.Header(), m.ObjectPath());
  } catch (const DataError&) {
  }
  return 0;
}
