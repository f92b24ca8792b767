#include "control/osm_values.h"

#include <QHash>

namespace qx {

namespace {

const QHash<QString, QString>& Words() {
  static const QHash<QString, QString> words = [] {
    const char* const pairs[][2] = {
        // place
        {"city", "город"},
        {"town", "город"},
        {"village", "село, деревня"},
        {"hamlet", "хутор"},
        {"suburb", "район города"},
        {"quarter", "квартал"},
        {"neighbourhood", "микрорайон"},
        {"isolated_dwelling", "отдельный дом"},
        {"locality", "урочище"},
        {"farm", "ферма"},
        {"island", "остров"},
        {"islet", "островок"},
        // highway
        {"motorway", "автомагистраль"},
        {"motorway_link", "съезд автомагистрали"},
        {"trunk", "скоростная дорога"},
        {"trunk_link", "съезд скоростной дороги"},
        {"primary", "дорога первого класса"},
        {"primary_link", "съезд дороги первого класса"},
        {"secondary", "дорога второго класса"},
        {"secondary_link", "съезд дороги второго класса"},
        {"tertiary", "дорога третьего класса"},
        {"tertiary_link", "съезд дороги третьего класса"},
        {"unclassified", "местная дорога"},
        {"residential", "жилая улица"},
        {"living_street", "жилая зона"},
        {"service", "служебный проезд"},
        {"pedestrian", "пешеходная улица"},
        {"track", "полевая дорога"},
        {"path", "тропа"},
        {"footway", "пешеходная дорожка"},
        {"cycleway", "велодорожка"},
        {"bridleway", "конная тропа"},
        {"steps", "лестница"},
        {"road", "дорога"},
        // railway
        {"rail", "железная дорога"},
        {"light_rail", "лёгкое метро"},
        {"subway", "метро"},
        {"tram", "трамвай"},
        {"narrow_gauge", "узкоколейка"},
        {"funicular", "фуникулёр"},
        {"station", "станция"},
        {"halt", "остановочный пункт"},
        {"abandoned", "заброшенная"},
        {"disused", "недействующая"},
        // waterway
        {"river", "река"},
        {"stream", "ручей"},
        {"canal", "канал"},
        {"ditch", "канава"},
        {"drain", "водоотвод"},
        {"riverbank", "берег реки"},
        {"waterfall", "водопад"},
        {"dam", "плотина"},
        {"weir", "водослив"},
        // natural
        {"peak", "вершина"},
        {"saddle", "седловина"},
        {"volcano", "вулкан"},
        {"ridge", "хребет"},
        {"cliff", "обрыв"},
        {"water", "водоём"},
        {"wood", "лес"},
        {"scrub", "кустарник"},
        {"heath", "пустошь"},
        {"grassland", "луг"},
        {"wetland", "болото"},
        {"glacier", "ледник"},
        {"bare_rock", "скалы"},
        {"scree", "осыпь"},
        {"sand", "песок"},
        {"beach", "пляж"},
        {"spring", "родник"},
        {"cave_entrance", "вход в пещеру"},
        {"coastline", "береговая линия"},
        {"bay", "залив"},
        // landuse
        {"forest", "лес"},
        {"meadow", "луг"},
        {"farmland", "пашня"},
        {"farmyard", "двор фермы"},
        {"orchard", "сад"},
        {"vineyard", "виноградник"},
        {"grass", "газон"},
        {"allotments", "огороды"},
        {"cemetery", "кладбище"},
        {"industrial", "промышленная зона"},
        {"commercial", "деловой район"},
        {"retail", "торговый район"},
        {"quarry", "карьер"},
        {"landfill", "свалка"},
        {"reservoir", "водохранилище"},
        {"basin", "бассейн"},
        {"military", "военная территория"},
        {"recreation_ground", "зона отдыха"},
        {"construction", "стройка"},
        {"brownfield", "пустырь"},
        {"greenfield", "участок под застройку"},
        {"railway", "железнодорожная полоса"},
        // boundary, leisure, aeroway, power
        {"administrative", "административная"},
        {"national_park", "национальный парк"},
        {"protected_area", "охраняемая территория"},
        {"park", "парк"},
        {"nature_reserve", "заповедник"},
        {"garden", "сад"},
        {"pitch", "спортивная площадка"},
        {"golf_course", "поле для гольфа"},
        {"stadium", "стадион"},
        {"aerodrome", "аэродром"},
        {"helipad", "вертолётная площадка"},
        {"runway", "взлётная полоса"},
        {"line", "ЛЭП"},
        {"minor_line", "линия электропередачи"},
        {"tower", "опора"},
        {"substation", "подстанция"},
        {"lake", "озеро"},
        {"pond", "пруд"},
    };
    QHash<QString, QString> h;
    for (const auto& p : pairs) h.insert(QString::fromUtf8(p[0]), QString::fromUtf8(p[1]));
    return h;
  }();
  return words;
}

}  // namespace

QString RussianOsmWord(const QString& value) { return Words().value(value); }

QString ShownAttributeValue(const QString& label, const QString& value) {
  // Only a type holds OpenStreetMap's words; a name that happens to be one ("Park")
  // or a number stays.
  if (!label.endsWith(QLatin1Char(':')) || !label.startsWith(QString::fromUtf8("Тип"))) return value;
  const QString word = RussianOsmWord(value);
  return word.isEmpty() ? value : word;
}

}  // namespace qx
