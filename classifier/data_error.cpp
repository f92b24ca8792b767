/*
 * Turns a DamageReport into the message the user reads and sums up what a load had to skip. The
 * DataError constructors all end in the one taking a report, which lets DescribeDamage form the
 * what() text while the report itself stays readable. TLoadReport adds up the losses by kind and
 * leaves the Russian plural forms to CountWord.
 */
#include "classifier/data_error.h"

namespace qx {

const char* DamagePhrase(Damage d) {
  switch (d) {
    case Damage::Other: return "";
    case Damage::NotFound: return "файл не найден";
    case Damage::IsDirectory: return "это папка, а не файл";
    case Damage::NotRegular: return "это не обычный файл";
    case Damage::NoPermission: return "нет прав на чтение";
    case Damage::ReadError: return "ошибка чтения";
    case Damage::Truncated: return "файл обрезан";
    case Damage::TooLarge: return "файл слишком велик";
    case Damage::PastEnd: return "выходит за конец файла";
    case Damage::OutOfRange: return "значение вне допустимых пределов";
    case Damage::NotFinite: return "не конечное число";
    case Damage::EmptyRange: return "пустой или перевёрнутый диапазон";
    case Damage::Overlap: return "пересекается с другими";
    case Damage::NoSuchClass: return "класс вне таблицы классов";
    case Damage::NotInRun: return "не входит ни в одну серию таблицы классов";
    case Damage::OutOfMemory: return "недостаточно памяти";
  }
  return "";
}

std::string DescribeDamage(const DamageReport& r) {
  std::string where = r.record;
  if (!r.field.empty()) where += (where.empty() ? "поле " : ", поле ") + r.field;
  std::string what = DamagePhrase(r.damage);
  if (!r.detail.empty()) what += (what.empty() ? "" : ": ") + r.detail;
  std::string out = r.file;
  // An empty part drops out together with its separator. File "a.dat", record "объект 12", field
  // "NorthMin" and OutOfRange give "a.dat: объект 12, поле NorthMin: значение вне допустимых
  // пределов".
  for (const std::string* part : {&where, &what}) {
    if (part->empty()) continue;
    if (!out.empty()) out += ": ";
    out += *part;
  }
  return out;
}

// The base class is initialised first, so DescribeDamage reads the report before it is moved into
// report_.
DataError::DataError(DamageReport report)
    : std::runtime_error(DescribeDamage(report)), report_(std::move(report)) {}

DataError::DataError(const std::string& file, const std::string& detail)
    : DataError(DamageReport{file, {}, {}, Damage::Other, detail}) {}

DataError::DataError(const std::string& file, Damage damage, const std::string& detail)
    : DataError(DamageReport{file, {}, {}, damage, detail}) {}

// Remainders 11 to 14 of 100 take many before the last digit is looked at: 12 gives many, 21 one
// and 22 few. A negative n has negative remainders and gets many.
std::string CountWord(long long n, const char* one, const char* few, const char* many) {
  const long long m100 = n % 100, m10 = n % 10;
  const char* word = many;
  if (m100 < 11 || m100 > 14) {
    if (m10 == 1)
      word = one;
    else if (m10 >= 2 && m10 <= 4)
      word = few;
  }
  return std::to_string(n) + " " + word;
}

// Sums the count fields, since one report may stand for several losses.
int TLoadReport::Count(Loss loss) const {
  int n = 0;
  for (const DamageReport& r : Reports)
    if (r.loss == loss) n += r.count;
  return n;
}

std::string TLoadReport::Summary() const {
  std::string parts;
  auto add = [&](int n, const char* one, const char* few, const char* many) {
    if (n <= 0) return;
    if (!parts.empty()) parts += ", ";
    parts += CountWord(n, one, few, many);
  };
  add(Count(Loss::Object), "объект", "объекта", "объектов");
  add(Count(Loss::File), "файл", "файла", "файлов");
  add(Count(Loss::Record), "запись", "записи", "записей");
  if (parts.empty()) return "Найдены повреждения данных";
  return "Пропущено: " + parts;
}

}  // namespace qx
