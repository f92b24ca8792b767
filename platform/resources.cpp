#include "platform/resources.h"

#include <map>
#include <string>

#include "classifier/cp1251.h"

namespace qx {

namespace {

// The program's texts by number, written here in UTF-8 and handed out in CP1251 like
// every other text of the program. A carriage return in a hint breaks its line.
constexpr TStringResource kStrings[] = {
    {7120, "Предыдущий\r найденный"},
    {7121, "Следующий\r найденный"},
    {7122, "Показать"},
    {7123, "Снять выделение"},
    {7130, "Предыдущий\rфрагмент"},
    {7131, "Выше"},
    {7132, "Вся карта"},
    {7133, "Крупнее"},
    {7134, "Печать"},
    {7135, "Левее"},
    {7136, "Ниже"},
    {7137, "Правее"},
    {7138, "Мельче"},
    {7139, "Фильтр"},
    {8015, "Фильтр"},
    {8016, "Выделенные"},
    {8017, "Установить"},
    {8018, "Сбросить"},
    {8019, "Инвертировать"},
    {8020, "Точечные объекты"},
    {8021, "Линейные объекты"},
    {8022, "Площадные объекты"},
    {8023, "Подписи"},
    {8024, "Закрыть"},
    {8025, "Отменить"},
    {8026, "Состояние"},
};

std::string FoldName(std::string_view name) {
  std::string s(name);
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

std::map<std::string, QImage>& Glyphs() {
  static std::map<std::string, QImage> glyphs;
  return glyphs;
}

}  // namespace

std::string LoadStr(int id) {
  for (const TStringResource& s : kStrings)
    if (s.id == id && s.text) return Utf8ToCp1251(s.text);
  return {};
}

void RegisterGlyph(std::string_view name, const QImage& image) { Glyphs()[FoldName(name)] = image; }

QImage LoadGlyph(std::string_view name) {
  const auto& glyphs = Glyphs();
  const auto it = glyphs.find(FoldName(name));
  return it == glyphs.end() ? QImage() : it->second;
}

}  // namespace qx
