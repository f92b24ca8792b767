#include "mapdata/fast_model.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "classifier/binary_io.h"
#include "mapdata/model_buffers.h"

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

void TFastModel::SetMode(int mode) {
  if (mode == mode_ || active_ || (mode != kMemoryMode && mode != kFileMode)) return;
  Close();
  mode_ = mode;
}

namespace {

std::FILE* OpenForReading(const std::string& path, std::uint64_t& size) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) throw FileError(path, std::string("cannot open the file: ") + std::strerror(errno));
  long end = -1;
  if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
  if (end < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    std::fclose(f);
    throw FileError(path, "cannot read the file");
  }
  size = std::uint64_t(end);
  return f;
}

int EntriesIn(std::uint64_t objectFileSize) {
  if (objectFileSize <= TMapHeader::kSize) return 0;
  std::uint64_t n = (objectFileSize - TMapHeader::kSize) / TObjectEntry::kSize;
  return int(std::min<std::uint64_t>(n, 1u << 30));
}

}  // namespace

void TFastModel::Open() {
  Close();
  const std::string objectPath = ObjectFileName(fileName_, code_);
  dataPath_ = DataFileName(fileName_, code_);
  std::uint64_t objectSize = 0;
  try {
    if (mode_ == kMemoryMode) {
      objectData_ = ReadWholeFile(objectPath);
      dataData_ = ReadWholeFile(dataPath_);
      objectSize = objectData_.size();
      dataSize_ = dataData_.size();
      loaded_ = true;
      header_.DecodeFrom(objectData_);
    } else {
      objectFile_.reset(OpenForReading(objectPath, objectSize));
      dataFile_.reset(OpenForReading(dataPath_, dataSize_));
      std::uint8_t raw[TMapHeader::kSize];
      std::size_t got = std::fread(raw, 1, sizeof raw, objectFile_.get());
      header_.DecodeFrom(std::span<const std::uint8_t>(raw, got));
    }
  } catch (...) {
    Close();
    throw;
  }
  entryCount_ = EntriesIn(objectSize);
}

void TFastModel::Close() {
  objectData_ = {};
  dataData_ = {};
  objectFile_.reset();
  dataFile_.reset();
  loaded_ = false;
  entryCount_ = 0;
  dataSize_ = 0;
  curEntry_ = {};
  curValid_ = false;
}

void TFastModel::Unload() { Close(); }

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
    Close();
    active_ = false;
  }
}

void TFastModel::GetInfo(TModelInfo& info) const {
  info = TModelInfo{};
  if (!active_) return;
  info.NorthMin = header_.NorthMin;
  info.EastMin = header_.EastMin;
  info.NorthMax = header_.NorthMax;
  info.EastMax = header_.EastMax;
  info.GridXMin = header_.GridXMin;
  info.GridYMin = header_.GridYMin;
  info.GridXMax = header_.GridXMax;
  info.GridYMax = header_.GridYMax;
  info.ObjectCount = std::uint16_t(ObjectCount());
}

int TFastModel::ObjectCount() const {
  return std::min({int(header_.ObjectCount), entryCount_, kMaxObjects});
}

bool TFastModel::ReadBytes(std::FILE* f, std::uint32_t offset, std::uint8_t* out, std::size_t n) const {
  if (!f || std::fseek(f, long(offset), SEEK_SET) != 0) return false;
  return std::fread(out, 1, n, f) == n;
}

bool TFastModel::ReadEntry(int index) {
  curValid_ = false;
  if (index < 0 || index >= entryCount_) {
    curEntry_ = {};
    return false;
  }
  const std::uint32_t at = std::uint32_t(TMapHeader::kSize + std::size_t(index) * TObjectEntry::kSize);
  if (mode_ == kMemoryMode) {
    curEntry_ = TObjectEntry::Decode(objectData_.data() + at);
  } else {
    std::uint8_t raw[TObjectEntry::kSize];
    if (!ReadBytes(objectFile_.get(), at, raw, sizeof raw)) {
      curEntry_ = {};
      return false;
    }
    curEntry_ = TObjectEntry::Decode(raw);
  }
  // An entry whose points or attributes do not fit the shared buffers, or lie past the
  // data file (or past the 16 MB that 24-bit offsets reach), is refused as a whole.
  const std::uint64_t end =
      std::uint64_t(curEntry_.DataOffset) + curEntry_.GeometrySize + std::uint64_t(curEntry_.AttrSize());
  curValid_ = curEntry_.GeometrySize <= kGeometryBufferSize &&
              std::size_t(curEntry_.AttrSize()) <= kAttributeBufferSize &&
              end <= std::min<std::uint64_t>(dataSize_, kMaxDataFileBytes);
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
  if (n == 0) return 0;
  if (mode_ == kMemoryMode) {
    std::memcpy(buffer, dataData_.data() + curEntry_.DataOffset, n);
  } else if (!ReadBytes(dataFile_.get(), curEntry_.DataOffset, buffer, n)) {
    return 0;
  }
  return int(n / 4);
}

int TFastModel::ReadAttributesTo(std::uint8_t* buffer) {
  if (!curValid_) return 0;
  const std::size_t n = std::size_t(curEntry_.AttrSize());
  if (n == 0) return 0;
  if (mode_ == kMemoryMode) {
    std::memcpy(buffer, dataData_.data() + curEntry_.AttrOffset(), n);
  } else if (!ReadBytes(dataFile_.get(), curEntry_.AttrOffset(), buffer, n)) {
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

}  // namespace qx
