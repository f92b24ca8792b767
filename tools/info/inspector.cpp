/*
 * Examines a map data set without changing it, and gathers a written summary and a list of
 * problems, each tied to a file and a place in it. The viewer's own start-up check runs first and
 * its findings are kept, so that the raw byte checks that follow do not report the same unreadable
 * file twice. The classifier is decoded next, because the map checks look up classes, attributes
 * and value texts in it. The main map in turn leaves the object sets against which the city index
 * is compared. Several steps also load the same files through the viewer's classes and compare the
 * counts.
 */
#include "tools/info/inspector.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstring>
#include <map>
#include <optional>
#include <set>

#include "classifier/binary_io.h"
#include "classifier/class_records.h"
#include "classifier/classifier_files.h"
#include "classifier/classify.h"
#include "classifier/cp1251.h"
#include "classifier/draw_rules.h"
#include "classifier/product_classes.h"
#include "mapdata/city_index_file.h"
#include "mapdata/data_set.h"
#include "mapdata/fast_model.h"
#include "mapdata/load_check.h"
#include "mapdata/map_header.h"

namespace qx::info {
namespace {

// In bytes, which in CP1251 is also characters. A longer name is reported and then stored cut to
// this length.
constexpr std::size_t kMaxClassName = 40;
constexpr std::size_t kMaxCityName = 30;     // the caption and the search field take 30 characters
constexpr std::size_t kMaxNamedBlock = 255;  // the object name is read into a 255-character text
constexpr std::size_t kProblemCap = 20000;   // a badly damaged file stops adding problems here

const std::string& Rel(DataSetFile f) { return DataSetFileName(f); }
// The last part of a relative path, for summaries that name the second file of a pair
// short.
std::string FileName(const std::string& rel) { return rel.substr(rel.rfind('/') + 1); }

// Control bytes become '?' so that a damaged name cannot break a report line. The cast matters
// where char is signed: a Cyrillic byte such as 0xC0 would be negative there and pass for a
// control byte.
std::string Printable(std::string_view cp1251) {
  std::string s;
  for (char c : cp1251) s += (std::uint8_t(c) < 32) ? '?' : c;
  return Cp1251ToUtf8(s);
}

// The product classes the viewer resolves at start-up (settlements, self-named
// classes, classes left out of the object search) are optional: a data set made from
// other GIS data has none of them, and the viewer then does without captions from them.

// What the checks of the maps need to know of the classifier, decoded from raw bytes.
struct ClassInfo {
  // In file order, damaged records included, so that a position here is the class index which the
  // map entries carry.
  std::vector<TClassRecord> classes;
  // By class index, but possibly shorter than classes when the names file has too few lines or was
  // not read; check the size before indexing.
  std::vector<std::string> names;
  std::vector<TAttrRecord> attrs;  // AttrType 0 for a damaged record
  // The raw value texts, each ended by a NUL; an attribute of type 'C' stores a byte offset into
  // them.
  std::vector<std::uint8_t> pool;
  int symbolCount = 0;
  // The index of the attribute with code "09", which holds an object's name; -1 while none is
  // found.
  int nameAttr = -1;
  // Class indexes of the settlement classes; -1 stands for a class this classifier does not have.
  std::array<int, 5> settlementClasses{-1, -1, -1, -1, -1};

  // Accepts any index, as callers pass values taken from damaged files: outside the table, the
  // label is the bare number without code and kind.
  std::string Label(int index) const {
    if (index < 0 || index >= int(classes.size())) return FormatReport("класс %d", index);
    return FormatReport("класс %d (%s/%d)", index, Printable(classes[std::size_t(index)].Code()).c_str(),
                        classes[std::size_t(index)].Kind);
  }
  // A linear search on purpose: it finds a class even when the table is out of order, where a
  // binary search could miss it. The first match wins, and -1 means none.
  int Find(std::string_view code, std::uint8_t kind) const {
    for (std::size_t i = 0; i < classes.size(); ++i)
      if (classes[i].Code() == code && classes[i].Kind == kind) return int(i);
    return -1;
  }
};

// Holds the state of a single inspection. Run moves the result out at its end, so an object serves
// for one run.
class Inspector {
public:
  explicit Inspector(std::string dir) : dir_(std::move(dir)) {}

  // The order of the steps carries data. ViewerCheck fills reported_ and viewerSheets_, Classifier
  // fills ci_ for everything after it, the country map sets the object sets CityIndex needs, and
  // Sheets wants all rows of sheets_ in place.
  Inspection Run() {
    ViewerCheck();
    Classifier();
    LoadClassifierAsViewer();
    DrawRules();
    Map(kMainMapCode, MapRole::Country);
    for (const std::string& code : DetailSheetCodes(Path(kDataBase))) Map(code, MapRole::Detail);
    Map(kOverviewMapCode, MapRole::Overview);
    Sheets();
    CityIndex();
    return std::move(out_);
  }

private:
  // An empty rel gives the folder with a closing slash, which is what ViewerCheck passes on and
  // what Report strips from file names.
  std::string Path(const std::string& rel) const { return dir_ + "/" + rel; }

  // Past the cap problems are dropped without a trace, so a total equal to the cap may stand for
  // more.
  void Problem(const std::string& file, std::string where, std::string message) {
    if (out_.problems.size() >= kProblemCap) return;
    out_.problems.push_back({file, std::move(where), std::move(message)});
  }
  void Say(std::string line) { out_.summary.push_back(std::move(line)); }

  // A damage report of the viewer's own checks, its path made relative to the data set.
  void Report(const DamageReport& r) {
    // The set's folder is cut off so that the name equals the relative names used elsewhere;
    // reported_ and ProblemsOf compare them as plain strings. A path outside the folder stays
    // whole.
    std::string file = r.file;
    const std::string prefix = Path("");
    if (file.rfind(prefix, 0) == 0) file = file.substr(prefix.size());
    // Record and field are joined into one place: both give "record, поле field", a field alone
    // gives "поле field", and neither leaves the place empty.
    std::string where = r.record;
    if (!r.field.empty()) where += (where.empty() ? "поле " : ", поле ") + r.field;
    std::string message = DamagePhrase(r.damage);
    if (!r.detail.empty()) message += (message.empty() ? "" : ": ") + r.detail;
    Problem(file, std::move(where), std::move(message));
  }

  // Reads a file of the set within the limit the viewer applies; what the viewer refuses
  // (a missing file, a folder, a pipe, a file over its limit) is read by nobody.
  bool Read(const std::string& rel, std::vector<std::uint8_t>& bytes, std::uint64_t limit) {
    try {
      bytes = ReadWholeFile(Path(rel), limit);
      return true;
    } catch (const DataError& e) {
      // The file is listed as unreadable each time a read fails, but the reason is reported only
      // when the viewer's check has not already named this file. The callers' vectors start empty
      // and count as having no data.
      out_.unreadable.push_back(rel);
      if (!reported_.count(rel)) Report(e.report());
      return false;
    }
  }

  // The viewer's start-up, checked as the viewer makes it: what would stop it, and
  // everything it would go on without, in its own words.
  void ViewerCheck() {
    const TDataSetCheck check = CheckDataSetAsViewer(Path(""), false);
    // Only the first refusal goes into the summary line, as the reason the viewer would stop; all
    // of them become problems.
    if (!check.Refused.empty()) {
      for (const DamageReport& r : check.Refused) Report(r);
      Say("Программа просмотра не запустится: " + DescribeDamage(check.Refused.front()));
      out_.refused = true;
    }
    // That everything reads is said only when nothing was skipped and nothing refused; a refusal
    // without skipped parts has had its own line above.
    if (!check.Skipped.Empty())
      Say("Программа просмотра: " + check.Skipped.Summary());
    else if (check.Refused.empty())
      Say("Программа просмотра: всё читается");
    for (const DamageReport& r : check.Skipped.Reports) Report(r);
    viewerSheets_.insert(check.Sheets.begin(), check.Sheets.end());
    // Must stay at the end of this step: at this point the list holds nothing but the viewer's
    // findings, so exactly the files it named are marked. Later problems must not silence a read
    // error of their own file.
    for (const auto& p : out_.problems) reported_.insert(p.file);
  }

  // ------------------------------------------------------------------ classifier
  bool Table(const char* ext, std::size_t, std::vector<std::uint8_t>& bytes) {
    return Read(kClassifierBase + std::string(ext), bytes, TClassify::kMaxTableBytes);
  }

  // Decodes the tables from raw bytes into ci_. Each part is checked only when its file was read,
  // so one missing table does not raise a flood of problems about the others.
  void Classifier() {
    std::vector<std::uint8_t> dat, atr, acd, can, ras, atn, txt;
    const bool haveDat = Table(kClassTableExt, TClassRecord::kSize, dat);
    // This table and the one with the kClassCansExt extension are read only to find out whether
    // they can be read; their contents are not examined here.
    Table(kClassAttrsExt, 25, atr);
    const bool havePool = Table(kValueTextsExt, 1, acd);
    Table(kClassCansExt, 8, can);
    const bool haveRas = Table(kSymbolTableExt, TSymbolRecord::kSize, ras);
    const bool haveAtn = Table(kAttrTableExt, TAttrRecord::kSize, atn);
    if (havePool) {
      ci_.pool = acd;
      // Texts are read up to their NUL, so without one at the very end the last text would run
      // past the data. An empty file has no text to end and passes.
      if (!acd.empty() && acd.back() != 0)
        Problem(Rel(DataSetFile::ValueTexts), "", "у последнего текста значения нет завершающего NUL");
    }
    if (haveRas) {
      ByteCursor cur(ras, Rel(DataSetFile::SymbolTable));
      for (int i = 0; cur.has(TSymbolRecord::kSize); ++i) {
        const TSymbolRecord s =
            TSymbolRecord::Decode(cur.bytes(TSymbolRecord::kSize, "symbol record").data());
        // The raster has 16 columns and rows numbered 0..15, so an anchor of 16 is already
        // outside.
        if (s.AnchorX > 15 || s.AnchorY > 15)
          Problem(Rel(DataSetFile::SymbolTable), FormatReport("знак %d", i),
                  FormatReport("точка привязки (%d, %d) вне растра 16 x 16", s.AnchorX, s.AnchorY));
        // A symbol with a bad anchor still counts, as classes refer to symbols by their position
        // in the table.
        ++ci_.symbolCount;
      }
    }
    if (haveAtn) Attributes(atn);
    // Has to follow the symbol loop: the class check compares symbol numbers with the finished
    // symbolCount.
    if (haveDat) Classes(dat, haveRas);
    if (Read(Rel(DataSetFile::ClassNames), txt, TClassify::kMaxNamesFileBytes)) ClassNames(txt);
    int kinds[5] = {};
    // Slot 0 gathers the classes with a kind above 4 or equal to 0. It is not printed, so the four
    // counts may add up to less than the total.
    for (const TClassRecord& c : ci_.classes) kinds[c.Kind <= 4 ? c.Kind : 0]++;
    Say(
        FormatReport("Классификатор %s: классов %zu (точечных %d, линейных %d, площадных %d, текстовых %d), "
                     "атрибутов %zu, "
                     "знаков %d, байт текстов значений %zu",
                     kClassifierBase, ci_.classes.size(), kinds[1], kinds[2], kinds[3], kinds[4],
                     ci_.attrs.size(), ci_.symbolCount, ci_.pool.size()));
  }

  // Fills ci_.attrs with one entry per record, good or damaged, since attribute blocks in the maps
  // name an attribute by its position here.
  void Attributes(const std::vector<std::uint8_t>& atn) {
    ByteCursor cur(atn, Rel(DataSetFile::AttrTable));
    for (int i = 0; cur.has(TAttrRecord::kSize); ++i) {
      const std::uint8_t* p = cur.bytes(TAttrRecord::kSize, "attribute record").data();
      TAttrRecord a = TAttrRecord::Decode(p);
      const std::string where = FormatReport("атрибут %d (%s)", i, Printable(a.Code()).c_str());
      // The name field starts after the two code bytes and is 31 bytes long; a NUL must come
      // within it or the name has no end.
      if (!std::memchr(p + 2, 0, 31))
        Problem(Rel(DataSetFile::AttrTable), where, "в 31 байте названия нет NUL");
      if (a.AttrType != 'N' && a.AttrType != 'T' && a.AttrType != 'C') {
        Problem(Rel(DataSetFile::AttrTable), where,
                FormatReport("буква типа 0x%02X не 'N', не 'T' и не 'C'", std::uint8_t(a.AttrType)));
        // Type 0 marks the record as unusable. AttributeBlock then stops at it, because without a
        // known type the length of the value cannot be told.
        a.AttrType = 0;
      }
      // Compares with the record before, which is in the list because every record is added. The
      // >= also catches a repeated code: "12" after "12" compares as 0 and is reported.
      if (i > 0 && std::memcmp(ci_.attrs.back().AttrCode.data(), a.AttrCode.data(), 2) >= 0)
        Problem(Rel(DataSetFile::AttrTable), where,
                "нарушен порядок: коды должны возрастать (поиск двоичный)");
      if (a.Code() == "09") {
        ci_.nameAttr = i;
        if (a.AttrType != 'T')
          Problem(Rel(DataSetFile::AttrTable), where, "у атрибута названия \"09\" должен быть тип 'T'");
      }
      ci_.attrs.push_back(a);
    }
    if (ci_.nameAttr < 0) Problem(Rel(DataSetFile::AttrTable), "", "нет атрибута названия \"09\"");
  }

  // Checks each class record on its own and against its predecessor. haveSymbols tells an empty
  // symbol table from one that could not be read.
  void Classes(const std::vector<std::uint8_t>& dat, bool haveSymbols) {
    ByteCursor cur(dat, Rel(DataSetFile::ClassTable));
    for (int i = 0; cur.has(TClassRecord::kSize); ++i) {
      const std::uint8_t* p = cur.bytes(TClassRecord::kSize, "class record").data();
      const TClassRecord c = TClassRecord::Decode(p);
      // Added before any check, so that Label can already describe this class and a damaged record
      // still keeps its place in the numbering.
      ci_.classes.push_back(c);
      const std::string where = ci_.Label(i);
      for (char d : c.ClassCode)
        if (d < '0' || d > '9') {
          Problem(Rel(DataSetFile::ClassTable), where, "код класса не из восьми десятичных цифр");
          // One report per class is enough, however many of its characters are not digits.
          break;
        }
      if (c.Kind < 1 || c.Kind > 4)
        Problem(Rel(DataSetFile::ClassTable), where, FormatReport("Kind %d вне 1..4", c.Kind));
      // The first nine bytes of a record form its sort key, compared here as raw bytes with the
      // previous record. Equal keys are reported as well, since the order has to be strict.
      if (i > 0 && std::memcmp(dat.data() + std::size_t(i - 1) * TClassRecord::kSize, p, 9) >= 0)
        Problem(Rel(DataSetFile::ClassTable), where,
                "нарушен порядок: ключи классов должны возрастать (поиск двоичный)");
      if (c.Color > 31)
        Problem(Rel(DataSetFile::ClassTable), where, FormatReport("Color %d за 32 цветами палитры", c.Color));
      if (c.PenStyle > 7)
        Problem(Rel(DataSetFile::ClassTable), where,
                FormatReport("PenStyle %d за 8 стилями пера", c.PenStyle));
      if (c.Kind == 3 && c.Fill > 27)
        Problem(Rel(DataSetFile::ClassTable), where, FormatReport("Fill %d за заливкой 27", c.Fill));
      if (c.Kind == 3 && c.OutlineColor > 31)
        Problem(Rel(DataSetFile::ClassTable), where,
                FormatReport("OutlineColor %d за 32 цветами палитры", c.OutlineColor));
      // Skipped when the symbol table was not read: symbolCount would then be 0 and every point
      // class would be reported. With 5 symbols the valid numbers are 0..4, so 5 is a problem.
      if (c.Kind == 1 && haveSymbols && c.Symbol >= ci_.symbolCount)
        Problem(Rel(DataSetFile::ClassTable), where,
                FormatReport("Symbol %d за %d записями знаков", c.Symbol, ci_.symbolCount));
      // Equal limits are fine: the class then shows at that one scale number.
      if (c.MinScale > c.MaxScale)
        Problem(
            Rel(DataSetFile::ClassTable), where,
            FormatReport(
                "пустой диапазон масштабов: MinScale %u больше MaxScale %u, класс не показывается никогда",
                c.MinScale, c.MaxScale));
    }
    // Done after the loop, as Find searches the finished list. A class that is absent gives -1,
    // which MainObject passes over.
    for (std::size_t j = 0; j < kSettlementClassKeys.size(); ++j)
      ci_.settlementClasses[j] = ci_.Find(kSettlementClassKeys[j].code, kSettlementClassKeys[j].kind);
  }

  // Line i names class i, so the lines are matched by position alone. Lines beyond the last class
  // are ignored.
  void ClassNames(const std::vector<std::uint8_t>& txt) {
    std::vector<std::string> lines;
    std::string cur;
    for (std::uint8_t b : txt) {
      if (b == '\n') {
        // Both CR LF and a bare LF end a line here, unlike in the city names, where a bare LF is
        // reported.
        if (!cur.empty() && cur.back() == '\r') cur.pop_back();
        lines.push_back(cur);
        cur.clear();
      } else {
        cur += char(b);
      }
    }
    // A last line without a line end still counts: "A", LF, "B" gives two names.
    if (!cur.empty()) lines.push_back(cur);
    if (lines.size() < ci_.classes.size() && !reported_.count(Rel(DataSetFile::ClassNames)))
      Problem(Rel(DataSetFile::ClassNames), "",
              FormatReport("%zu строк на %zu классов: у последних классов нет названия", lines.size(),
                           ci_.classes.size()));
    for (std::size_t i = 0; i < lines.size() && i < ci_.classes.size(); ++i) {
      if (lines[i].size() > kMaxClassName)
        Problem(Rel(DataSetFile::ClassNames), FormatReport("строка %zu", i + 1),
                FormatReport("название из %zu байт урезается до 40", lines[i].size()));
      if (lines[i].empty())
        Problem(Rel(DataSetFile::ClassNames), FormatReport("строка %zu", i + 1), "у класса нет названия");
      // An empty name is stored too; leaving it out would shift the names of all later classes by
      // one.
      ci_.names.push_back(lines[i].substr(0, kMaxClassName));
    }
  }

  // Loads the same files through the viewer's TClassify and compares it with what was decoded
  // here. A difference means that the viewer sees another classifier than the one the map checks
  // use.
  void LoadClassifierAsViewer() {
    TClassify c;
    try {
      c.LoadClassify(Path(kClassifierBase));
    } catch (const DataError&) {
      return;  // named by the viewer's check
    }
    if (c.ClassTableCount() != int(ci_.classes.size()) || c.AttrTableCount() != int(ci_.attrs.size()))
      Problem(kClassifierBase, "",
              FormatReport("программа просмотра видит классов %d и атрибутов %d, в файлах %zu и %zu",
                           c.ClassTableCount(), c.AttrTableCount(), ci_.classes.size(), ci_.attrs.size()));
    // Compared only when the raw decoding found the attribute; its absence has been reported
    // there.
    if (c.FindAttr("09") != ci_.nameAttr && ci_.nameAttr >= 0)
      Problem(Rel(DataSetFile::AttrTable), "",
              "поиск программы просмотра не находит атрибут названия \"09\"");
    for (std::size_t i = 0; i < ci_.classes.size(); ++i) {
      const auto key = MakeClassKey(ci_.classes[i].Code(), ci_.classes[i].Kind);
      // Of two classes with the same key a binary search may return either, so a duplicate is no
      // sign of a failed search; the order check in Classes has reported it.
      if (c.FindClass(key.data()) != int(i) && !Duplicate(i)) {
        Problem(Rel(DataSetFile::ClassTable), ci_.Label(int(i)),
                "двоичный поиск программы просмотра не находит этот класс");
        // Stops at the first class not found, since one break in the order can hide many classes
        // from a binary search.
        break;
      }
    }
  }
  // class/qx.drw, when the set has one: read as the viewer reads it, each rule for a
  // class of the classifier.
  void DrawRules() {
    const std::string rel = kClassifierBase + std::string(kDrawRulesExtension);
    std::optional<TDrawRules> rules;
    try {
      rules = ReadDrawRulesFile(Path(rel));
    } catch (const DataError& e) {
      Report(e.report());
      return;
    }
    // No value means that the set has no rules file, which is allowed.
    if (!rules) return;
    // With no classes decoded there is nothing to compare with, and every rule would look like one
    // for an unknown class; the check is skipped then.
    for (const TClassDrawRule& r : rules->Classes)
      if (!ci_.classes.empty() && ci_.Find(r.Code, std::uint8_t(r.Kind)) < 0)
        Problem(rel, "класс " + r.Code,
                FormatReport("правило для класса вида %d, которого нет в классификаторе", r.Kind));
    Say(FormatReport("Правила рисования %s: классов %zu, ореол %d пикс., промежуток %d пикс.", rel.c_str(),
                     rules->Classes.size(), rules->HaloPixels, rules->Gap));
  }

  // Code and kind together make the key: the same code under two kinds is two classes, not a
  // duplicate.
  bool Duplicate(std::size_t i) const {
    for (std::size_t j = 0; j < ci_.classes.size(); ++j)
      if (j != i && ci_.classes[j].Code() == ci_.classes[i].Code() &&
          ci_.classes[j].Kind == ci_.classes[i].Kind)
        return true;
    return false;
  }

  // ------------------------------------------------------------------ maps
  struct ClassTally {
    // Counts only objects whose data lie within the data file, so the tallies may add up to less
    // than the map's object count.
    int objects = 0;
    long long vertices = 0;
  };

  // The main map is the country sheet; detail sheets beside it are drawn class by class
  // like it; the overview is drawn in object order.
  enum class MapRole { Country, Detail, Overview };

  // Checks one object file and its data file from raw bytes, adds their summary, and ends by
  // loading the pair through the viewer's model. For the country map it also leaves behind what
  // CityIndex needs.
  void Map(const std::string& code, MapRole role) {
    const bool main = role == MapRole::Country, ordered = role != MapRole::Overview;
    const std::string aRel = ObjectFileName(kDataBase, code), bRel = DataFileName(kDataBase, code);
    std::vector<std::uint8_t> a, b;
    // Both files are read before either result is looked at, so a missing data file is noted even
    // when the object file is missing too. Without the data file the entries are still checked,
    // but not their geometry and attributes.
    const bool haveA = Read(aRel, a, kMaxObjectFileBytes), haveB = Read(bRel, b, kMaxDataFileLimit);
    if (!haveA) return;
    // What the viewer refuses or cuts (a short header, counts past the entries, bounds it
    // cannot show, class runs that overlap or pass the objects) its own check has named;
    // the checks below look further, at what the viewer takes as it stands.
    TMapHeader h;
    // A file shorter than a header hands over just the bytes it has, so decoding does not read
    // past the end of the vector.
    h.DecodeFrom(std::span<const std::uint8_t>(a.data(), std::min(a.size(), TMapHeader::kSize)));
    const std::size_t entries =
        a.size() > TMapHeader::kSize ? (a.size() - TMapHeader::kSize) / TObjectEntry::kSize : 0;
    // Bytes that do not fill an entry are reported and left out: 40 bytes after the header make 2
    // entries of 16 and leave 8 over.
    if (a.size() > TMapHeader::kSize && (a.size() - TMapHeader::kSize) % TObjectEntry::kSize)
      Problem(aRel, "",
              FormatReport("%zu байт после заголовка не составляют целых 16-байтных записей",
                           a.size() - TMapHeader::kSize));
    // The smallest of what the file holds, what the header claims and what the viewer accepts.
    // This keeps every entry read below inside the file, even when the header claims more.
    const int n = int(std::min<std::size_t>({entries, h.ObjectCount, std::size_t(kMaxObjects)}));
    const int classCount = int(ci_.classes.size());

    // Class runs: each class in one run, each object in the run of its class.
    std::vector<int> runOf(std::size_t(n), -1);
    const int tableLength = std::min(classCount, 256);
    if (classCount > 256)
      Problem(aRel, "таблица классов", FormatReport("классов %d, а в таблице классов 256 серий", classCount));
    std::vector<char> seenClass(std::size_t(std::max(classCount, 1)), 0);
    for (int i = 0; i < tableLength; ++i) {
      const TClassRange& r = h.ClassTable[std::size_t(i)];
      // Such a run names no class of the classifier, so it claims no objects, and they are not
      // compared with it below.
      if (r.ClassIndex >= classCount) continue;
      // The old value is tested while the count goes up, so the first run of a class passes and
      // each further one is reported, even an empty one. The overview is exempt, as it is not
      // drawn class by class.
      if (ordered && seenClass[r.ClassIndex]++)
        Problem(aRel, FormatReport("серия %d таблицы классов", i),
                FormatReport("вторая серия класса: %s", ci_.Label(r.ClassIndex).c_str()));
      // First above Last marks an empty run.
      if (r.First > r.Last) continue;
      // The run is cut at the last object that exists, and where runs overlap the earlier one
      // keeps the object.
      for (int k = r.First; k <= std::min<int>(r.Last, n - 1); ++k)
        if (runOf[std::size_t(k)] < 0) runOf[std::size_t(k)] = i;
    }

    std::map<int, ClassTally> tally;
    long long vertices = 0;
    int kinds[5] = {};
    for (int k = 0; k < n; ++k) {
      const std::uint8_t* p = a.data() + TMapHeader::kSize + std::size_t(k) * TObjectEntry::kSize;
      const TObjectEntry e = TObjectEntry::Decode(p);
      const std::string where = FormatReport("объект %d", k);
      const int kind = e.Kind();
      if (kind >= 1 && kind <= 4)
        kinds[kind]++;
      else
        Problem(aRel, where, FormatReport("вид %d вне 1..4", kind));
      // An index past the classifier has no class to compare with, so both comparisons are skipped
      // for it.
      if (e.ClassIndex < classCount) {
        if (ci_.classes[e.ClassIndex].Kind != kind && kind >= 1 && kind <= 4)
          Problem(aRel, where,
                  FormatReport("вид %d не совпадает с видом %d класса: %s", kind,
                               ci_.classes[e.ClassIndex].Kind, ci_.Label(e.ClassIndex).c_str()));
        if (ordered && runOf[std::size_t(k)] >= 0 &&
            h.ClassTable[std::size_t(runOf[std::size_t(k)])].ClassIndex != e.ClassIndex)
          Problem(
              aRel, where,
              FormatReport("%s, но объект в серии %d таблицы классов (%s)", ci_.Label(e.ClassIndex).c_str(),
                           runOf[std::size_t(k)],
                           ci_.Label(h.ClassTable[std::size_t(runOf[std::size_t(k)])].ClassIndex).c_str()));
      }
      // Stands before the tests that skip an object, so that a settlement whose data cannot be
      // read is still known to CityIndex as a settlement.
      if (main) MainObject(k, e);
      // A point is two 16-bit numbers, 4 bytes together.
      if (e.GeometrySize % 4)
        Problem(aRel, where, FormatReport("GeometrySize %u не кратен 4 байтам точки", e.GeometrySize));
      // Objects the viewer refuses (too large, past the data file) its check has counted.
      if (!haveB || e.GeometrySize > kMaxGeometryBytes || std::size_t(e.AttrSize()) > kMaxAttributeBytes)
        continue;
      // Added up in 64 bits: an offset just below 4 GiB plus the sizes would wrap in 32 bits and
      // seem to lie inside the file.
      const std::uint64_t end = std::uint64_t(e.DataOffset) + e.GeometrySize + std::uint64_t(e.AttrSize());
      // From here on the object's geometry and attributes lie wholly inside b, which the pointer
      // arithmetic below relies on.
      if (end > b.size()) continue;
      // Rounds down, so a size of 10 bytes gives 2 points and the 2 bytes left over are not read
      // as a point.
      const int points = e.GeometrySize / 4;
      vertices += points;
      if (e.ClassIndex < classCount) {
        tally[e.ClassIndex].objects++;
        tally[e.ClassIndex].vertices += points;
      }
      // A line needs two points, an area three, and any other kind one.
      const int need = kind == 2 ? 2 : kind == 3 ? 3 : 1;
      if (points < need)
        Problem(aRel, where, FormatReport("точек %d, а объекту вида %d нужно %d", points, kind, need));
      Geometry(aRel, where, h, e, b.data() + e.DataOffset, points);
      bool ownName = false;
      AttributeBlock(
          aRel, where, kind,
          std::span<const std::uint8_t>(b.data() + e.DataOffset + e.GeometrySize, std::size_t(e.AttrSize())),
          ownName);
      if (main && ownName) ownNamedObjects_.insert(k);
    }
    // Set only when the object file was read. Without it CityIndex cannot tell a wrong object
    // number from an unknown one and leaves those checks out.
    if (main) {
      mainObjects_ = n;
      mainHave_ = true;
    }
    // The fixed-width header texts may fill their field with no NUL, so the length is bounded by
    // the field.
    auto text = [](const std::array<char, 12>& t) {
      return Printable(std::string(t.data(), strnlen(t.data(), t.size())));
    };
    Say(FormatReport(
        "Карта %s / %s: создатель \"%s\", карта \"%s\", классификатор \"%s\", %04u-%02u-%02u", aRel.c_str(),
        FileName(bRel).c_str(), text(h.Creator).c_str(),
        Printable(std::string(h.MapName.data(), strnlen(h.MapName.data(), 8))).c_str(),
        Printable(std::string(h.ClassifierName.data(), strnlen(h.ClassifierName.data(), 8))).c_str(), h.Year,
        h.Month, h.Day));
    Say(FormatReport(
        "  объектов %u (записей %zu); сетка x %d..%d, y %d..%d; север %.2f..%.2f, восток %.2f..%.2f",
        h.ObjectCount, entries, h.GridXMin, h.GridXMax, h.GridYMin, h.GridYMax, h.NorthMin, h.NorthMax,
        h.EastMin, h.EastMax));
    Say(FormatReport(
        "  вершин %lld, файл данных %zu байт; по видам: точечных %d, линейных %d, площадных %d, текстовых %d",
        vertices, b.size(), kinds[1], kinds[2], kinds[3], kinds[4]));
    // The overview is not a sheet of the main map and takes no part in the comparison of sheets.
    if (ordered) {
      sheets_.push_back(
          {code, h, n, a.size() + b.size(), h.GridXMax > h.GridXMin && h.GridYMax > h.GridYMin});
      // How close the viewer lets the main view go on this data set.
      const std::uint32_t stored = StoredClosestScale(h), closest = ClosestScale(h);
      if (closest != 0)
        Say(FormatReport("  ближайший масштаб 1:%u, вид не уже %.0f м", closest, ClosestViewExtent(closest)));
      else
        Say(FormatReport("  ближайший масштаб не указан, вид не уже %.0f м", ClosestViewExtent(0)));
      if (stored != closest)
        Problem(aRel, "заголовок, байты 80..83",
                FormatReport("ближайший масштаб 1:%u вне %u..%u, не используется", stored, kMinClosestScale,
                             kMaxClosestScale));
    }
    // Comes out in class order, as the map is sorted by class index. Class names may run out
    // before the classes, and then an empty name is printed.
    for (const auto& [ci, t] : tally)
      Say(FormatReport("    объектов %6d, вершин %9lld  %s %s", t.objects, t.vertices, ci_.Label(ci).c_str(),
                       Printable(ci < int(ci_.names.size()) ? ci_.names[std::size_t(ci)] : "").c_str()));
    LoadMapAsViewer(code, aRel, n);
  }

  // Compares the box stored in the entry with the box of the points themselves and checks that the
  // points lie in the map's grid. The caller has made sure that p has 4 bytes for each point.
  void Geometry(const std::string& file, const std::string& where, const TMapHeader& h, const TObjectEntry& e,
                const std::uint8_t* p, int points) {
    // With no points the box below would keep its inverted start values and be reported as a
    // mismatch.
    if (points == 0) return;
    // Minimum and maximum start at the opposite ends of the 16-bit range, so the first point sets
    // all four.
    std::int16_t x0 = 32767, y0 = 32767, x1 = -32768, y1 = -32768;
    bool outside = false;
    for (int i = 0; i < points; ++i) {
      const std::int16_t x = GetI16(p + 4 * i), y = GetI16(p + 4 * i + 2);
      x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      // Points on the grid's border count as inside. The flag gives one report per object, not one
      // per point.
      if (x < h.GridXMin || x > h.GridXMax || y < h.GridYMin || y > h.GridYMax) outside = true;
    }
    if (outside) Problem(file, where, "есть точки вне сетки карты");
    if (e.XMin != x0 || e.YMin != y0 || e.XMax != x1 || e.YMax != y1)
      Problem(file, where,
              FormatReport("габариты (%d, %d)..(%d, %d) не совпадают с габаритами точек (%d, %d)..(%d, %d)",
                           e.XMin, e.YMin, e.XMax, e.YMax, x0, y0, x1, y1));
  }

  // named: set when the block names its object.
  void AttributeBlock(const std::string& file, const std::string& where, int kind,
                      std::span<const std::uint8_t> block, bool& named) {
    // Attributes follow one another with no common length field; the type alone says how many
    // bytes a value takes. An unknown index or type therefore ends the walk, as the start of the
    // next attribute is lost.
    ByteCursor cur(block, file);
    named = false;
    for (int n = 0; cur.remaining() > 0; ++n) {
      const std::uint8_t index = cur.u8("attribute index");
      if (index >= ci_.attrs.size()) {
        Problem(file, where,
                FormatReport("атрибут %d: номер %d за %zu атрибутами", n, index, ci_.attrs.size()));
        return;
      }
      const TAttrRecord& rec = ci_.attrs[index];
      switch (rec.AttrType) {
        case 'N':
          // Room is tested before each skip, so a cut value is reported with its number in the
          // block.
          if (!cur.has(2))
            return Problem(file, where, FormatReport("атрибут %d: число обрезано концом блока", n));
          cur.skip(2, "number");
          break;
        case 'T': {
          if (!cur.has(1)) return Problem(file, where, FormatReport("атрибут %d: длина текста обрезана", n));
          // A text is one length byte and that many characters: with its index byte, a 3-character
          // text takes 5 bytes.
          const std::uint8_t len = cur.u8("text length");
          if (!cur.has(len))
            return Problem(file, where,
                           FormatReport("атрибут %d: текст из %d байт обрезан концом блока", n, len));
          cur.skip(len, "text");
          if (int(index) == ci_.nameAttr) {
            // Only a name in first place counts, because the viewer looks for it nowhere else; a
            // later one is reported and leaves the object unnamed.
            if (n == 0)
              named = true;
            else
              Problem(
                  file, where,
                  FormatReport("название - атрибут %d, а программа просмотра читает его только первым", n));
          }
          break;
        }
        case 'C': {
          if (!cur.has(2))
            return Problem(file, where, FormatReport("атрибут %d: смещение текста обрезано", n));
          const std::uint16_t off = cur.u16("text offset");
          // The offset must lie in the value texts and find a NUL at or after it. The walk goes on
          // after a bad offset, as its two bytes are already consumed and the next attribute's
          // start is known.
          if (off >= ci_.pool.size() || !std::memchr(ci_.pool.data() + off, 0, ci_.pool.size() - off))
            Problem(file, where,
                    FormatReport("атрибут %d: смещение текста значения %u вне %zu байт текстов или без NUL",
                                 n, off, ci_.pool.size()));
          break;
        }
        default:
          return Problem(file, where,
                         FormatReport("атрибут %d: у атрибута %d нет годной буквы типа", n, index));
      }
    }
    // The whole block counts, not just the name: a 200-character name takes 202 bytes with its
    // index and length, and 60 more bytes of attributes make 262, over the limit.
    if (named && block.size() > kMaxNamedBlock)
      Problem(file, where,
              FormatReport(
                  "блок атрибутов названного объекта из %zu байт больше 255 байт, которые читает название",
                  block.size()));
    if (kind == 4 && !named) Problem(file, where, "текстовый объект без названия ничего не рисует");
  }

  // Collects the main map's settlement objects by number; CityIndex then looks them up from both
  // sides, index to map and map to index.
  void MainObject(int k, const TObjectEntry& e) {
    for (int c : ci_.settlementClasses)
      if (c >= 0 && e.ClassIndex == c) settlementObjects_.insert(k);
  }

  // Opens the map with the viewer's own model and counts what it sees, as a cross-check on n, the
  // object count of the raw checks.
  void LoadMapAsViewer(const std::string& code, const std::string& aRel, int n) {
    TFastModel m;
    m.SetMode(TFastModel::kMemoryMode);
    m.SetFileName(Path(kDataBase), code);
    // Set before the model is opened. Without a name attribute in the classifier the model keeps
    // its default.
    if (ci_.nameAttr >= 0) m.NameAttribute = std::uint8_t(ci_.nameAttr);
    try {
      m.SetActive(true);
    } catch (const DataError&) {
      return;  // named by the viewer's check
    }
    int refused = 0, named = 0;
    const TGridPoint* pts = nullptr;
    const std::uint8_t* attrs = nullptr;
    std::string name;
    for (int k = 0; k < m.ObjectCount(); ++k) {
      // A refused entry has no geometry or attributes to read, so the calls below are made only
      // for accepted ones.
      if (!m.ReadEntry(k)) {
        ++refused;
        continue;
      }
      m.ReadGeometry(pts);
      m.ReadAttributes(attrs);
      // A result of 0 means that a name was obtained.
      if (m.GetObjectName(name) == 0) ++named;
    }
    Say(FormatReport("  в хранилище программы просмотра: объектов %d, из них отвергнуто %d, с названием %d",
                     m.ObjectCount(), refused, named));
    if (m.ObjectCount() != n)
      Problem(
          aRel, "",
          FormatReport("хранилище программы просмотра видит объектов %d, проверки %d", m.ObjectCount(), n));
  }

  // ------------------------------------------------------------------ sheets
  struct SheetRow {
    std::string code;
    TMapHeader header;
    int objects = 0;
    std::size_t bytes = 0;
    // True when the grid has both width and height; a sheet without them is left out of the search
    // for holes.
    bool gridOk = false;
  };

  // The sheets of the main map, and the holes the detail sheets the viewer shows leave
  // in their common extent (those it leaves out, its check has named).
  void Sheets() {
    // A single sheet has no neighbour to compare with, so a map that was not cut gets no list.
    if (sheets_.size() < 2) return;
    Say(FormatReport("Листов главной карты %zu:", sheets_.size()));
    for (const SheetRow& r : sheets_) {
      const TSheetScaleRange range = SheetScaleRange(r.header);
      const std::string scales =
          range.Always() ? std::string("всегда") : FormatReport("1:%u .. 1:%u", range.Lo, range.Hi);
      Say(FormatReport("  %s: север %.2f..%.2f, восток %.2f..%.2f, масштабы %s, объектов %d, байт %zu",
                       r.code.c_str(), r.header.NorthMin, r.header.NorthMax, r.header.EastMin,
                       r.header.EastMax, scales.c_str(), r.objects, r.bytes));
    }
    // The country sheet is left out, as are sheets with a flat grid and those the viewer does not
    // show. A sheet the viewer leaves out thus counts as a hole if no other covers its place.
    std::vector<TSheetBounds> shown;
    for (const SheetRow& r : sheets_)
      if (r.code != kMainMapCode && r.gridOk && viewerSheets_.count(r.code))
        shown.push_back(SheetBoundsOf(r.code, r.header));
    for (const TSeamProblem& p : FindSheetHoles(shown))
      Problem(ObjectFileName(kDataBase, p.code), "границы листа", p.message);
  }

  // ------------------------------------------------------------------ city index
  void CityIndex() {
    std::vector<std::uint8_t> idx, txt;
    const bool haveIdx = Read(Rel(DataSetFile::CityIndex), idx, kMaxCityIndexBytes),
               haveTxt = Read(Rel(DataSetFile::CityNames), txt, kMaxCityNamesBytes);
    // Stays empty when the names file cannot be read; shown is then 0 and the checks per name have
    // nothing to go through.
    std::vector<std::string> names;
    bool lf = false;
    if (haveTxt) {
      std::string cur;
      for (std::size_t i = 0; i < txt.size(); ++i) {
        if (txt[i] == '\n') {
          // One flag for the whole file, so a list with bare LF throughout gives one problem. An
          // empty line without CR is caught as well.
          if (cur.empty() || cur.back() != '\r')
            lf = true;
          else
            cur.pop_back();
          names.push_back(cur);
          cur.clear();
        } else {
          cur += char(txt[i]);
        }
      }
      if (!cur.empty()) names.push_back(cur);
      if (lf) Problem(Rel(DataSetFile::CityNames), "", "строки должны кончаться CR LF");
      if (names.empty()) Problem(Rel(DataSetFile::CityNames), "", "нет ни одного названия");
    }
    // The list shows every line but the last.
    const int shown = std::max(0, int(names.size()) - 1);
    // The last line is the list's unshown closing line: it takes no part in the order.
    for (int k = 1; k < shown; ++k)
      if (CompareCityNames(names[std::size_t(k - 1)], names[std::size_t(k)]) > 0)
        Problem(Rel(DataSetFile::CityNames), FormatReport("строка %d", k + 1),
                "нарушен порядок: поиску города нужны названия по возрастанию (без учёта регистра)");
    for (int k = 0; k < shown; ++k)
      if (names[std::size_t(k)].size() > kMaxCityName)
        Problem(Rel(DataSetFile::CityNames), FormatReport("строка %d", k + 1),
                FormatReport("название из %zu байт урезается на карте до 30", names[std::size_t(k)].size()));
    if (!haveIdx) return;
    // The fields read below end at byte 16: two 16-bit numbers from byte 12 on.
    if (idx.size() < 16) return;  // named by the viewer's check
    ByteCursor cur(idx, Rel(DataSetFile::CityIndex));
    cur.seek(12, "header");
    // The end is one past the last object: 100 and 103 mean three entries, for objects 100, 101
    // and 102.
    const std::uint16_t first = cur.u16("first object"), end = cur.u16("end object");
    int count = int(end) - int(first);
    if (count < 0) count = 0;
    // Two bytes per entry: the count is cut to what the file really holds, so the loop does not
    // read past its end.
    if (cur.remaining() / 2 < std::size_t(count)) count = int(cur.remaining() / 2);
    std::vector<int> uses(std::size_t(shown), 0);
    std::set<int> linked;
    int linkedEntries = 0;
    for (int k = 0; k < count; ++k) {
      const std::int16_t v = cur.i16("entry");
      const int object = first + k;
      // A negative entry marks an object without a name in the list.
      if (v < 0) continue;
      ++linkedEntries;
      const std::string where = FormatReport("запись объекта %d", object);
      if (v >= shown && v < int(names.size()))
        Problem(Rel(DataSetFile::CityIndex), where,
                FormatReport(
                    "название %d - последняя строка, которую список не показывает (показывает %d названий)",
                    v, shown));
      // The bound keeps the index inside uses, which has a slot for each shown name only.
      if (v < shown) uses[std::size_t(v)]++;
      if (mainHave_ && object >= mainObjects_)
        Problem(Rel(DataSetFile::CityIndex), where,
                FormatReport("в главной карте только %d объектов", mainObjects_));
      else if (mainHave_ && !settlementObjects_.count(object))
        Problem(Rel(DataSetFile::CityIndex), where, "объект не из пяти классов населённых пунктов");
      // Any entry that is not negative makes the object linked, so a settlement with a faulty name
      // number is not reported a second time as missing from the index.
      linked.insert(object);
    }
    // A settlement's outlying piece names itself: the index links its main piece only,
    // so that the map captions it once.
    for (int object : settlementObjects_)
      if (!linked.count(object) && !ownNamedObjects_.count(object))
        Problem(Rel(DataSetFile::CityIndex), FormatReport("объект %d", object),
                "у объекта населённого пункта нет названия в указателе");
    for (int k = 0; k < shown; ++k)
      if (!uses[std::size_t(k)])
        Problem(Rel(DataSetFile::CityNames), FormatReport("строка %d", k + 1),
                "название без объектов: его выбор ничего не покажет");
    int multi = 0;
    // The comparison adds 1 for each name that has more than one object.
    for (int u : uses) multi += u > 1;
    Say(
        FormatReport("Указатель городов %s / %s: объекты %u..%d, записей %d, связанных %d; показывается "
                     "названий %d (+1 закрывающая строка), с несколькими объектами %d",
                     Rel(DataSetFile::CityIndex).c_str(), FileName(Rel(DataSetFile::CityNames)).c_str(),
                     first, int(first) + count - 1, count, linkedEntries, shown, multi));
  }

  std::string dir_;
  Inspection out_;
  std::set<std::string> reported_;      // files the viewer's check has named already
  std::set<std::string> viewerSheets_;  // the codes of the detail sheets the viewer shows
  ClassInfo ci_;
  // Object numbers in the main map whose class is one of the settlement classes.
  std::set<int> settlementObjects_;
  std::set<int> ownNamedObjects_;  // main map objects whose attributes give their name
  std::vector<SheetRow> sheets_;   // the country sheet first, then the detail sheets
  // The number of main map entries that were checked, valid only while mainHave_ is true.
  int mainObjects_ = 0;
  bool mainHave_ = false;
};

}  // namespace

// Takes the path relative to the data set, as stored in each problem, and returns copies in the
// order they were found.
std::vector<Problem> Inspection::ProblemsOf(const std::string& file) const {
  std::vector<Problem> out;
  for (const Problem& p : problems)
    if (p.file == file) out.push_back(p);
  return out;
}

Inspection InspectDataSet(const std::string& dir) {
  try {
    // An exception loses the findings gathered so far: the caller gets one problem with no file
    // name and an empty summary.
    return Inspector(dir).Run();
  } catch (const std::exception& e) {
    // Every read is checked; this is the last guard against a check that was missed.
    Inspection out;
    out.problems.push_back({"", "", std::string("проверка прервана: ") + e.what()});
    return out;
  }
}

void PrintInspection(const Inspection& r, std::FILE* out, int maxPerFile) {
  for (const std::string& line : r.summary) std::fprintf(out, "%s\n", line.c_str());
  if (r.problems.empty()) {
    std::fprintf(out, "Повреждений не найдено.\n");
    return;
  }
  std::fprintf(out, "Повреждений: %zu\n", r.problems.size());
  std::map<std::string, int> printed;
  for (const Problem& p : r.problems) {
    // Counts before the test, so problems past the limit are counted though not printed. With a
    // limit of 3 and 5 problems, three lines appear, the counter ends at 5, and the loop below
    // adds that 2 more exist.
    if (++printed[p.file] > maxPerFile) continue;
    std::fprintf(out, "  %s: %s%s%s\n", p.file.c_str(), p.where.c_str(), p.where.empty() ? "" : ": ",
                 p.message.c_str());
  }
  // These closing lines come in order of file name, not in the order the problems were found.
  for (const auto& [file, n] : printed)
    if (n > maxPerFile) std::fprintf(out, "  %s: ... и ещё %d\n", file.c_str(), n - maxPerFile);
}

}  // namespace qx::info
