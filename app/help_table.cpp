#include "app/help_table.h"

#include <iterator>

#include "control/glyphs.h"
#include "platform/resources.h"

namespace qx {
namespace {

using K = QKeySequence;
constexpr auto Ctrl = Qt::ControlModifier;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Alt = Qt::AltModifier;

THelpEntry Action(std::vector<QKeySequence> keys, const char* text) {
  return {THelpSource::Action, std::move(keys), -1, nullptr, text};
}
THelpEntry MapKey(std::vector<QKeySequence> keys, const char* label, const char* text) {
  return {THelpSource::MapKey, std::move(keys), -1, label, text};
}
THelpEntry Typed(std::vector<QKeySequence> keys, const char* text, const char* label = nullptr) {
  return {THelpSource::TypedKey, std::move(keys), -1, label, text};
}
THelpEntry Panel(int index, const char* text) { return {THelpSource::PanelButton, {}, index, nullptr, text}; }
THelpEntry Object(int index, const char* text) {
  return {THelpSource::ObjectButton, {}, index, nullptr, text};
}
THelpEntry Mouse(const char* gesture, const char* text) {
  return {THelpSource::Mouse, {}, -1, gesture, text};
}
THelpEntry Other(const char* button, const char* text, std::string_view glyph = {}) {
  return {THelpSource::OtherButton, {}, -1, button, text, glyph};
}
THelpEntry Filter(std::vector<QKeySequence> keys, const char* text, const char* label = nullptr) {
  return {THelpSource::FilterKey, std::move(keys), -1, label, text};
}

}  // namespace

const std::vector<THelpSection>& HelpTable() {
  static const std::vector<THelpSection> table = {
      {"Клавиши",
       {
           Action({K(Ctrl | Qt::Key_A)}, "Вся карта"),
           Action({K(Ctrl | Qt::Key_B)}, "Предыдущий фрагмент"),
           Action({K(Ctrl | Qt::Key_I)}, "Крупнее"),
           Action({K(Ctrl | Qt::Key_O)}, "Мельче"),
           Action({K(Ctrl | Qt::Key_R)}, "Перерисовать карту"),
           Action({K(Ctrl | Qt::Key_T)}, "Фильтр: какие классы и виды объектов рисовать"),
           Action({K(Ctrl | Qt::Key_G)}, "Перейти к координатам: центр карты в точке, заданной в градусах"),
           Action({K(Ctrl | Qt::Key_F)},
                  "Поиск: улица, река, вершина, населённый пункт по названию или его слову"),
           Typed({K(Ctrl | Qt::Key_N)}, "Следующий найденный объект"),
           Typed({K(Ctrl | Qt::Key_P)}, "Предыдущий найденный объект"),
           Typed({K(Ctrl | Qt::Key_V)}, "Показать текущий найденный объект"),
           Typed({K(Ctrl | Qt::Key_C)}, "Забыть найденные объекты"),
           Typed({K(Ctrl | Qt::Key_L)}, "Измерение расстояния: начать или закончить"),
           Typed({K(Qt::Key_Backspace)}, "При измерении: убрать последнюю точку"),
           Typed({K(Qt::Key_Escape)}, "Закончить измерение; во время рисования — прервать его"),
           Typed({K(Alt | Qt::Key_1), K(Alt | Qt::Key_2)}, "Страница «Объект» или «Город»"),
           Typed({K(Qt::Key_Return)}, "На странице «Город»: показать выбранный населённый пункт", "Enter"),
           MapKey({K(Qt::Key_Left), K(Qt::Key_Up), K(Qt::Key_Right), K(Qt::Key_Down)}, "← ↑ → ↓",
                  "Сдвинуть карту на четверть окна (когда карта в фокусе)"),
           MapKey({K(Shift | Qt::Key_Left), K(Shift | Qt::Key_Up), K(Shift | Qt::Key_Right),
                   K(Shift | Qt::Key_Down)},
                  "Shift + стрелка", "Сдвинуть карту на целое окно"),
           MapKey({K(Ctrl | Qt::Key_Left), K(Ctrl | Qt::Key_Up), K(Ctrl | Qt::Key_Right),
                   K(Ctrl | Qt::Key_Down)},
                  "Ctrl + стрелка", "Сдвинуть карту до её края"),
           MapKey({K(Qt::Key_Plus), K(Shift | Qt::Key_Plus), K(Qt::Key_Equal)}, "+", "Крупнее"),
           MapKey({K(Qt::Key_Minus)}, "-", "Мельче"),
           MapKey({K(Qt::Key_Home)}, nullptr, "Вся карта"),
           Action({K(Qt::Key_F1)}, "Эта справка"),
           Action({K(Ctrl | Qt::Key_Q)}, "Выход"),
       }},
      {"Кнопки",
       {
           Panel(0, "Вернуться к предыдущему фрагменту"),
           Panel(1, "Сдвинуть карту вверх на четверть окна (с Shift — на окно, с Ctrl — до края)"),
           Panel(2, "Показать всю карту"),
           Panel(3, "Крупнее"),
           Panel(4, "Напечатать текущий фрагмент (спросив масштаб печати)"),
           Panel(5, "Сдвинуть карту влево (с Shift — на окно, с Ctrl — до края)"),
           Panel(6, "Сдвинуть карту вниз (с Shift — на окно, с Ctrl — до края)"),
           Panel(7, "Сдвинуть карту вправо (с Shift — на окно, с Ctrl — до края)"),
           Panel(8, "Мельче"),
           Panel(9, "Выбрать, какие классы и виды объектов рисовать"),
           Object(0, "Предыдущий из найденных объектов"),
           Object(1, "Следующий из найденных объектов"),
           Object(2, "Показать найденный объект на карте"),
           Object(3, "Забыть найденные объекты"),
           Other("Настройка принтера", "Выбрать принтер или файл PDF для печати", kPrintSetupGlyph),
           Other("«О программе»", "Название, версия и авторы"),
       }},
      {"Окно «Фильтр» (список классов)",
       {
           Filter({K(Qt::Key_Return)}, "Инвертировать выделенные классы: показанные скрыть, скрытые показать",
                  "Enter"),
           Filter({K(Qt::Key_Plus)}, "Установить: показывать выделенные классы", "+"),
           Filter({K(Qt::Key_Minus)}, "Сбросить: не показывать выделенные классы", "-"),
           Filter({K(Ctrl | Qt::Key_Return)}, "Применить и закрыть окно, как «Закрыть»", "Ctrl + Enter"),
           Filter({K(Qt::Key_Escape)}, "Закрыть окно без изменений, как «Отменить»"),
           Mouse("Двойной щелчок по классу", "Показать или скрыть этот класс"),
       }},
      {"Мышь",
       {
           Mouse("Щелчок", "Что здесь: объекты под указателем, ближайший первым"),
           Mouse("Рамка левой кнопкой", "Показать то, что в рамке"),
           Mouse("Колесо", "Крупнее или мельче вокруг указателя; несколько быстрых шагов — один шаг назад"),
           Mouse("Средняя кнопка, протянуть", "Сдвинуть карту вслед за указателем"),
           Mouse(
               "Правая кнопка",
               "Меню: «Закрыть», «Расстояние», «Копировать координаты», «Перейти к координатам…», «Градусы»"),
           Mouse("Ctrl + правая кнопка", "Сдвинуть карту так, чтобы точка встала в центр"),
           Mouse("Щелчок при измерении", "Добавить точку ломаной"),
           Mouse("Щелчок на обзорной карте", "Показать это место на карте"),
           Mouse("Двойной щелчок в списке городов", "Показать населённый пункт на карте"),
       }},
  };
  return table;
}

QIcon HelpEntryIcon(const THelpEntry& entry) {
  std::string_view glyph;
  if (entry.Source == THelpSource::PanelButton && entry.Index >= 0 &&
      entry.Index < int(std::size(kPanelGlyphs)))
    glyph = kPanelGlyphs[entry.Index];
  else if (entry.Source == THelpSource::ObjectButton && entry.Index >= 0 &&
           entry.Index < int(std::size(kObjectGlyphs)))
    glyph = kObjectGlyphs[entry.Index];
  else if (entry.Source == THelpSource::OtherButton)
    glyph = entry.Glyph;
  if (glyph.empty()) return {};
  RegisterControlResources();
  return GlyphIcon(LoadGlyph(glyph));
}

QString HelpEntryLabel(const THelpEntry& entry) {
  if (entry.Label) return QString::fromUtf8(entry.Label);
  switch (entry.Source) {
    case THelpSource::PanelButton:
      return HintText(kPanelHintBase + entry.Index).replace('\n', ' ').simplified();
    case THelpSource::ObjectButton:
      return HintText(kObjectHintBase + entry.Index).replace('\n', ' ').simplified();
    default: break;
  }
  QStringList keys;
  for (const QKeySequence& k : entry.Keys) keys << k.toString(QKeySequence::NativeText);
  return keys.join(QStringLiteral(", "));
}

}  // namespace qx
