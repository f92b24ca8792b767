// What can be wrong with a data file, named in the words the user reads: one
// vocabulary for the viewer's error box, its start-up notice, the headless commands'
// standard error and qxinfo. A DamageReport says which file, which record and field,
// and what is wrong; DescribeDamage is the one place that turns it into a message.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace qx {

enum class Damage {
  Other,         // the detail says it all
  NotFound,      // "файл не найден"
  IsDirectory,   // "это папка, а не файл"
  NotRegular,    // "это не обычный файл" (a pipe, a device, a socket)
  NoPermission,  // "нет прав на чтение"
  ReadError,     // "ошибка чтения"
  Truncated,     // "файл обрезан"
  TooLarge,      // "файл слишком велик"
  PastEnd,       // "выходит за конец файла"
  OutOfRange,    // "значение вне допустимых пределов"
  NotFinite,     // "не конечное число"
  EmptyRange,    // "пустой или перевёрнутый диапазон"
  Overlap,       // "пересекается с другими"
  NoSuchClass,   // "класс вне таблицы классов"
  NotInRun,      // "не входит ни в одну серию таблицы классов"
  OutOfMemory,   // "недостаточно памяти"
};

// What a report costs the user when the viewer goes on without the damaged part.
enum class Loss { None, Object, File, Record };

struct DamageReport {
  std::string file;    // the path as the reader was given it
  std::string record;  // "заголовок", "объект 12", "строка 7"; empty for the whole file
  std::string field;   // "DataOffset", "NorthMin"; empty when no single field
  Damage damage = Damage::Other;
  std::string detail;  // the figures: sizes, limits, values (UTF-8)
  Loss loss = Loss::None;
  int count = 1;  // how many objects / records / files the report stands for
};

// The fixed phrase of a damage ("файл обрезан"); empty for Damage::Other.
const char* DamagePhrase(Damage d);
// "FILE: RECORD, поле FIELD: PHRASE: DETAIL", leaving out the parts that are empty.
std::string DescribeDamage(const DamageReport& r);

// A damaged, missing or unusable data file. what() is DescribeDamage of the report.
class DataError : public std::runtime_error {
public:
  explicit DataError(DamageReport report);
  // A message without a fixed phrase (kept for the writers and other plain failures).
  DataError(const std::string& file, const std::string& detail);
  DataError(const std::string& file, Damage damage, const std::string& detail = {});

  const DamageReport& report() const { return report_; }
  const std::string& file() const { return report_.file; }
  Damage damage() const { return report_.damage; }

private:
  DamageReport report_;
};

// Files that cannot be opened or read are data errors like any other.
using FileError = DataError;

// What a loading step skipped but went on without: every report, and the sums the
// start-up notice shows.
struct TLoadReport {
  std::vector<DamageReport> Reports;

  void Add(DamageReport r) { Reports.push_back(std::move(r)); }
  void Append(const std::vector<DamageReport>& more) {
    Reports.insert(Reports.end(), more.begin(), more.end());
  }
  bool Empty() const { return Reports.empty(); }
  int Count(Loss loss) const;
  // "Пропущено: 3 объекта, 1 файл" (the loss sums), or "Найдены повреждения" when
  // nothing was counted.
  std::string Summary() const;
};

// "1 объект", "2 объекта", "5 объектов": one, few and many forms after a number.
std::string CountWord(long long n, const char* one, const char* few, const char* many);

}  // namespace qx
