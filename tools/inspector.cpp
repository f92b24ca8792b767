/*
 * Checks a data set in two ways: by decoding the raw bytes of each file, and by handing the same
 * files to the viewer's own loaders and comparing what they see. Inspector works through the set
 * in a fixed order, since later checks lean on earlier ones: the classifier tables fill ci_, the
 * maps are checked against ci_, and the city index is checked against the settlement objects noted
 * while reading the main map. Findings gather in out_ as summary lines and problems, and a damaged
 * part is normally noted and passed over so that the rest is still checked. PrintInspection turns
 * the result into text, and InspectDataSet turns an exception that escapes the checks into a
 * single problem.
 */
#include "tools/inspector.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdarg>
#include <cstring>
#include <map>
#include <set>

#include "classifier/binary_io.h"
#include "classifier/class_records.h"
#include "classifier/classify.h"
#include "classifier/cp1251.h"
#include "mapdata/city_index_file.h"
#include "mapdata/fast_model.h"
#include "mapdata/map_header.h"
#include "tools/city_names.h"

namespace qx::info {
namespace {

// Compared with >=, so 65535 bytes still pass and 65536 are reported.
constexpr std::size_t kTableLimit = 65536;   // every classifier table stays below 64 KB
constexpr std::size_t kMaxClassName = 40;
constexpr std::size_t kMaxCityName = 30;     // the caption and the search field take 30 characters
constexpr std::size_t kMaxNamedBlock = 255;  // the object name is read into a 255-character text
// Past this count Problem() drops new entries, but the checks themselves run on, so the summary
// and the list of unreadable files stay complete.
constexpr std::size_t kProblemCap = 20000;   // a badly damaged file stops adding problems here

// vsnprintf cuts the text at 511 characters plus the NUL, so a long path or name shortens the
// message instead of overflowing buf. The arguments must match the format exactly, with
// std::string passed as c_str().
std::string Format(const char* fmt, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(buf, sizeof buf, fmt, ap);
  va_end(ap);
  return buf;
}

// Control bytes become '?' so that a damaged name cannot break up the lines of the report. The
// cast matters: where char is signed, Cyrillic bytes from 128 up are negative and would count as
// below 32.
std::string Printable(std::string_view cp1251) {
  std::string s;
  for (char c : cp1251) s += (std::uint8_t(c) < 32) ? '?' : c;
  return Cp1251ToUtf8(s);
}

// The order of the rows in the table below is part of its meaning: Classes() takes the first five
// by position as the settlement classes and looks them up with kind 3. A new row belongs after
// those five.
struct ProductKey {
  const char* code;
  std::uint8_t kind;
  const char* use;
};
// The class keys the viewer resolves at start-up.
const ProductKey kProductKeys[] = {
    {"41000000", 3, "settlement captions"}, {"41100000", 3, "settlement captions"},
    {"41200000", 3, "settlement captions"}, {"42100000", 3, "settlement captions"},
    {"42200000", 3, "settlement captions"}, {"31120000", 3, "self-named captions"},
    {"31131000", 3, "self-named captions"}, {"71111110", 3, "the location filter"},
    {"31432000", 2, "the location filter"}, {"31432000", 3, "the location filter"},
    {"31132000", 3, "the location filter"}, {"71111120", 3, "the location filter"},
    {"71111210", 3, "the location filter"}, {"71113000", 3, "the location filter"},
    {"71123000", 3, "the location filter"}, {"71211200", 3, "the location filter"},
    {"72310000", 3, "the location filter"}};

// What the checks of the maps need to know of the classifier, decoded from raw bytes.
struct ClassInfo {
  // The position in this vector is the class index that the map files store, so a damaged record
  // is still kept in its place.
  std::vector<TClassRecord> classes;
  // Runs parallel to classes but may be shorter when the name file has too few lines, so check its
  // size before indexing.
  std::vector<std::string> names;
  // Attribute blocks refer to these by position. Dropping a damaged record would shift the indices
  // after it, so it keeps its slot and loses only its type.
  std::vector<TAttrRecord> attrs;  // AttrType 0 for a damaged record
  std::vector<std::uint8_t> pool;
  int symbolCount = 0;
  // -1 means that no name attribute was found; it can never equal an index byte read from a block.
  int nameAttr = -1;
  std::array<int, 5> settlementClasses{-1, -1, -1, -1, -1};

  // Takes an index out of range too and then gives just the number, so a message about a bad index
  // can be built without a test at the caller.
  std::string Label(int index) const {
    if (index < 0 || index >= int(classes.size())) return Format("class %d", index);
    return Format("class %d (%s/%d)", index, Printable(classes[std::size_t(index)].Code()).c_str(),
                  classes[std::size_t(index)].Kind);
  }
  // A linear scan on purpose of correctness: it finds a class even when the table is out of order,
  // where a binary search could miss it. With duplicates the first one wins.
  int Find(std::string_view code, std::uint8_t kind) const {
    for (std::size_t i = 0; i < classes.size(); ++i)
      if (classes[i].Code() == code && classes[i].Kind == kind) return int(i);
    return -1;
  }
};

class Inspector {
public:
  explicit Inspector(std::string dir) : dir_(std::move(dir)) {}

  // The order of the calls matters. The maps need the decoded classes and attributes, and the city
  // index needs the object count and settlement objects that the main map leaves behind. The
  // second map is read with main false so that it does not disturb those.
  Inspection Run() {
    Classifier();
    LoadClassifierAsViewer();
    Map("()", true);
    Map("vv", false);
    CityIndex();
    // Moves the result out of the member, which leaves out_ emptied; an Inspector is good for one
    // run.
    return std::move(out_);
  }

private:
  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }

  // Inside this class the name Problem means this method and hides the struct, which is why the
  // record is built from plain braces.
  void Problem(const std::string& file, std::string where, std::string message) {
    if (out_.problems.size() >= kProblemCap) return;
    out_.problems.push_back({file, std::move(where), std::move(message)});
  }
  void Say(std::string line) { out_.summary.push_back(std::move(line)); }

  // Fails in two ways, a plain false or an exception with its own text. Both list the file as
  // unreadable and add a problem, so the caller needs only to skip the checks that depend on the
  // bytes.
  bool Read(const std::string& rel, std::vector<std::uint8_t>& bytes) {
    try {
      if (TryReadWholeFile(Path(rel), bytes)) return true;
    } catch (const std::exception& e) {
      out_.unreadable.push_back(rel);
      Problem(rel, "", e.what());
      return false;
    }
    out_.unreadable.push_back(rel);
    Problem(rel, "", "cannot be opened");
    return false;
  }

  // ------------------------------------------------------------------ classifier
  bool Table(const std::string& ext, std::size_t recordSize, std::vector<std::uint8_t>& bytes) {
    const std::string rel = "class/qx" + ext;
    if (!Read(rel, bytes)) return false;
    // An oversized or ragged table is only reported; the method still returns true, and the whole
    // records in it are decoded and checked.
    if (bytes.size() >= kTableLimit)
      Problem(rel, "", Format("%zu bytes: a classifier table must stay below 64 KB", bytes.size()));
    // A record size of 1 marks a table without records, the text pool. For 25-byte records a file
    // of 52 bytes holds two records, and the message names the 2 bytes left over.
    if (recordSize > 1 && bytes.size() % recordSize)
      Problem(rel, "", Format("%zu bytes are not a whole number of %zu-byte records; the last %zu bytes are ignored",
                              bytes.size(), recordSize, bytes.size() % recordSize));
    return true;
  }

  // Decodes the tables in the order of their dependence: symbols are counted before Classes()
  // compares symbol numbers with that count, and classes are decoded before ClassNames() pairs
  // lines with them.
  void Classifier() {
    std::vector<std::uint8_t> dat, atr, acd, can, ras, atn, txt;
    const bool haveDat = Table(".dat", TClassRecord::kSize, dat);
    Table(".atr", 25, atr);
    const bool havePool = Table(".acd", 1, acd);
    Table(".can", 8, can);
    const bool haveRas = Table(".ras", TSymbolRecord::kSize, ras);
    const bool haveAtn = Table(".atn", TAttrRecord::kSize, atn);
    if (havePool) {
      ci_.pool = acd;
      // Value texts are found by offset and run to their NUL, so an unclosed last text would have
      // no end. An empty pool is accepted.
      if (!acd.empty() && acd.back() != 0) Problem("class/qx.acd", "", "the last value text has no closing NUL");
    }
    if (haveRas) {
      ByteCursor cur(ras, "class/qx.ras");
      // has() ends the loop before a partial record at the end, which Table() has already
      // reported.
      for (int i = 0; cur.has(TSymbolRecord::kSize); ++i) {
        const TSymbolRecord s = TSymbolRecord::Decode(cur.bytes(TSymbolRecord::kSize, "symbol record").data());
        if (s.AnchorX > 15 || s.AnchorY > 15)
          Problem("class/qx.ras", Format("symbol %d", i), Format("anchor (%d, %d) lies outside the 16 x 16 raster", s.AnchorX, s.AnchorY));
        ++ci_.symbolCount;
      }
    }
    if (haveAtn) Attributes(atn);
    // Passing haveRas keeps a missing symbol file from producing a further problem for each point
    // class.
    if (haveDat) Classes(dat, haveRas);
    if (Read("class/qx.txt", txt)) ClassNames(txt);
    int kinds[5] = {};
    // Slot 0 collects kinds outside 1..4, so a damaged Kind such as 200 cannot index past the
    // array. Those classes count in the total but in none of the four printed numbers.
    for (const TClassRecord& c : ci_.classes) kinds[c.Kind <= 4 ? c.Kind : 0]++;
    Say(Format("Classifier class/qx: %zu classes (%d point, %d line, %d area, %d text), %zu attributes, %d symbols, "
               "%zu bytes of value texts",
               ci_.classes.size(), kinds[1], kinds[2], kinds[3], kinds[4], ci_.attrs.size(), ci_.symbolCount, ci_.pool.size()));
  }

  void Attributes(const std::vector<std::uint8_t>& atn) {
    ByteCursor cur(atn, "class/qx.atn");
    for (int i = 0; cur.has(TAttrRecord::kSize); ++i) {
      const std::uint8_t* p = cur.bytes(TAttrRecord::kSize, "attribute record").data();
      TAttrRecord a = TAttrRecord::Decode(p);
      const std::string where = Format("attribute %d (%s)", i, Printable(a.Code()).c_str());
      // The search runs over the raw bytes, from the byte after the two-character code, because
      // only there can a missing terminator be seen for certain.
      if (!std::memchr(p + 2, 0, 31)) Problem("class/qx.atn", where, "the name has no NUL within its 31 bytes");
      if (a.AttrType != 'N' && a.AttrType != 'T' && a.AttrType != 'C') {
        Problem("class/qx.atn", where, Format("type letter 0x%02X is none of 'N', 'T', 'C'", std::uint8_t(a.AttrType)));
        // Type 0 makes AttributeBlock() stop at this attribute: without a known type the length of
        // its value is unknown.
        a.AttrType = 0;
      }
      // The current record is pushed only at the end of the loop, so back() is still its
      // predecessor. Equal codes count as out of order too, which also catches duplicates.
      if (i > 0 && std::memcmp(ci_.attrs.back().AttrCode.data(), a.AttrCode.data(), 2) >= 0)
        Problem("class/qx.atn", where, "out of order: codes must ascend (the lookup is a binary search)");
      if (a.Code() == "09") {
        ci_.nameAttr = i;
        if (a.AttrType != 'T') Problem("class/qx.atn", where, "the name attribute \"09\" must have type 'T'");
      }
      ci_.attrs.push_back(a);
    }
    if (ci_.nameAttr < 0) Problem("class/qx.atn", "", "the name attribute \"09\" is missing");
  }

  void Classes(const std::vector<std::uint8_t>& dat, bool haveSymbols) {
    ByteCursor cur(dat, "class/qx.dat");
    for (int i = 0; cur.has(TClassRecord::kSize); ++i) {
      const std::uint8_t* p = cur.bytes(TClassRecord::kSize, "class record").data();
      const TClassRecord c = TClassRecord::Decode(p);
      // Must come before Label(i), which reads the record back from ci_.classes.
      ci_.classes.push_back(c);
      const std::string where = ci_.Label(i);
      for (char d : c.ClassCode)
        if (d < '0' || d > '9') {
          Problem("class/qx.dat", where, "the class code is not eight decimal digits");
          break;
        }
      if (c.Kind < 1 || c.Kind > 4) Problem("class/qx.dat", where, Format("Kind %d is none of 1..4", c.Kind));
      // Compares nine raw bytes, one more than the eight-digit code, since one code may occur with
      // several kinds, as 31432000 does with 2 and 3. An equal key is reported as well, because
      // the test is >=.
      if (i > 0 && std::memcmp(dat.data() + std::size_t(i - 1) * TClassRecord::kSize, p, 9) >= 0)
        Problem("class/qx.dat", where, "out of order: class keys must ascend (the lookup is a binary search)");
      if (c.Color > 31) Problem("class/qx.dat", where, Format("Color %d is past the 32 palette entries", c.Color));
      if (c.PenStyle > 7) Problem("class/qx.dat", where, Format("PenStyle %d is past the 8 pen styles", c.PenStyle));
      // Fill and OutlineColor are tested for area classes only, and Symbol below for point classes
      // only; in records of other kinds their values are not judged.
      if (c.Kind == 3 && c.Fill > 27) Problem("class/qx.dat", where, Format("Fill %d is past fill 27", c.Fill));
      if (c.Kind == 3 && c.OutlineColor > 31)
        Problem("class/qx.dat", where, Format("OutlineColor %d is past the 32 palette entries", c.OutlineColor));
      // Symbol numbers count from 0, so with 40 symbol records 39 is the last valid one and 40 is
      // reported.
      if (c.Kind == 1 && haveSymbols && c.Symbol >= ci_.symbolCount)
        Problem("class/qx.dat", where, Format("Symbol %d is past the %d symbol records", c.Symbol, ci_.symbolCount));
    }
    for (const ProductKey& k : kProductKeys)
      if (ci_.Find(k.code, k.kind) < 0)
        Problem("class/qx.dat", "", Format("class %s/%d, used for %s, is missing", k.code, k.kind, k.use));
    // A class that is missing leaves -1 here, which MainObject() skips.
    for (int j = 0; j < 5; ++j) ci_.settlementClasses[std::size_t(j)] = ci_.Find(kProductKeys[j].code, 3);
  }

  // Line i names class i, so an empty line is kept as an empty name to hold the pairing. Lines end
  // at LF and a CR before it is dropped.
  void ClassNames(const std::vector<std::uint8_t>& txt) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::uint8_t b : txt) {
      if (b == '\n') {
        if (!cur.empty() && cur.back() == '\r') cur.pop_back();
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += char(b);
      }
    }
    // Takes a last line that has no line end. A file that does end with LF leaves cur empty here
    // and gains no extra line.
    if (!cur.empty()) lines.push_back(cur);
    // Only too few lines are a problem; surplus lines are ignored by the loop below.
    if (lines.size() < ci_.classes.size())
      Problem("class/qx.txt", "", Format("%zu lines for %zu classes: the last classes have no name", lines.size(), ci_.classes.size()));
    for (std::size_t i = 0; i < lines.size() && i < ci_.classes.size(); ++i) {
      if (lines[i].size() > kMaxClassName)
        Problem("class/qx.txt", Format("line %zu", i + 1), Format("the name of %zu bytes is cut to 40", lines[i].size()));
      if (lines[i].empty()) Problem("class/qx.txt", Format("line %zu", i + 1), "the class has no name");
      ci_.names.push_back(lines[i].substr(0, kMaxClassName));
    }
  }

  // Runs the viewer's loader over the same files, so that a difference between its reading and the
  // raw decoding above shows up as a problem.
  void LoadClassifierAsViewer() {
    TClassify c;
    try {
      c.LoadClassify(Path("class/qx"));
    } catch (const std::exception& e) {
      Problem("class/qx", "", std::string("the viewer's loader refuses the classifier: ") + e.what());
      return;
    }
    if (c.ClassTableCount() != int(ci_.classes.size()) || c.AttrTableCount() != int(ci_.attrs.size()))
      Problem("class/qx", "", Format("the viewer's loader sees %d classes and %d attributes, the files hold %zu and %zu",
                                     c.ClassTableCount(), c.AttrTableCount(), ci_.classes.size(), ci_.attrs.size()));
    // A missing name attribute was reported by Attributes(), so a nameAttr of -1 is left out here.
    if (c.FindAttr("09") != ci_.nameAttr && ci_.nameAttr >= 0)
      Problem("class/qx.atn", "", "the viewer's lookup does not find the name attribute \"09\"");
    for (std::size_t i = 0; i < ci_.classes.size(); ++i) {
      const auto key = MakeClassKey(ci_.classes[i].Code(), ci_.classes[i].Kind);
      // With two equal keys a binary search may rightly return either one, so duplicates are
      // excused. Duplicate() scans the whole table, but runs only after a lookup has given another
      // index.
      if (c.FindClass(key.data()) != int(i) && !Duplicate(i)) {
        Problem("class/qx.dat", ci_.Label(int(i)), "the viewer's binary search does not find this class");
        // One misplaced record can hide many classes from the search, so the first miss stands for
        // them all.
        break;
      }
    }
  }
  bool Duplicate(std::size_t i) const {
    for (std::size_t j = 0; j < ci_.classes.size(); ++j)
      if (j != i && ci_.classes[j].Code() == ci_.classes[i].Code() && ci_.classes[j].Kind == ci_.classes[i].Kind) return true;
    return false;
  }

  // ------------------------------------------------------------------ maps
  struct ClassTally {
    int objects = 0;
    long long vertices = 0;
  };

  // Checks one map in four steps: the header, the class runs of its class table, each object with
  // its points and attributes, and finally the viewer's own store. Without the A file there is
  // nothing to check; without the B file the entries are still checked, but not the data they
  // point to.
  void Map(const std::string& code, bool main) {
    const std::string aRel = "data/qx.A" + code, bRel = "data/qx.B" + code;
    std::vector<std::uint8_t> a, b;
    // Both files are read before the test, so that if both are missing both are reported.
    const bool haveA = Read(aRel, a), haveB = Read(bRel, b);
    if (!haveA) return;
    if (a.size() < TMapHeader::kSize)
      Problem(aRel, "header", Format("the file has %zu bytes, shorter than the %zu-byte header", a.size(), TMapHeader::kSize));
    TMapHeader h;
    // Only the bytes that exist are handed over. A file shorter than the header goes on with 0
    // entries, and so with no objects.
    h.DecodeFrom(std::span<const std::uint8_t>(a.data(), std::min(a.size(), TMapHeader::kSize)));
    // The size test guards the subtraction: the sizes are unsigned, and a short file would
    // otherwise wrap to a huge entry count.
    const std::size_t entries = a.size() > TMapHeader::kSize ? (a.size() - TMapHeader::kSize) / TObjectEntry::kSize : 0;
    if (a.size() > TMapHeader::kSize && (a.size() - TMapHeader::kSize) % TObjectEntry::kSize)
      Problem(aRel, "", Format("%zu bytes after the header are not whole 16-byte entries", a.size() - TMapHeader::kSize));
    if (h.ObjectCount > entries)
      Problem(aRel, "header", Format("ObjectCount %u, but the file holds %zu entries", h.ObjectCount, entries));
    if (h.ObjectCount > unsigned(kMaxObjects))
      Problem(aRel, "header", Format("ObjectCount %u is past %d", h.ObjectCount, kMaxObjects));
    if (entries > std::size_t(h.ObjectCount))
      Problem(aRel, "header", Format("the file holds %zu entries but ObjectCount is %u", entries, h.ObjectCount));
    if (haveB && b.size() > kMaxDataFileBytes)
      Problem(bRel, "", Format("%zu bytes: the data file must not pass 16 MB", b.size()));
    if (h.GridXMin >= h.GridXMax || h.GridYMin >= h.GridYMax)
      Problem(aRel, "header", Format("the grid extent x %d..%d, y %d..%d is empty", h.GridXMin, h.GridXMax, h.GridYMin, h.GridYMax));
    // Written as a negated "less than" so that a NaN bound is reported too; NaN >= x would be
    // false and slip through.
    if (!(h.NorthMin < h.NorthMax) || !(h.EastMin < h.EastMax))
      Problem(aRel, "header", "the world bounds are empty (minimum not below maximum)");
    // The smallest of the three limits, so that each k below n has its full entry in the file.
    // With ObjectCount 500 and 480 entries in the file, 480 objects are checked.
    const int n = int(std::min<std::size_t>({entries, h.ObjectCount, std::size_t(kMaxObjects)}));
    const int classCount = int(ci_.classes.size());

    // Class runs: in table order, ascending, each object in exactly one run of its class.
    std::vector<int> runOf(std::size_t(n), -1);
    const int tableLength = std::min(classCount, 256);
    if (classCount > 256) Problem(aRel, "class table", Format("%d classes, but the class table has 256 entries", classCount));
    std::vector<char> seenClass(std::size_t(std::max(classCount, 1)), 0);
    // The object at which the next non-empty run must start. After a run 0..4 it is 5, so a run
    // starting at 6 leaves a gap and one starting at 3 overlaps.
    int expectNext = 0;
    for (int i = 0; i < tableLength; ++i) {
      const TClassRange& r = h.ClassTable[std::size_t(i)];
      const std::string where = Format("class table entry %d", i);
      if (r.ClassIndex >= classCount) {
        Problem(aRel, where, Format("ClassIndex %d is past the %d classes", r.ClassIndex, classCount));
      } else if (seenClass[r.ClassIndex]++) {
        Problem(aRel, where, Format("%s has a second run", ci_.Label(r.ClassIndex).c_str()));
      }
      // First above Last marks an empty run, a class without objects. Its ClassIndex has been
      // checked by now, but it claims nothing and does not move expectNext.
      if (r.First > r.Last) continue;
      // A run past the last object is dropped whole, since marking it would write beyond runOf;
      // expectNext stays where it was.
      if (r.Last >= n) {
        Problem(aRel, where, Format("the run %u..%u passes the %d objects", r.First, r.Last, n));
        continue;
      }
      if (r.First != expectNext)
        Problem(aRel, where, Format("the run starts at object %u; objects must follow the class table without gaps or overlaps (expected %d)",
                                    r.First, expectNext));
      // Where runs overlap, the object stays with the first run that claimed it.
      for (int k = r.First; k <= r.Last; ++k)
        if (runOf[std::size_t(k)] < 0) runOf[std::size_t(k)] = i;
      expectNext = r.Last + 1;
    }

    std::map<int, ClassTally> tally;
    long long vertices = 0;
    int kinds[5] = {};
    for (int k = 0; k < n; ++k) {
      const std::uint8_t* p = a.data() + TMapHeader::kSize + std::size_t(k) * TObjectEntry::kSize;
      const TObjectEntry e = TObjectEntry::Decode(p);
      const std::string where = Format("object %d", k);
      const int kind = e.Kind();
      if (kind >= 1 && kind <= 4) kinds[kind]++;
      else Problem(aRel, where, Format("kind %d is none of 1..4", kind));
      if (e.ClassIndex >= classCount) {
        Problem(aRel, where, Format("ClassIndex %d is past the %d classes", e.ClassIndex, classCount));
      } else {
        // A kind outside 1..4 was reported just above, so it is not reported again as a mismatch.
        if (ci_.classes[e.ClassIndex].Kind != kind && kind >= 1 && kind <= 4)
          Problem(aRel, where, Format("kind %d differs from the kind %d of %s", kind, ci_.classes[e.ClassIndex].Kind,
                                      ci_.Label(e.ClassIndex).c_str()));
        if (runOf[std::size_t(k)] < 0)
          Problem(aRel, where, "lies in no class run of the class table");
        else if (h.ClassTable[std::size_t(runOf[std::size_t(k)])].ClassIndex != e.ClassIndex)
          Problem(aRel, where, Format("%s, but it lies in the run of class table entry %d (%s)", ci_.Label(e.ClassIndex).c_str(),
                                      runOf[std::size_t(k)], ci_.Label(h.ClassTable[std::size_t(runOf[std::size_t(k)])].ClassIndex).c_str()));
      }
      if (e.GeometrySize % 4) Problem(aRel, where, Format("GeometrySize %u is not a whole number of 4-byte points", e.GeometrySize));
      if (e.GeometrySize > kMaxGeometryBytes)
        Problem(aRel, where, Format("GeometrySize %u passes the 32768-byte point buffer", e.GeometrySize));
      if (std::size_t(e.AttrSize()) > kMaxAttributeBytes)
        Problem(aRel, where, Format("attribute block of %d bytes passes the 1024-byte buffer", e.AttrSize()));
      if (!haveB) continue;
      // Summed in 64 bits because an offset near the 32-bit limit would wrap: 4294967292 + 8 must
      // give 4294967300, not 4, which would seem to lie inside the file.
      const std::uint64_t end = std::uint64_t(e.DataOffset) + e.GeometrySize + std::uint64_t(e.AttrSize());
      if (end > b.size()) {
        Problem(aRel, where, Format("DataOffset %u + %u point bytes + %d attribute bytes pass the end of %s (%zu bytes)",
                                    e.DataOffset, e.GeometrySize, e.AttrSize(), bRel.c_str(), b.size()));
        // The points and attributes cannot be read without leaving the buffer, so the checks
        // below, which use plain pointers into b, are skipped for this object.
        continue;
      }
      // Whole points only: a GeometrySize of 10 gives 2 points, and the odd bytes were reported
      // above.
      const int points = e.GeometrySize / 4;
      vertices += points;
      if (e.ClassIndex < classCount) {
        tally[e.ClassIndex].objects++;
        tally[e.ClassIndex].vertices += points;
      }
      // A line needs two points and an area three; the other kinds, damaged ones included, need
      // one.
      const int need = kind == 2 ? 2 : kind == 3 ? 3 : 1;
      if (points < need) Problem(aRel, where, Format("%d points; a kind %d object needs %d", points, kind, need));
      Geometry(aRel, where, h, e, b.data() + e.DataOffset, points);
      AttributeBlock(aRel, where, kind, std::span<const std::uint8_t>(b.data() + e.DataOffset + e.GeometrySize, std::size_t(e.AttrSize())));
      if (main) MainObject(k, e);
    }
    if (main) {
      // Kept for CityIndex(), which measures its object numbers against the same n that was
      // checked here.
      mainObjects_ = n;
      mainHave_ = true;
    }
    // These fixed-width texts may fill their field without a NUL, so strnlen keeps the read within
    // the array.
    auto text = [](const std::array<char, 12>& t) { return Printable(std::string(t.data(), strnlen(t.data(), t.size()))); };
    Say(Format("Map %s / qx.B%s: creator \"%s\", map \"%s\", classifier \"%s\", %04u-%02u-%02u", aRel.c_str(), code.c_str(),
               text(h.Creator).c_str(), Printable(std::string(h.MapName.data(), strnlen(h.MapName.data(), 8))).c_str(),
               Printable(std::string(h.ClassifierName.data(), strnlen(h.ClassifierName.data(), 8))).c_str(), h.Year, h.Month, h.Day));
    Say(Format("  %u objects (%zu entries); grid x %d..%d, y %d..%d; north %.2f..%.2f, east %.2f..%.2f", h.ObjectCount, entries,
               h.GridXMin, h.GridXMax, h.GridYMin, h.GridYMax, h.NorthMin, h.NorthMax, h.EastMin, h.EastMax));
    Say(Format("  %lld vertices, data file %zu bytes; by kind: %d point, %d line, %d area, %d text", vertices, b.size(), kinds[1],
               kinds[2], kinds[3], kinds[4]));
    // The map is ordered by class index, so the lines follow the classifier table, and classes
    // without counted objects do not appear.
    for (const auto& [ci, t] : tally)
      Say(Format("    %6d objects %9lld vertices  %s %s", t.objects, t.vertices, ci_.Label(ci).c_str(),
                 Printable(ci < int(ci_.names.size()) ? ci_.names[std::size_t(ci)] : "").c_str()));
    LoadMapAsViewer(code, aRel, n);
  }

  void Geometry(const std::string& file, const std::string& where, const TMapHeader& h, const TObjectEntry& e, const std::uint8_t* p,
                int points) {
    // Without points the start values below would remain and be reported as a bounds difference.
    if (points == 0) return;
    // Starts with the box inside out, so that the first point sets all four sides. Points (3, 7)
    // and (5, 2) then give (3, 2)..(5, 7), which must equal the stored bounds exactly.
    std::int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    bool outside = false;
    for (int i = 0; i < points; ++i) {
      const std::int16_t x = GetI16(p + 4 * i), y = GetI16(p + 4 * i + 2);
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      if (x < h.GridXMin || x > h.GridXMax || y < h.GridYMin || y > h.GridYMax) outside = true;
    }
    // One problem for the object, however many of its points lie outside; points on the edge of
    // the extent count as inside.
    if (outside) Problem(file, where, "has points outside the map's grid extent");
    if (e.XMin != x0 || e.YMin != y0 || e.XMax != x1 || e.YMax != y1)
      Problem(file, where, Format("bounds (%d, %d)..(%d, %d) differ from its points' (%d, %d)..(%d, %d)", e.XMin, e.YMin, e.XMax, e.YMax,
                                  x0, y0, x1, y1));
  }

  // Walks the block as a chain of one index byte and a value whose length follows from the
  // attribute's type. Nothing else marks where the next attribute starts, so an unknown index, an
  // unusable type or a cut value ends the walk, and the checks after the loop are then skipped.
  void AttributeBlock(const std::string& file, const std::string& where, int kind, std::span<const std::uint8_t> block) {
    ByteCursor cur(block, file);
    bool named = false;
    for (int n = 0; cur.remaining() > 0; ++n) {
      const std::uint8_t index = cur.u8("attribute index");
      if (index >= ci_.attrs.size()) {
        Problem(file, where, Format("attribute %d: index %d is past the %zu attributes", n, index, ci_.attrs.size()));
        return;
      }
      const TAttrRecord& rec = ci_.attrs[index];
      switch (rec.AttrType) {
        case 'N':
          if (!cur.has(2)) return Problem(file, where, Format("attribute %d: the number is cut off by the end of the block", n));
          cur.skip(2, "number");
          break;
        case 'T': {
          if (!cur.has(1)) return Problem(file, where, Format("attribute %d: the text length is cut off", n));
          const std::uint8_t len = cur.u8("text length");
          // A text takes its index byte, a length byte and len bytes: a name of 5 characters fills
          // 7 bytes of the block. has() is asked first so that a cut text becomes a problem of
          // this object.
          if (!cur.has(len)) return Problem(file, where, Format("attribute %d: the text of %d bytes is cut off by the end of the block", n, len));
          cur.skip(len, "text");
          if (int(index) == ci_.nameAttr) {
            // Only a name in first place counts as a name for the two checks after the loop.
            if (n == 0) named = true;
            else Problem(file, where, Format("the name is attribute %d; the viewer reads it only as the first", n));
          }
          break;
        }
        case 'C': {
          if (!cur.has(2)) return Problem(file, where, Format("attribute %d: the text offset is cut off", n));
          const std::uint16_t off = cur.u16("text offset");
          // The offset is tested first, so memchr starts inside the pool and searches only up to
          // its end. The walk goes on after a bad offset, since the value's two bytes are consumed
          // either way.
          if (off >= ci_.pool.size() || !std::memchr(ci_.pool.data() + off, 0, ci_.pool.size() - off))
            Problem(file, where, Format("attribute %d: value text offset %u lies outside the %zu-byte pool or has no NUL", n, off, ci_.pool.size()));
          break;
        }
        default:
          return Problem(file, where, Format("attribute %d: attribute %d has no usable type letter", n, index));
      }
    }
    // The limit is on the whole block, not on the name: a 200-byte name takes 202 bytes, and 60
    // bytes of further attributes bring it to 262, past the 255.
    if (named && block.size() > kMaxNamedBlock)
      Problem(file, where, Format("a named object's attribute block of %zu bytes passes the 255 bytes the name reader takes", block.size()));
    if (kind == 4 && !named) Problem(file, where, "a text object without a name draws nothing");
  }

  void MainObject(int k, const TObjectEntry& e) {
    // Entries of -1 stand for settlement classes missing from the classifier and match no object.
    for (int c : ci_.settlementClasses)
      if (c >= 0 && e.ClassIndex == c) settlementObjects_.insert(k);
  }

  void LoadMapAsViewer(const std::string& code, const std::string& aRel, int n) {
    TFastModel m;
    m.SetMode(TFastModel::kMemoryMode);
    m.SetFileName(Path("data/qx"), code);
    // Set before the store is activated and names are asked for, so that it looks for the name
    // under the index found in this classifier.
    if (ci_.nameAttr >= 0) m.NameAttribute = std::uint8_t(ci_.nameAttr);
    try {
      m.SetActive(true);
    } catch (const std::exception& e) {
      Problem(aRel, "", std::string("the viewer's object store refuses the map: ") + e.what());
      return;
    }
    int refused = 0, named = 0;
    const TGridPoint* pts = nullptr;
    const std::uint8_t* attrs = nullptr;
    std::string name;
    for (int k = 0; k < m.ObjectCount(); ++k) {
      // A refused entry is counted and skipped; geometry, attributes and name are read only after
      // ReadEntry() has accepted the object.
      if (!m.ReadEntry(k)) {
        ++refused;
        continue;
      }
      m.ReadGeometry(pts);
      m.ReadAttributes(attrs);
      if (m.GetObjectName(name) == 0) ++named;
    }
    Say(Format("  the viewer's store: %d objects, %d of them refused, %d named", m.ObjectCount(), refused, named));
    // n is the count left after the limits of the raw check, so a difference means that the store
    // limits a damaged map in another way.
    if (m.ObjectCount() != n)
      Problem(aRel, "", Format("the viewer's store sees %d objects, the checks %d", m.ObjectCount(), n));
  }

  // ------------------------------------------------------------------ city index
  void CityIndex() {
    std::vector<std::uint8_t> idx, txt;
    // Both files are read at once so that each missing one is reported. Names alone are still
    // checked for order and length; the links need the index.
    const bool haveIdx = Read("data/qx.2", idx), haveTxt = Read("data/qx.3", txt);
    std::vector<std::string> names;
    bool lf = false;
    if (haveTxt) {
      std::string cur;
      for (std::size_t i = 0; i < txt.size(); ++i) {
        if (txt[i] == '\n') {
          // The empty test protects back(). A line ending in a bare LF keeps its text and sets the
          // flag, which gives one problem for the file and not one for each line.
          if (cur.empty() || cur.back() != '\r') lf = true;
          else cur.pop_back();
          names.push_back(cur);
          cur.clear();
        } else {
          cur += char(txt[i]);
        }
      }
      if (!cur.empty()) names.push_back(cur);
      if (lf) Problem("data/qx.3", "", "lines must end with CR LF");
      if (names.empty()) Problem("data/qx.3", "", "holds no names");
    }
    // The list shows every line but the last.
    const int shown = std::max(0, int(names.size()) - 1);
    // Compares each name with the one before it, the closing line included. Equal neighbours pass,
    // as only a result above 0 is out of order.
    for (int k = 1; k < int(names.size()); ++k)
      if (gen::CompareCityNames(names[std::size_t(k - 1)], names[std::size_t(k)]) > 0)
        Problem("data/qx.3", Format("line %d", k + 1), "out of order: the city search needs the names ascending (case folded)");
    for (int k = 0; k < shown; ++k)
      if (names[std::size_t(k)].size() > kMaxCityName)
        Problem("data/qx.3", Format("line %d", k + 1), Format("the name of %zu bytes is cut to 30 on the map", names[std::size_t(k)].size()));
    if (!haveIdx) return;
    if (idx.size() < 16) {
      Problem("data/qx.2", "header", Format("%zu bytes, shorter than the 16-byte header", idx.size()));
      return;
    }
    ByteCursor cur(idx, "data/qx.2");
    // The two object numbers fill bytes 12 to 15, so after reading them the cursor stands on the
    // first entry.
    cur.seek(12, "header");
    const std::uint16_t first = cur.u16("first object"), end = cur.u16("end object");
    // The end is exclusive: first 100 and end 130 mean 30 entries, for objects 100 to 129. The
    // subtraction is done in int so that a reversed pair comes out negative and can be reported.
    int count = int(end) - int(first);
    if (count < 0) {
      Problem("data/qx.2", "header", Format("the end object %u lies below the first %u", end, first));
      count = 0;
    }
    if (cur.remaining() / 2 < std::size_t(count)) {
      Problem("data/qx.2", "", Format("holds %zu of the %d entries", cur.remaining() / 2, count));
      // Cuts the count to the entries really present, so that the loop below does not read past
      // the end.
      count = int(cur.remaining() / 2);
    }
    std::vector<int> uses(std::size_t(shown), 0);
    std::set<int> linked;
    int linkedEntries = 0;
    for (int k = 0; k < count; ++k) {
      // Entry k belongs to object first + k and holds the number of its name, counted from 0. A
      // negative value means that the object has no name.
      const std::int16_t v = cur.i16("entry");
      const int object = first + k;
      if (v < 0) continue;
      ++linkedEntries;
      const std::string where = Format("entry of object %d", object);
      // The closing line is not a valid target: with 101 lines in the name file, 0 to 99 may be
      // used. The test also keeps the index into uses in range.
      if (v >= shown) Problem("data/qx.2", where, Format("name %d is past the %d names the list shows", v, shown));
      else uses[std::size_t(v)]++;
      if (mainHave_ && object >= mainObjects_) Problem("data/qx.2", where, Format("the main map has only %d objects", mainObjects_));
      else if (mainHave_ && !settlementObjects_.count(object))
        Problem("data/qx.2", where, "the object is of none of the five settlement classes");
      // Done even when the name number was bad, so that the object is not reported a second time
      // below as having no name.
      linked.insert(object);
    }
    // The reverse check: settlement objects that no entry links, whether they lie outside the
    // index range or have a negative entry.
    for (int object : settlementObjects_)
      if (!linked.count(object)) Problem("data/qx.2", Format("object %d", object), "a settlement object without a name in the index");
    for (int k = 0; k < shown; ++k)
      if (!uses[std::size_t(k)]) Problem("data/qx.3", Format("line %d", k + 1), "a name without objects: choosing it shows nothing");
    int multi = 0;
    // Adds 1 for each name that more than one object uses.
    for (int u : uses) multi += u > 1;
    Say(Format("City index data/qx.2 / qx.3: objects %u..%d, %d entries, %d linked; %d names shown (+1 closing line), %d with several objects",
               first, int(first) + count - 1, count, linkedEntries, shown, multi));
    try {
      const CityIndexFile f = ReadCityIndex(Path("data/qx"));
      // names.size() includes the closing line here, unlike shown, because the whole name lists
      // are compared.
      if (int(f.Entries.size()) != count || f.Names.size() != names.size())
        Problem("data/qx.2", "", Format("the viewer's reader sees %zu entries and %zu names, the checks %d and %zu", f.Entries.size(),
                                        f.Names.size(), count, names.size()));
    } catch (const std::exception& e) {
      Problem("data/qx.2", "", std::string("the viewer's reader refuses the city index: ") + e.what());
    }
  }

  std::string dir_;
  Inspection out_;
  ClassInfo ci_;
  // Filled by the main map only, and ordered, so that problems about it come out by object number.
  std::set<int> settlementObjects_;
  int mainObjects_ = 0;
  // While this is false the object numbers of the city index are not judged, as there is no map to
  // hold them against.
  bool mainHave_ = false;
};

}  // namespace

// Compares the path exactly as the checks wrote it, relative to the data set, and keeps the order
// in which the problems were found.
std::vector<Problem> Inspection::ProblemsOf(const std::string& file) const {
  std::vector<Problem> out;
  for (const Problem& p : problems)
    if (p.file == file) out.push_back(p);
  return out;
}

Inspection InspectDataSet(const std::string& dir) {
  try {
    return Inspector(dir).Run();
  } catch (const std::exception& e) {
    // Every read is checked; this is the last guard against a check that was missed.
    Inspection out;
    // The summary and problems gathered so far are lost with the Inspector, so the report holds
    // only this entry, with no file name.
    out.problems.push_back({"", "", std::string("inspection stopped: ") + e.what()});
    return out;
  }
}

void PrintInspection(const Inspection& r, std::FILE* out, int maxPerFile) {
  for (const std::string& line : r.summary) std::fprintf(out, "%s\n", line.c_str());
  if (r.problems.empty()) {
    std::fprintf(out, "No problems found.\n");
    return;
  }
  std::fprintf(out, "%zu problem(s):\n", r.problems.size());
  std::map<std::string, int> printed;
  for (const Problem& p : r.problems) {
    // Counts problems beyond the limit as well, since the closing lines need the full number: with
    // 250 problems and a limit of 200, the file ends with "... and 50 more".
    if (++printed[p.file] > maxPerFile) continue;
    std::fprintf(out, "  %s: %s%s%s\n", p.file.c_str(), p.where.c_str(), p.where.empty() ? "" : ": ", p.message.c_str());
  }
  // These lines come after all the problems, in order of file name, whereas the problems above
  // keep the order in which they were found.
  for (const auto& [file, n] : printed)
    if (n > maxPerFile) std::fprintf(out, "  %s: ... and %d more\n", file.c_str(), n - maxPerFile);
}

}  // namespace qx::info
