#include "mapdata/fast_model.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "classifier/binary_io.h"
#include "mapdata/model_buffers.h"
#include "mapdata/object_ids.h"

namespace qx {

void TAbstractModel::GetInfo(TModelInfo& info) const { info = TModelInfo{}; }

void TAbstractModel::SetFileName(const std::string& name, const std::string& code) {
  if (name == fileName_ && code == code_) return;
  SetActive(false);
  Unload();
  fileName_ = name;
  code_ = code;
}

void TAbstractModel::GetFileName(std::string& name, std::string& code) const {
  name = fileName_;
  code = code_;
}

TFastModel::~TFastModel() { Close(); }

void TSheetCache::SetBudget(std::size_t bytes) {
  budget_ = bytes;
  Trim();
}

bool TSheetCache::Holds(const std::string& key) const {
  return std::any_of(sheets_.begin(), sheets_.end(), [&](const Entry& e) { return e.key == key; });
}

void TSheetCache::Put(const std::string& key, TLoadedSheet sheet) {
  TLoadedSheet old;
  Take(key, old);
  const std::size_t bytes = sheet.Bytes();
  if (bytes > budget_) return;
  sheets_.push_front(Entry{key, std::move(sheet), bytes});
  bytes_ += bytes;
}

bool TSheetCache::Take(const std::string& key, TLoadedSheet& sheet) {
  for (auto it = sheets_.begin(); it != sheets_.end(); ++it) {
    if (it->key != key) continue;
    sheet = std::move(it->sheet);
    bytes_ -= it->bytes;
    sheets_.erase(it);
    return true;
  }
  return false;
}

void TSheetCache::Clear() {
  sheets_.clear();
  bytes_ = 0;
}

void TSheetCache::Trim() {
  while (bytes_ > budget_ && !sheets_.empty()) {
    bytes_ -= sheets_.back().bytes;
    sheets_.pop_back();
  }
}

void TFastModel::SetMode(int mode) {
  if (mode == mode_ || active_ || (mode != kMemoryMode && mode != kFileMode)) return;
  Close();
  cache_.Clear();
  mode_ = mode;
}

namespace {

int EntriesIn(std::uint64_t objectFileSize) {
  if (objectFileSize <= TMapHeader::kSize) return 0;
  return int((objectFileSize - TMapHeader::kSize) / TObjectEntry::kSize);
}

std::string ObjectName(int index) { return "объект " + std::to_string(index); }

}  // namespace

void TFastModel::Open() {
  Close();
  objectPath_ = ObjectFileName(fileName_, code_);
  dataPath_ = DataFileName(fileName_, code_);
  // The sheet left last was put in before this one could be taken out: only now is it
  // known which of them the budget must give up.
  struct TrimAfter {
    TSheetCache& cache;
    ~TrimAfter() { cache.Trim(); }
  } trimAfter{cache_};
  if (Unpark()) return;
  ++diskReads_;
  std::uint64_t objectSize = 0;
  try {
    auto objectFile = std::make_unique<InputFile>(objectPath_);
    objectFile->CheckLimit(kMaxObjectFileBytes);
    auto dataFile = std::make_unique<InputFile>(dataPath_);
    dataFile->CheckLimit(kMaxDataFileLimit);
    objectSize = objectFile->Size();
    if (objectSize < TMapHeader::kSize)
      throw DataError(DamageReport{objectPath_,
                                   "заголовок",
                                   {},
                                   Damage::Truncated,
                                   std::to_string(objectSize) + " байт, заголовок занимает " +
                                       std::to_string(TMapHeader::kSize) + " байт",
                                   Loss::File,
                                   1});
    std::vector<std::uint8_t> entries;
    if (mode_ == kMemoryMode) {
      sheet_.objectData = objectFile->ReadAll();
      sheet_.dataData = dataFile->ReadAll();
      objectSize = sheet_.objectData.size();
      sheet_.dataSize = sheet_.dataData.size();
      if (objectSize < TMapHeader::kSize)
        throw DataError(objectPath_, Damage::Truncated, "файл укоротился во время чтения");
      loaded_ = true;
      sheet_.header.DecodeFrom(sheet_.objectData);
    } else {
      sheet_.dataSize = dataFile->Size();
      std::uint8_t raw[TMapHeader::kSize];
      if (!objectFile->ReadAt(0, raw, sizeof raw)) throw DataError(objectPath_, Damage::ReadError);
      sheet_.header.DecodeFrom(raw);
      // The entries are read once here to be checked; later reads fetch one at a time.
      entries.resize(std::size_t(objectSize - TMapHeader::kSize));
      if (!objectFile->ReadAt(TMapHeader::kSize, entries.data(), entries.size()))
        throw DataError(objectPath_, Damage::ReadError);
      objectFile_ = std::move(objectFile);
      dataFile_ = std::move(dataFile);
    }
    sheet_.objectSize = objectSize;
    sheet_.entryCount = EntriesIn(objectSize);
    CheckEntries(mode_ == kMemoryMode ? sheet_.objectData.data() + TMapHeader::kSize : entries.data(),
                 sheet_.entryCount);
    // Loaded whole in either mode: four bytes an object.
    sheet_.objectIds = ReadObjectIds(ObjectIdFileName(fileName_, code_), ObjectCount(), sheet_.loadReports);
  } catch (...) {
    Close();
    throw;
  }
}

void TFastModel::CheckEntries(const std::uint8_t* entries, int count) {
  sheet_.entryValid.assign(std::size_t(count), false);
  sheet_.loadReports.clear();
  const int claimed = sheet_.header.ObjectCount;
  if (claimed > count)
    sheet_.loadReports.push_back({objectPath_, "заголовок", "ObjectCount", Damage::Truncated,
                                  "в заголовке " + std::to_string(claimed) + " объектов, в файле " +
                                      std::to_string(count) + " записей",
                                  Loss::Object,
                                  std::min(claimed, kMaxObjects) - std::min(count, kMaxObjects)});
  if (count > claimed)
    sheet_.loadReports.push_back({objectPath_,
                                  ObjectName(claimed),
                                  {},
                                  Damage::OutOfRange,
                                  std::to_string(count - claimed) + " записей после ObjectCount " +
                                      std::to_string(claimed) + " не читаются",
                                  Loss::Record,
                                  count - claimed});
  const int used = ObjectCount();
  if (std::min(claimed, count) > kMaxObjects)
    sheet_.loadReports.push_back({objectPath_, ObjectName(kMaxObjects), "ObjectCount", Damage::OutOfRange,
                                  "объекты после " + std::to_string(kMaxObjects - 1) + " не читаются",
                                  Loss::Object, std::min(claimed, count) - kMaxObjects});

  // One report per kind of damage, naming the first object and counting the rest.
  struct Tally {
    const char* field;
    Damage damage;
    const char* what;
    int first = -1, count = 0;
  } tallies[] = {{"GeometrySize", Damage::OutOfRange, "список точек больше 32768 байт"},
                 {"KindAndAttrSize", Damage::OutOfRange, "блок атрибутов больше 1024 байт"},
                 {"DataOffset", Damage::PastEnd, "данные объекта за концом "},
                 {"DataOffset", Damage::Overlap, "данные объекта заняты другим объектом в "}};
  // The data file is named with its size: the damage may as well be a data file cut short.
  const std::string dataFile = dataPath_ + " (" + std::to_string(sheet_.dataSize) + " байт)";
  auto refuse = [&](Tally& t, int k) {
    if (t.count++ == 0) t.first = k;
  };
  struct Range {
    std::uint32_t start, end;
    int index;
  };
  std::vector<Range> ranges;
  ranges.reserve(std::size_t(used));
  // Entries past the objects of the map are checked alike (a caller may read them),
  // but only the map's objects are reported and share out the data file.
  for (int k = 0; k < count; ++k) {
    const TObjectEntry e = TObjectEntry::Decode(entries + std::size_t(k) * TObjectEntry::kSize);
    const std::uint64_t end = std::uint64_t(e.DataOffset) + e.GeometrySize + std::uint64_t(e.AttrSize());
    Tally* refused = nullptr;
    if (e.GeometrySize > kGeometryBufferSize)
      refused = &tallies[0];
    else if (std::size_t(e.AttrSize()) > kAttributeBufferSize)
      refused = &tallies[1];
    else if (end > sheet_.dataSize)
      refused = &tallies[2];
    if (refused) {
      if (k < used) refuse(*refused, k);
      continue;
    }
    sheet_.entryValid[std::size_t(k)] = true;
    if (k < used && end > e.DataOffset) ranges.push_back({e.DataOffset, std::uint32_t(end), k});
  }
  // No byte of the data file belongs to two objects: that keeps the work of a paint
  // in proportion to the data file, however many entries point at the same points.
  std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) {
    return a.start != b.start ? a.start < b.start : a.index < b.index;
  });
  std::uint32_t reached = 0;
  for (const Range& r : ranges) {
    if (r.start < reached) {
      sheet_.entryValid[std::size_t(r.index)] = false;
      refuse(tallies[3], r.index);
      continue;
    }
    reached = r.end;
  }
  for (const Tally& t : tallies)
    if (t.count)
      sheet_.loadReports.push_back({objectPath_, ObjectName(t.first), t.field, t.damage,
                                    std::string(t.what) + (t.damage == Damage::OutOfRange ? "" : dataFile) +
                                        (t.count > 1 ? "; таких объектов " + std::to_string(t.count) : ""),
                                    Loss::Object, t.count});
}

void TFastModel::Close() {
  sheet_ = {};
  objectFile_.reset();
  dataFile_.reset();
  loaded_ = false;
  curEntry_ = {};
  curValid_ = false;
}

void TFastModel::Unload() {
  Park();
  Close();
}

void TFastModel::Park() {
  if (cache_.Budget() == 0) return;
  if (mode_ == kMemoryMode) {
    if (!loaded_) return;
    cache_.Put(objectPath_, std::exchange(sheet_, {}));
    loaded_ = false;
    return;
  }
  // File mode keeps what opening decided (header, checked entries, class runs): coming
  // back opens the two files again, but neither reads nor checks the entries.
  if (!objectFile_) return;
  cache_.Put(objectPath_, std::exchange(sheet_, {}));
}

bool TFastModel::Unpark() {
  if (mode_ == kMemoryMode) {
    if (!cache_.Take(objectPath_, sheet_)) return false;
    loaded_ = true;
    return true;
  }
  TLoadedSheet kept;
  if (!cache_.Take(objectPath_, kept)) return false;
  // Files changed since they were checked are read and checked again.
  try {
    auto objectFile = std::make_unique<InputFile>(objectPath_);
    auto dataFile = std::make_unique<InputFile>(dataPath_);
    if (objectFile->Size() != kept.objectSize || dataFile->Size() != kept.dataSize) return false;
    objectFile_ = std::move(objectFile);
    dataFile_ = std::move(dataFile);
  } catch (const DataError&) {
    return false;
  }
  sheet_ = std::move(kept);
  return true;
}

void TFastModel::SetActive(bool value) {
  if (value == active_) return;
  if (mode_ == kMemoryMode) {
    // Deactivating keeps the loaded files, so activating again with the same name is free.
    if (value && !loaded_) Open();
    active_ = value;
  } else if (value) {
    Open();
    active_ = true;
  } else {
    Park();
    Close();
    active_ = false;
  }
}

void TFastModel::GetInfo(TModelInfo& info) const {
  info = TModelInfo{};
  if (!active_) return;
  info.NorthMin = sheet_.header.NorthMin;
  info.EastMin = sheet_.header.EastMin;
  info.NorthMax = sheet_.header.NorthMax;
  info.EastMax = sheet_.header.EastMax;
  info.GridXMin = sheet_.header.GridXMin;
  info.GridYMin = sheet_.header.GridYMin;
  info.GridXMax = sheet_.header.GridXMax;
  info.GridYMax = sheet_.header.GridYMax;
  info.ObjectCount = std::uint16_t(ObjectCount());
}

int TFastModel::ObjectCount() const {
  return std::min({int(sheet_.header.ObjectCount), sheet_.entryCount, kMaxObjects});
}

const std::vector<TClassRange>& TFastModel::ClassRuns(int classCount) {
  if (sheet_.classRunsFor != classCount) {
    sheet_.classRuns =
        ValidateClassRuns(sheet_.header, classCount, ObjectCount(), objectPath_, nullptr, false);
    sheet_.classRunsFor = classCount;
  }
  return sheet_.classRuns;
}

bool TFastModel::ReadEntry(int index) {
  curValid_ = false;
  if (index < 0 || index >= sheet_.entryCount) {
    curEntry_ = {};
    return false;
  }
  const std::uint64_t at = TMapHeader::kSize + std::uint64_t(index) * TObjectEntry::kSize;
  if (mode_ == kMemoryMode) {
    curEntry_ = TObjectEntry::Decode(sheet_.objectData.data() + at);
  } else {
    std::uint8_t raw[TObjectEntry::kSize];
    if (!objectFile_ || !objectFile_->ReadAt(at, raw, sizeof raw)) {
      curEntry_ = {};
      return false;
    }
    curEntry_ = TObjectEntry::Decode(raw);
  }
  curValid_ = std::size_t(index) < sheet_.entryValid.size() && sheet_.entryValid[std::size_t(index)];
  return curValid_;
}

bool TFastModel::GetObjectInfo(int index, TObjectInfo& info) {
  bool ok = ReadEntry(index);
  info.Index = std::int16_t(index);
  info.Kind = std::int16_t(curEntry_.Kind());
  info.XMin = curEntry_.XMin;
  info.YMin = curEntry_.YMin;
  info.XMax = curEntry_.XMax;
  info.YMax = curEntry_.YMax;
  return ok;
}

int TFastModel::ReadGeometryTo(std::uint8_t* buffer) {
  if (!curValid_) return 0;
  const std::size_t n = curEntry_.GeometrySize;
  // File mode reads the entry again from a file that may have changed since it was
  // checked: never more than the buffer holds.
  if (n == 0 || n > kGeometryBufferSize) return 0;
  if (mode_ == kMemoryMode) {
    std::memcpy(buffer, sheet_.dataData.data() + curEntry_.DataOffset, n);
  } else if (!dataFile_ || !dataFile_->ReadAt(curEntry_.DataOffset, buffer, n)) {
    return 0;
  }
  return int(n / 4);
}

int TFastModel::ReadAttributesTo(std::uint8_t* buffer) {
  if (!curValid_) return 0;
  const std::size_t n = std::size_t(curEntry_.AttrSize());
  if (n == 0 || n > kAttributeBufferSize) return 0;
  if (mode_ == kMemoryMode) {
    std::memcpy(buffer, sheet_.dataData.data() + curEntry_.AttrOffset(), n);
  } else if (!dataFile_ || !dataFile_->ReadAt(curEntry_.AttrOffset(), buffer, n)) {
    return 0;
  }
  return int(n);
}

int TFastModel::ReadGeometry(const TGridPoint*& points) {
  int n = ReadGeometryTo(GeometryBuffer());
  points = GeometryPoints();
  return n;
}

int TFastModel::ReadAttributes(const std::uint8_t*& attrs) {
  int n = ReadAttributesTo(AttributeBuffer());
  attrs = AttributeBuffer();
  return n;
}

int TFastModel::GetObjectName(std::string& s) {
  // A private block, so that a caller's pointer into the shared attribute buffer survives.
  std::uint8_t block[kAttributeBufferSize];
  const int n = ReadAttributesTo(block);
  if (n < 2 || block[0] != NameAttribute) return -1;
  const int length = block[1];
  if (2 + length > n) return -1;  // the text runs past its block
  s.assign(reinterpret_cast<const char*>(block + 2), std::size_t(length));
  return 0;
}

std::vector<DamageReport> ReportObjectsWithoutClass(TFastModel& model, int classCount) {
  int count = 0, first = -1, firstClass = 0;
  for (int k = 0; k < model.ObjectCount(); ++k) {
    if (!model.ReadEntry(k) || model.CurEntry().ClassIndex < classCount) continue;
    if (count++ == 0) {
      first = k;
      firstClass = model.CurEntry().ClassIndex;
    }
  }
  model.ReadEntry(-1);  // leaves no current object behind
  if (!count) return {};
  return {{model.ObjectPath(), ObjectName(first), "ClassIndex", Damage::NoSuchClass,
           "класс " + std::to_string(firstClass) + " при " + std::to_string(classCount) + " классах" +
               (count > 1 ? "; таких объектов " + std::to_string(count) : ""),
           Loss::Object, count}};
}

}  // namespace qx
