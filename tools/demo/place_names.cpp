/*
 * Builds names by drawing roots, endings and whole words from fixed lists, or by stringing random
 * syllables together. The Make methods each compose one candidate, and most public methods pass
 * theirs through Fresh, which repeats the draw until the name is new in the set for that kind.
 * Hills and lakes skip this step, so their names can recur. All draws come from the one rng_, so
 * the order of calls decides which names appear. Case changes go through code page 1251, where a
 * Russian letter is a single byte.
 */
#include "tools/demo/place_names.h"

#include <array>
#include <string_view>

#include "classifier/cp1251.h"

namespace qx::gen {
namespace {

// Takes one draw per call. N comes from the array type, and an empty list would break Below, which
// needs n > 0.
template <std::size_t N>
std::string Pick(Rng& rng, const std::array<std::string_view, N>& list) {
  return std::string(list[std::size_t(rng.Below(int(N)))]);
}

// The size must equal the number of entries here and in the lists below: a larger size would leave
// empty strings at the end for Pick to find, a smaller one does not compile.
constexpr std::array<std::string_view, 96> kRoots = {
    "Бел",   "Берёз", "Бор",    "Брод",  "Буд",    "Васил", "Вишн",   "Влад",   "Волох",  "Ворон", "Вяз",
    "Глин",  "Горб",  "Грач",   "Дуб",   "Журав",  "Забол", "Звениг", "Зелен",  "Ив",     "Калин", "Камен",
    "Клин",  "Ключ",  "Козл",   "Колос", "Котел",  "Крас",  "Крут",   "Кузнец", "Курган", "Лебед", "Лес",
    "Лип",   "Луг",   "Люб",    "Малин", "Медвед", "Мир",   "Мох",    "Нов",    "Озер",   "Ольх",  "Орл",
    "Осин",  "Остр",  "Павл",   "Песч",  "Петр",   "Плес",  "Подгор", "Полян",  "Рогач",  "Роман", "Ряб",
    "Сад",   "Свет",  "Сел",    "Семён", "Сер",    "Сокол", "Сосн",   "Стар",   "Степ",   "Сух",   "Тал",
    "Тих",   "Топол", "Троиц",  "Тур",   "Хвой",   "Холм",  "Черн",   "Шир",    "Щерб",   "Юр",    "Ябл",
    "Яр",    "Ёлк",   "Жел",    "Бобр",  "Гусев",  "Дрозд", "Ершов",  "Заруд",  "Карп",   "Лихов", "Мокр",
    "Никол", "Огар",  "Покров", "Рудн",  "Снегир", "Толок", "Уват",   "Фил"};
constexpr std::array<std::string_view, 24> kVillageEnds = {
    "овка", "евка", "ино", "ово", "ево", "ицы",   "ичи",  "ки",   "инка", "ное", "ское", "ье",
    "ец",   "уха",  "иха", "ище", "ань", "овичи", "ники", "очки", "енка", "ищи", "ня",   "аны"};
constexpr std::array<std::string_view, 12> kCityEnds = {"ск", "овск",   "инск", "оград", "ополь",   "ов",
                                                        "ин", "огорск", "обор", "ец",    "ославль", "ань"};
// The adjective and noun lists go in pairs that agree in gender and number: feminine, neuter, then
// plural. Take both words from the same pair.
constexpr std::array<std::string_view, 7> kAdjF = {"Новая",   "Старая", "Большая", "Малая",
                                                   "Верхняя", "Нижняя", "Красная"};
constexpr std::array<std::string_view, 8> kNounF = {"Слобода", "Поляна",  "Гора",  "Дубрава",
                                                    "Речка",   "Деревня", "Горка", "Грива"};
constexpr std::array<std::string_view, 6> kAdjN = {"Новое", "Старое",  "Большое",
                                                   "Малое", "Верхнее", "Нижнее"};
constexpr std::array<std::string_view, 5> kNounN = {"Село", "Поле", "Устье", "Заречье", "Городище"};
constexpr std::array<std::string_view, 6> kAdjP = {"Большие", "Малые",   "Новые",
                                                   "Старые",  "Верхние", "Нижние"};
constexpr std::array<std::string_view, 6> kNounP = {"Ключи", "Горки", "Луки", "Дворы", "Пруды", "Выселки"};
constexpr std::array<std::string_view, 17> kConsonants = {"б", "в", "г", "д", "ж", "з", "к", "л", "м",
                                                          "н", "п", "р", "с", "т", "х", "ч", "ш"};
constexpr std::array<std::string_view, 6> kVowels = {"а", "о", "у", "е", "и", "ы"};
constexpr std::array<std::string_view, 12> kRiverEnds = {"а",  "ка", "ня", "ва",  "ша",   "ть",
                                                         "ма", "га", "ра", "ица", "янка", "ома"};
constexpr std::array<std::string_view, 16> kLakes = {
    "Светлое", "Глубокое", "Долгое",  "Круглое", "Белое",      "Чёрное", "Тихое",  "Лебяжье",
    "Щучье",   "Окунёвое", "Красное", "Ясное",   "Зеркальное", "Святое", "Линёво", "Карасёвое"};
constexpr std::array<std::string_view, 10> kHills = {"Лысая",    "Острая",   "Круглая", "Сторожевая",
                                                     "Медвежья", "Каменная", "Высокая", "Соколья",
                                                     "Маячная",  "Белая"};

}  // namespace

std::string NameGenerator::Root() { return Pick(rng_, kRoots); }

// Each round adds a consonant and a vowel, all in lower case, so callers capitalise the result
// themselves.
std::string NameGenerator::Syllables(int n) {
  std::string s;
  for (int k = 0; k < n; ++k) s += Pick(rng_, kConsonants) + Pick(rng_, kVowels);
  return s;
}

// One draw from 0 to 99 picks the form: 70% root and ending, 8% feminine, 5% neuter and 5% plural
// pairs, 4% with the river prefix, and the remaining 8% syllables. A draw of 85 gives a plural
// pair.
std::string NameGenerator::MakeSettlement() {
  const int form = rng_.Below(100);
  if (form < 70) return Root() + Pick(rng_, kVillageEnds);
  if (form < 78) return Pick(rng_, kAdjF) + " " + Pick(rng_, kNounF);
  if (form < 83) return Pick(rng_, kAdjN) + " " + Pick(rng_, kNounN);
  if (form < 88) return Pick(rng_, kAdjP) + " " + Pick(rng_, kNounP);
  if (form < 92) return "Усть-" + Root() + Pick(rng_, kRiverEnds);
  // A root of made-up syllables, capitalised through the code page.
  std::string s = Syllables(2) + Pick(rng_, kVillageEnds);
  // In UTF-8 a Cyrillic letter takes two bytes, so changing s[0] alone would damage it. In the
  // code page cp[0] is the whole first letter.
  std::string cp = Utf8ToCp1251(s);
  cp[0] = char(UpperCp1251(std::uint8_t(cp[0])));
  return Cp1251ToUtf8(cp);
}

// A fifth of the names use made-up syllables, the others a known root.
std::string NameGenerator::MakeCity() {
  if (rng_.Chance(0.2)) {
    std::string s = Syllables(2) + Pick(rng_, kCityEnds);
    std::string cp = Utf8ToCp1251(s);
    cp[0] = char(UpperCp1251(std::uint8_t(cp[0])));
    return Cp1251ToUtf8(cp);
  }
  return Root() + Pick(rng_, kCityEnds);
}

std::string NameGenerator::MakeRiver() {
  // The stem is either a root or consonant, vowel, consonant with a capital, such as "Тол", which
  // with "ка" becomes "Толка".
  std::string s = rng_.Chance(0.5) ? Root() : [&] {
    std::string cp = Utf8ToCp1251(Syllables(1) + Pick(rng_, kConsonants));
    cp[0] = char(UpperCp1251(std::uint8_t(cp[0])));
    return Cp1251ToUtf8(cp);
  }();
  return s + Pick(rng_, kRiverEnds);
}

std::string NameGenerator::MakeLake() {
  // The ready names and both endings below are neuter adjectives, so they read alike.
  if (rng_.Chance(0.45)) return Pick(rng_, kLakes);
  return Root() + (rng_.Chance(0.5) ? "ское" : "ное");
}

std::string NameGenerator::MakeHill() { return Pick(rng_, kHills); }
std::string NameGenerator::MakeForest() { return Root() + (rng_.Chance(0.5) ? "ский лес" : "овская дача"); }
std::string NameGenerator::MakeRegion() { return Root() + "ская"; }

// insert reports whether the name was new, so testing and recording are one step. After 64 repeats
// the last candidate gets a number, as in "Новая Гора 2", counting up until one is free. The set
// is finite, so this loop ends. Names are unique only within the set passed in: a river may share
// a settlement's name.
std::string NameGenerator::Fresh(std::string (NameGenerator::*make)(), std::set<std::string>& used) {
  std::string s;
  for (int attempt = 0; attempt < 64; ++attempt) {
    s = (this->*make)();
    if (used.insert(s).second) return s;
  }
  // Rare: add a distinguishing word.
  for (int k = 2;; ++k) {
    std::string t = s + " " + std::to_string(k);
    if (used.insert(t).second) return t;
  }
}

// Both makers record into places_, so a city and a village cannot get the same name.
std::string NameGenerator::Settlement(int rank) {
  return Fresh(rank <= 2 ? &NameGenerator::MakeCity : &NameGenerator::MakeSettlement, places_);
}
std::string NameGenerator::River() { return Fresh(&NameGenerator::MakeRiver, rivers_); }
std::string NameGenerator::Lake() {
  // Lakes may share names; only avoid the same name twice in a row.
  return MakeLake();
}
std::string NameGenerator::Hill() { return MakeHill(); }
std::string NameGenerator::Forest() { return Fresh(&NameGenerator::MakeForest, forests_); }
std::string NameGenerator::Region() { return Fresh(&NameGenerator::MakeRegion, regions_); }

std::string UpperRussian(const std::string& utf8) { return Cp1251ToUtf8(UpperCp1251(Utf8ToCp1251(utf8))); }

}  // namespace qx::gen
