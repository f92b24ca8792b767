// The object store: opens a map's object and data files and reads one object at a
// time (entry, points, attributes, name). Both files must be regular files within the
// sizes the format addresses, and the object file must hold the whole header; else
// opening throws DataError. Every entry is checked once at opening against the data
// file: a damaged object (too large for the shared buffers, past the data, or sharing
// its bytes with another object) reads as "no object" (ReadEntry false, no points, no
// attributes) in both modes alike, the rest of the map stays usable, and LoadReports
// says what was left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "classifier/binary_io.h"
#include "mapdata/map_header.h"

namespace qx {

class TAbstractModel {
public:
  TAbstractModel() = default;
  virtual ~TAbstractModel() = default;
  TAbstractModel(const TAbstractModel&) = delete;
  TAbstractModel& operator=(const TAbstractModel&) = delete;

  virtual void SetActive(bool value) = 0;
  virtual int GetModelKind() const = 0;
  virtual void GetModelName(std::string& s) const = 0;
  // All zeros here; an open store fills in its header's bounds and object count.
  virtual void GetInfo(TModelInfo& info) const;
  // A different name or code closes the store and drops what it had loaded.
  virtual void SetFileName(const std::string& name, const std::string& code);
  virtual void GetFileName(std::string& name, std::string& code) const;
  virtual bool ReadEntry(int index) = 0;
  virtual bool GetObjectInfo(int index, TObjectInfo& info) = 0;
  // Points of the current entry in the shared GeometryBuffer; returns the point count.
  virtual int ReadGeometry(const TGridPoint*& points) = 0;
  // Attribute block of the current entry in the shared AttributeBuffer; returns its size.
  virtual int ReadAttributes(const std::uint8_t*& attrs) = 0;
  // Into a caller's buffer of at least kGeometryBufferSize / kAttributeBufferSize bytes.
  virtual int ReadGeometryTo(std::uint8_t* buffer) = 0;
  virtual int ReadAttributesTo(std::uint8_t* buffer) = 0;
  // The current object's name (its first attribute when that is the name attribute):
  // 0 and s set, or -1 when it has none.
  virtual int GetObjectName(std::string& s) = 0;

  bool Active() const { return active_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& Code() const { return code_; }

protected:
  // Called by SetFileName after closing: forget data kept loaded for the old name.
  virtual void Unload() {}

  bool active_ = false;
  std::string fileName_;
  std::string code_;
};

// What a store knows of its open sheet once opened and checked: in memory mode both
// files whole, in either mode the header and what the checks decided. One struct, so
// that a sheet kept aside when the store moves on to another one comes back whole:
// coming back to it costs no reading and no checking.
struct TLoadedSheet {
  std::vector<std::uint8_t> objectData;  // memory mode only
  std::vector<std::uint8_t> dataData;    // memory mode only
  TMapHeader header;
  int entryCount = 0;  // entries the object file really holds
  std::uint64_t objectSize = 0, dataSize = 0;
  std::vector<bool> entryValid;  // per entry present, decided at opening
  std::vector<DamageReport> loadReports;
  std::vector<TClassRange> classRuns;
  int classRunsFor = -1;                 // the class count classRuns was made for
  std::vector<std::uint32_t> objectIds;  // per object (object_ids.h), empty without

  // What the sheet takes in memory: its buffers (the reports' texts are left out, a few
  // short strings at most).
  std::size_t Bytes() const {
    return objectData.capacity() + dataData.capacity() + entryValid.capacity() / 8 +
           loadReports.capacity() * sizeof(DamageReport) + classRuns.capacity() * sizeof(TClassRange) +
           objectIds.capacity() * sizeof(std::uint32_t);
  }
};

// The sheets a store has left, by object file path, the one used last first. Trim
// drops the least recently used ones until at most Budget() bytes are left; a sheet
// larger than the whole budget is not kept at all.
class TSheetCache {
public:
  explicit TSheetCache(std::size_t budget = 0) : budget_(budget) {}

  void SetBudget(std::size_t bytes);
  std::size_t Budget() const { return budget_; }
  std::size_t Bytes() const { return bytes_; }
  int Count() const { return int(sheets_.size()); }
  bool Holds(const std::string& key) const;

  // Puts the sheet in as the one used last, in place of one kept under the same key
  // (Trim is the caller's to call); its Bytes are counted as they are now.
  void Put(const std::string& key, TLoadedSheet sheet);
  // Removes the sheet from the cache and hands it over whole; false, and sheet left as
  // it was, when it is not there.
  bool Take(const std::string& key, TLoadedSheet& sheet);
  void Trim();
  void Clear();

private:
  struct Entry {
    std::string key;
    TLoadedSheet sheet;
    std::size_t bytes = 0;
  };
  std::list<Entry> sheets_;  // most recently used first
  std::size_t budget_ = 0;
  std::size_t bytes_ = 0;
};

class TFastModel final : public TAbstractModel {
public:
  static constexpr int kMemoryMode = 1;  // both files loaded whole (the default)
  static constexpr int kFileMode = 2;    // read on demand, files opened read-only

  TFastModel() = default;
  ~TFastModel() override;

  void SetActive(bool value) override;
  int GetModelKind() const override { return 2; }
  void GetModelName(std::string& s) const override { s = "Fast"; }
  void GetInfo(TModelInfo& info) const override;
  bool ReadEntry(int index) override;
  bool GetObjectInfo(int index, TObjectInfo& info) override;
  int ReadGeometry(const TGridPoint*& points) override;
  int ReadAttributes(const std::uint8_t*& attrs) override;
  int ReadGeometryTo(std::uint8_t* buffer) override;
  int ReadAttributesTo(std::uint8_t* buffer) override;
  int GetObjectName(std::string& s) override;

  // Takes the mode only while the store is closed.
  void SetMode(int mode);
  // How many bytes of sheets left for another may stay loaded besides the open one (0,
  // the default, keeps none; the sheet just left counts until the next opening decides).
  // A view that moves between the sheets of a data set on one store then reads each
  // sheet once while the budget holds them: whole in memory mode, in file mode what
  // opening decided (header, checked entries), the objects still read on demand.
  void SetSheetCacheBudget(std::size_t bytes) { cache_.SetBudget(bytes); }
  const TSheetCache& SheetCache() const { return cache_; }
  // How often the store has read a sheet's files from disk (opening, in either mode).
  int DiskReads() const { return diskReads_; }
  int Mode() const { return mode_; }
  bool Loaded() const { return loaded_; }

  const TMapHeader& Header() const { return sheet_.header; }
  const TObjectEntry& CurEntry() const { return curEntry_; }
  int CurKind() const { return curEntry_.Kind(); }
  // Whether the entry last read passed every check (false also after a failed ReadEntry).
  bool CurEntryValid() const { return curValid_; }
  // Whether opening found entry index readable (false past the entries).
  bool EntryValid(int index) const {
    return index >= 0 && std::size_t(index) < sheet_.entryValid.size() &&
           sheet_.entryValid[std::size_t(index)];
  }

  // Entries the object file really holds (0 while closed); the header's
  // ObjectCount may claim more.
  int EntryCount() const { return sheet_.entryCount; }
  // What opening found damaged and left out: entries refused, counts cut.
  const std::vector<DamageReport>& LoadReports() const { return sheet_.loadReports; }
  // The header's class table as the drawing walks it (ValidateClassRuns), kept until
  // the store is closed or asked for another class count.
  const std::vector<TClassRange>& ClassRuns(int classCount);
  const std::string& ObjectPath() const { return objectPath_; }
  const std::string& DataPath() const { return dataPath_; }
  // ObjectCount of the header cut to the entries present and to the int16 index range.
  int ObjectCount() const;
  std::uint64_t DataSize() const { return sheet_.dataSize; }
  // The number object index shares with the other pieces of its source object in every
  // sheet of the set; 0 when it is an object of its own (or the sheet has no numbers).
  std::uint32_t ObjectId(int index) const {
    return index >= 0 && std::size_t(index) < sheet_.objectIds.size() ? sheet_.objectIds[std::size_t(index)]
                                                                      : 0;
  }

  std::uint8_t NameAttribute = 255;

private:
  void Open();
  void Close();
  void Unload() override;
  // Decides once, at opening, which entries may be read (CheckEntries).
  void CheckEntries(const std::uint8_t* entries, int count);
  // Moves the open sheet into the cache / back out of it.
  void Park();
  bool Unpark();

  int mode_ = kMemoryMode;
  bool loaded_ = false;  // memory mode: sheet_ holds both files
  TObjectEntry curEntry_;
  bool curValid_ = false;

  // The open sheet, moved whole into the cache and back (Park, Unpark).
  TLoadedSheet sheet_;
  // File mode: the two files, open for reading only.
  std::unique_ptr<InputFile> objectFile_;
  std::unique_ptr<InputFile> dataFile_;
  std::string objectPath_;
  std::string dataPath_;

  TSheetCache cache_;
  int diskReads_ = 0;
};

// Objects of the store's map whose own class index lies past the classCount classes
// of the classifier: they cannot be drawn by their class, located or described. One
// report counting them (none when there are none).
std::vector<DamageReport> ReportObjectsWithoutClass(TFastModel& model, int classCount);

}  // namespace qx
