#include "classifier/classify.h"

#include <algorithm>
#include <cstring>

#include "classifier/binary_io.h"
#include "classifier/class_bases.h"
#include "classifier/classifier_files.h"

namespace qx {

namespace {

constexpr std::size_t kClassKeyBytes = 9;
constexpr std::size_t kAttrCodeBytes = 2;

// Reads one binary table; returns its record count, or -1 when the file does not
// exist. A file that is there but cannot be used, or is over the 64 KB a table can
// address, is refused before anything is read.
std::int16_t LoadTable(const std::string& path, std::vector<std::uint8_t>& table, std::size_t recordSize,
                       std::vector<DamageReport>& reports, const char* lostWithout) {
  if (!TryReadWholeFile(path, table, TClassify::kMaxTableBytes)) {
    table.clear();
    if (lostWithout) reports.push_back({path, {}, {}, Damage::NotFound, lostWithout, Loss::File, 1});
    return -1;
  }
  if (const std::size_t rest = table.size() % recordSize)
    reports.push_back({path,
                       "запись " + std::to_string(table.size() / recordSize),
                       {},
                       Damage::Truncated,
                       "последние " + std::to_string(rest) + " байт не составляют записи из " +
                           std::to_string(recordSize) + " байт",
                       Loss::Record,
                       1});
  return std::int16_t(table.size() / recordSize);
}

// Class names, one a line, CR LF, LF or CR ending a line; a DOS end-of-file mark ends the text.
std::vector<std::string> ParseNames(const std::vector<std::uint8_t>& text, int count, int& linesRead) {
  std::vector<std::string> names(std::size_t(std::max(count, 0)));
  std::size_t pos = 0;
  linesRead = 0;
  const std::size_t end = std::size_t(std::find(text.begin(), text.end(), std::uint8_t(0x1A)) - text.begin());
  for (auto& name : names) {
    if (pos >= end) break;
    std::size_t lineEnd = pos;
    while (lineEnd < end && text[lineEnd] != '\n' && text[lineEnd] != '\r') ++lineEnd;
    const std::size_t keep = std::min(lineEnd - pos, TClassify::kMaxNameBytes);
    name.assign(reinterpret_cast<const char*>(text.data() + pos), keep);
    ++linesRead;
    pos = lineEnd;
    if (pos < end && text[pos] == '\r') ++pos;
    if (pos < end && text[pos] == '\n') ++pos;
  }
  return names;
}

int Compare(const void* key, const void* record, std::size_t maxLen) {
  const auto* k = static_cast<const std::uint8_t*>(key);
  const auto* r = static_cast<const std::uint8_t*>(record);
  for (std::size_t i = 0; i < maxLen; ++i) {
    if (k[i] != r[i]) return int(k[i]) - int(r[i]);
    if (r[i] == 0) break;  // both texts end here
  }
  return 0;
}

int IndexOf(const void* found, const std::vector<std::uint8_t>& table, std::size_t recordSize) {
  if (!found) return -1;
  return int((static_cast<const std::uint8_t*>(found) - table.data()) / recordSize);
}

int Clamp(std::int16_t count, const std::vector<std::uint8_t>& table, std::size_t recordSize) {
  if (count <= 0) return 0;
  return int(std::min<std::size_t>(std::size_t(count), table.size() / recordSize));
}

}  // namespace

int CompareClassKey(const void* key, const void* record) { return Compare(key, record, kClassKeyBytes); }

int CompareAttrCode(const void* key, const void* record) { return Compare(key, record, kAttrCodeBytes); }

const void* BinarySearch(const void* key, const void* table, int count, std::size_t recordSize,
                         int (*compare)(const void* key, const void* record)) {
  if (!key || !table || count <= 0) return nullptr;
  const auto* base = static_cast<const std::uint8_t*>(table);
  int lo = 0, hi = count - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const std::uint8_t* candidate = base + std::size_t(mid) * recordSize;
    const int c = compare(key, candidate);
    if (c == 0) return candidate;
    if (c > 0)
      lo = mid + 1;
    else
      hi = mid - 1;
  }
  return nullptr;
}

void TClassify::FreeTables() {
  FreeSet(FilterSet);
  for (auto* t : {&Classes, &Symbols, &ClassAttrs, &ClassCans, &Attributes, &ValueTexts}) {
    t->clear();
    t->shrink_to_fit();
  }
  Names.clear();
  Bases.clear();
  ClassCount = SymbolCount = AttrCount = -1;
}

namespace {

// Classes whose scale range is empty: no view ever draws them.
void ReportUndrawableClasses(const TClassify& classify, const std::string& datPath,
                             std::vector<DamageReport>& reports) {
  int count = 0, first = -1;
  TClassRecord firstRec;
  for (int i = 0; i < classify.ClassTableCount(); ++i) {
    TClassRecord c;
    classify.GetClass(i, c);
    if (c.MinScale <= c.MaxScale) continue;
    if (count++ == 0) {
      first = i;
      firstRec = c;
    }
  }
  if (!count) return;
  std::string detail = "MinScale " + std::to_string(firstRec.MinScale) + " больше MaxScale " +
                       std::to_string(firstRec.MaxScale) + ": класс не рисуется ни в каком масштабе";
  if (count == classify.ClassTableCount())
    detail += "; так у всех " + std::to_string(count) + " классов, карта пуста";
  else if (count > 1)
    detail += "; таких классов " + std::to_string(count);
  reports.push_back({datPath, "класс " + std::to_string(first), "MinScale..MaxScale", Damage::EmptyRange,
                     std::move(detail), Loss::Record, count});
}

// Each class's base by the links of the file at path; a link naming a class the table
// lacks is named and left out, and so is a chain of links that comes back on itself.
void LoadBases(TClassify& classify, const std::string& path, std::vector<DamageReport>& reports) {
  const int count = classify.ClassTableCount();
  classify.Bases.resize(std::size_t(count));
  for (int i = 0; i < count; ++i) classify.Bases[std::size_t(i)] = std::int16_t(i);
  std::vector<std::uint8_t> raw;
  try {
    if (!TryReadWholeFile(path, raw, kMaxClassBasesBytes)) return;
  } catch (const DataError& e) {
    DamageReport lost = e.report();
    lost.detail += lost.detail.empty() ? "" : "; ";
    lost.detail += "копии классов разрезанного набора видны как отдельные классы";
    lost.loss = Loss::File;
    reports.push_back(std::move(lost));
    return;
  }
  const std::string_view text(reinterpret_cast<const char*>(raw.data()), raw.size());
  std::vector<std::int16_t> direct(classify.Bases);
  int missing = 0;
  std::string firstMissing;
  for (const TClassBaseLink& l : ParseClassBases(text, path, reports)) {
    const int copy = classify.FindClass(l.code, l.kind), base = classify.FindClass(l.baseCode, l.baseKind);
    if (copy < 0 || base < 0) {
      if (missing++ == 0)
        firstMissing = (copy < 0 ? l.code + char('0' + l.kind) : l.baseCode + char('0' + l.baseKind));
      continue;
    }
    direct[std::size_t(copy)] = std::int16_t(base);
  }
  if (missing)
    reports.push_back({path,
                       {},
                       {},
                       Damage::NoSuchClass,
                       "класса " + firstMissing + " нет в таблице классов, связь не читается" +
                           (missing > 1 ? "; таких связей " + std::to_string(missing) : std::string()),
                       Loss::Record,
                       missing});
  int cycles = 0;
  for (int i = 0; i < count; ++i) {
    int at = i;
    for (int step = 0; step <= count && direct[std::size_t(at)] != at; ++step) at = direct[std::size_t(at)];
    if (direct[std::size_t(at)] != at) {
      ++cycles;
      continue;
    }
    classify.Bases[std::size_t(i)] = std::int16_t(at);
  }
  if (cycles)
    reports.push_back({path,
                       {},
                       {},
                       Damage::Other,
                       "связи классов замыкаются в круг; таких классов " + std::to_string(cycles),
                       Loss::Record,
                       cycles});
}

}  // namespace

int TClassify::BaseClassIndex(int index) const {
  if (index < 0 || index >= ClassTableCount()) return -1;
  if (std::size_t(index) >= Bases.size()) return index;
  return Bases[std::size_t(index)];
}

std::string TClassify::BaseClassCode(int index) const {
  TClassRecord rec;
  if (!GetClass(BaseClassIndex(index), rec)) return {};
  return rec.Code();
}

std::string TClassify::BaseClassCode(std::string_view code8, std::uint8_t kind) const {
  const int index = FindClass(code8, kind);
  return index < 0 ? std::string(code8.substr(0, 8)) : BaseClassCode(index);
}

bool TClassify::IsOutlineCopy(int index) const {
  const int base = BaseClassIndex(index);
  TClassRecord own, of;
  if (base < 0 || base == index || !GetClass(index, own) || !GetClass(base, of)) return false;
  return own.Kind == 2 && of.Kind == 3;
}

void TClassify::LoadClassify(const std::string& basePath) {
  FreeTables();
  LoadReports.clear();
  auto& r = LoadReports;
  ClassCount = LoadTable(basePath + kClassTableExt, Classes, TClassRecord::kSize, r, nullptr);
  // No drawing or description reads the class attribute lists and class cans, but a set
  // without them is not whole: most likely copied in part.
  constexpr const char* kUnread = "набор данных неполон (на карте и в описаниях это не сказывается)";
  LoadTable(basePath + kClassAttrsExt, ClassAttrs, 25, r, kUnread);
  LoadTable(basePath + kValueTextsExt, ValueTexts, 1, r, "тексты значений атрибутов не показываются");
  if (!ValueTexts.empty() && ValueTexts.back() != 0)
    r.push_back({basePath + kValueTextsExt,
                 {},
                 {},
                 Damage::Truncated,
                 "у последнего текста значения нет завершающего NUL",
                 Loss::Record,
                 1});
  LoadTable(basePath + kClassCansExt, ClassCans, 8, r, kUnread);
  SymbolCount =
      LoadTable(basePath + kSymbolTableExt, Symbols, TSymbolRecord::kSize, r, "точечные знаки не рисуются");
  AttrCount = LoadTable(basePath + kAttrTableExt, Attributes, TAttrRecord::kSize, r,
                        "атрибуты объектов не показываются");
  const std::string txt = basePath + kClassNamesExt;
  int lines = 0;
  Names = ParseNames(ReadWholeFile(txt, kMaxNamesFileBytes), ClassCount, lines);
  if (lines < ClassCount)
    r.push_back({txt,
                 "строка " + std::to_string(lines + 1),
                 {},
                 Damage::Truncated,
                 std::to_string(lines) + " строк на " + std::to_string(ClassCount) +
                     " классов: у остальных нет названия",
                 Loss::Record,
                 ClassCount - lines});
  if (SymbolCount >= 0) {
    int count = 0, first = -1, symbol = 0;
    for (int i = 0; i < ClassTableCount(); ++i) {
      TClassRecord c;
      GetClass(i, c);
      if (c.Kind != 1 || c.Symbol < SymbolTableCount()) continue;
      if (count++ == 0) {
        first = i;
        symbol = c.Symbol;
      }
    }
    if (count)
      r.push_back({basePath + kSymbolTableExt, "класс " + std::to_string(first), "Symbol", Damage::OutOfRange,
                   "знак " + std::to_string(symbol) + " при " + std::to_string(SymbolTableCount()) +
                       " знаках: точечный объект не рисуется" +
                       (count > 1 ? "; таких классов " + std::to_string(count) : ""),
                   Loss::Record, count});
  }
  ReportUndrawableClasses(*this, basePath + ".dat", r);
  LoadBases(*this, basePath + kClassBasesExt, r);
  FilterSet = CreateSet(ClassCount);
  SetAll(*FilterSet);
}

int TClassify::ClassTableCount() const { return Clamp(ClassCount, Classes, TClassRecord::kSize); }
int TClassify::AttrTableCount() const { return Clamp(AttrCount, Attributes, TAttrRecord::kSize); }
int TClassify::SymbolTableCount() const { return Clamp(SymbolCount, Symbols, TSymbolRecord::kSize); }

int TClassify::FindClass(const char* key) const {
  return IndexOf(BinarySearch(key, Classes.data(), ClassTableCount(), TClassRecord::kSize, CompareClassKey),
                 Classes, TClassRecord::kSize);
}

int TClassify::FindClass(std::string_view code8, std::uint8_t kind) const {
  return FindClass(MakeClassKey(code8, kind).data());
}

int TClassify::FindAttr(char* code) const {
  if (!code) return -1;
  if (code[0] != 0 && code[1] == ':') {
    code[1] = code[0];
    code[0] = '0';
  }
  return IndexOf(BinarySearch(code, Attributes.data(), AttrTableCount(), TAttrRecord::kSize, CompareAttrCode),
                 Attributes, TAttrRecord::kSize);
}

int TClassify::FindAttr(std::string_view code) const {
  char buf[3] = {};
  std::copy_n(code.begin(), std::min<std::size_t>(code.size(), 2), buf);
  return FindAttr(buf);
}

const std::uint8_t* TClassify::ClassBytes(int index) const {
  if (index < 0 || index >= ClassTableCount()) return nullptr;
  return Classes.data() + std::size_t(index) * TClassRecord::kSize;
}

bool TClassify::GetClass(int index, TClassRecord& out) const {
  const std::uint8_t* p = ClassBytes(index);
  if (!p) return false;
  out = TClassRecord::Decode(p);
  return true;
}

bool TClassify::GetAttr(int index, TAttrRecord& out) const {
  if (index < 0 || index >= AttrTableCount()) return false;
  out = TAttrRecord::Decode(Attributes.data() + std::size_t(index) * TAttrRecord::kSize);
  return true;
}

bool TClassify::GetSymbol(int index, TSymbolRecord& out) const {
  if (index < 0 || index >= SymbolTableCount()) return false;
  out = TSymbolRecord::Decode(Symbols.data() + std::size_t(index) * TSymbolRecord::kSize);
  return true;
}

std::optional<std::string_view> TClassify::ValueText(std::size_t offset) const {
  if (offset >= ValueTexts.size()) return std::nullopt;
  const auto* start = ValueTexts.data() + offset;
  const void* nul = std::memchr(start, 0, ValueTexts.size() - offset);
  if (!nul) return std::nullopt;
  return std::string_view(reinterpret_cast<const char*>(start),
                          std::size_t(static_cast<const std::uint8_t*>(nul) - start));
}

std::string_view TClassify::Name(int index) const {
  if (index < 0 || std::size_t(index) >= Names.size()) return {};
  return Names[std::size_t(index)];
}

bool TClassify::Shown(int index) const { return FilterSet && TestBit(*FilterSet, index); }

}  // namespace qx
