/*
 * Turns hand-written tables of classes, attributes, value texts and symbol pictures into the
 * records of a ClassifierData. The constructor does all the work: it sorts the classes by code and
 * kind, converts the UTF-8 texts to CP1251, packs the pictures into bits and notes where each
 * entry landed. The lookup methods afterwards just read those notes or the class table itself. Two
 * numberings of classes run side by side, the Cls value (table row and drawing order) and the
 * position in the sorted table, and index_ leads from the first to the second. The tables must
 * keep the order of their enums, because the code uses enum values as row numbers.
 */
#include "tools/demo/demo_classifier.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <stdexcept>

#include "classifier/cp1251.h"

namespace qx::gen {
namespace {

// Row numbers of kSymbols, so both lists must keep the same order. The value goes unchanged into
// the class record and thus selects an entry of data_.symbols. kSymbolCount must stay last because
// it sizes the picture table. Line, area and text classes also carry 0, the number of kChurch, so
// a symbol number means something only together with the kind.
enum Sym : std::uint8_t {
  kChurch,
  kChapel,
  kSchool,
  kHospital,
  kPost,
  kMonument,
  kFactory,
  kMine,
  kWindmill,
  kTower,
  kStation,
  kBridge,
  kAirfield,
  kWell,
  kSpring,
  kLighthouse,
  kTrig,
  kForester,
  kSymbolCount
};

// One row of the class catalogue. Rows are filled by position, so a field added or moved here has
// to be added or moved in each row of kClasses as well; many neighbouring fields share a type, and
// a swap between them would still compile.
struct ClassSpec {
  // Repeats the row's own number as a Cls; the constructor compares the two to detect a row that
  // is out of place.
  Cls id;
  // Exactly eight characters are read, without looking for a terminator, so a shorter code would
  // be read past its end. Codes may repeat between kinds: the sea area and the coastline both have
  // 31432000.
  const char* code;
  // In the table 1 marks classes with a point symbol, 2 lines, 3 filled areas and 4 lettering. It
  // is also the last part of the sort key, where it separates classes with equal codes.
  std::uint8_t kind;
  const char* name;  // UTF-8
  // Scale numbers are rounded square roots of the denominator, so a larger number means a smaller
  // scale. The literal 3000 used in several rows stands for 1:9,000,000 (3000 * 3000), between S4M
  // (2000) and ALL (65535); the 800 of the lakes is 1:640,000. Only the region names have a
  // minimum other than 0.
  std::uint16_t minScale, maxScale, thinScale;
  // Which of these carry a choice depends on the kind: area rows set pen, fill and outline, line
  // rows pen and width, point rows the symbol, text rows the font. The rest hold filler zeros,
  // which are not a "none" value: 0 is also kBlack, psSolid and kSolid.
  std::uint8_t color, symbol, pen, width, fill, outline, fontStyle, fontSize;
};

// Font style bits of text classes.
constexpr std::uint8_t kStrike = 1, kUnder = 2, kItalic = 4, kBold = 8;

// Colour indexes of the screen palette.
[[maybe_unused]] constexpr std::uint8_t kBlack = 0, kMaroon = 1, kGreen = 2, kOlive = 3, kNavy = 4,
                                        kPurple = 5, kTeal = 6, kGrey = 7, kRed = 9, kLime = 10, kYellow = 11,
                                        kBlue = 12, kCyan = 14, kWhite = 15, kDarkRed = 25, kDarkYellow = 27,
                                        kDarkGrey = 24;
// Fill indexes: 0..7 brushes, 8 + n pattern n.
constexpr std::uint8_t kSolid = 0, kClear = 1, kHorizontal = 2, kVertical = 3, kFDiag = 4, kBDiag = 5,
                       kCross = 6, kDiagCross = 7;
// Patterns follow directly after the eight brushes, so Pattern(0) is 8 and Pattern(9) is 17. The
// sum is an int, and the cast brings it back to the byte stored in the class record.
constexpr std::uint8_t Pattern(int n) { return std::uint8_t(8 + n); }
// Pen styles.
constexpr std::uint8_t psSolid = 0, psDash = 1, psDot = 2, psDashDot = 3, psDashDotDot = 4, psClear = 5,
                       psInsideFrame = 6, psSolid2 = 7;

// Short names that keep the columns of the class table narrow. The attribute silences warnings for
// names no row uses, such as S25.
[[maybe_unused]] constexpr std::uint16_t S25 = kScale25k, S50 = kScale50k, S100 = kScale100k,
                                         S200 = kScale200k, S500 = kScale500k, S1M = kScale1M, S2M = kScale2M,
                                         S4M = kScale4M, ALL = kScaleAll;

// clang-format off
const ClassSpec kClasses[] = {
  // id                  code        kind name                                   min  max   thin  colour      sym  pen            w  fill          outline  style  size
  {Cls::Meadow,          "71211200", 3, "Луга",                                   0, S1M,   0,    kGreen,      0, psClear,       1, Pattern(10),  kGreen,  0, 0},
  {Cls::Conifer,         "71111110", 3, "Лес хвойный",                            0, 3000,  S200, kLime,       0, psClear,       1, Pattern(9),   kGreen,  0, 0},
  {Cls::Broadleaf,       "71111120", 3, "Лес лиственный",                         0, 3000,  S200, kLime,       0, psClear,         1, Pattern(16),  kGreen,  0, 0},
  {Cls::Mixed,           "71111210", 3, "Лес смешанный",                          0, 3000,  S200, kGreen,      0, psClear,       1, Pattern(14),  kGreen,  0, 0},
  {Cls::Sparse,          "71113000", 3, "Редколесье",                             0, S500,  0,    kGreen,      0, psDot,         1, Pattern(12),  kGreen,  0, 0},
  {Cls::Shrub,           "71123000", 3, "Кустарники",                             0, S500,  0,    kOlive,      0, psClear,       1, Pattern(13),  kOlive,  0, 0},
  {Cls::Glade,           "71300000", 3, "Поляны и вырубки",                       0, 3000,  0,    kWhite,      0, psClear,       1, Pattern(0),   kGreen,  0, 0},
  {Cls::Reserve,         "73100000", 3, "Заповедники",                            0, S2M,   S500, kGreen,      0, psDashDotDot,  2, kVertical,    kGreen,  0, 0},
  {Cls::Orchard,         "71400000", 3, "Сады",                                   0, S100,  0,    kGreen,      0, psSolid,       1, Pattern(7),   kGreen,  0, 0},
  {Cls::Marsh,           "72310000", 3, "Болота",                                 0, S2M,   0,    kBlue,       0, psClear,       1, kHorizontal,  kBlue,   0, 0},
  {Cls::Sand,            "72500000", 3, "Пески",                                  0, S1M,   0,    kDarkYellow, 0, psClear,       1, Pattern(6),   kOlive,  0, 0},
  {Cls::Stones,          "72600000", 3, "Каменистые россыпи",                     0, S500,  0,    kGrey,       0, psClear,       1, Pattern(18),  kGrey,   0, 0},
  {Cls::Cemetery,        "53600000", 3, "Кладбища",                               0, S50,   0,    kBlack,      0, psSolid,       1, kCross,       kBlack,  0, 0},
  {Cls::Hamlet,          "42200000", 3, "Сельские поселения малые",               0, S500,  350,  kBlack,      0, psInsideFrame, 1, kClear,       kBlack,  0, 0},
  {Cls::Village,         "42100000", 3, "Сельские поселения крупные",             0, S1M,   450,  kDarkYellow, 0, psSolid,       1, Pattern(9),   kBlack,  0, 0},
  {Cls::Urban,           "41200000", 3, "Посёлки городского типа",                0, S2M,   600,  kYellow,     0, psSolid,       1, Pattern(9),   kBlack,  0, 0},
  {Cls::Town,            "41100000", 3, "Города",                                 0, ALL,   1000, kYellow,     0, psSolid,       1, kSolid,       kBlack,  0, 0},
  {Cls::City,            "41000000", 3, "Крупные города",                         0, ALL,   S4M,  kYellow,     0, psSolid,       2, kSolid,       kBlack,  0, 0},
  {Cls::BlockFireProof,  "44100000", 3, "Кварталы с огнестойкими строениями",     0, S100,  0,    kBlack,      0, psSolid,       1, kFDiag,       kBlack,  0, 0},
  {Cls::BlockWooden,     "44200000", 3, "Кварталы с неогнестойкими строениями",   0, S100,  0,    kDarkGrey,   0, psSolid,       1, kBDiag,       kDarkGrey, 0, 0},
  {Cls::BlockIndustrial, "44300000", 3, "Промышленные зоны",                      0, S100,  0,    kPurple,     0, psSolid,       1, kDiagCross,   kPurple, 0, 0},
  {Cls::Sea,             "31432000", 3, "Море",                                   0, ALL,   0,    kCyan,       0, psClear,       1, Pattern(9),   kBlue,   0, 0},
  {Cls::Island,          "31300000", 3, "Острова",                                0, ALL,   0,    kWhite,      0, psSolid,       1, Pattern(0),   kNavy,   0, 0},
  {Cls::Lake,            "31120000", 3, "Озёра",                                  0, 3000,  800,  kCyan,       0, psSolid,       1, Pattern(9),   kBlue,   0, 0},
  {Cls::Reservoir,       "31131000", 3, "Водохранилища",                          0, ALL,   1200, kCyan,       0, psSolid,       1, Pattern(9),   kBlue,   0, 0},
  {Cls::Pond,            "31132000", 3, "Пруды",                                  0, S100,  0,    kCyan,       0, psSolid,       1, Pattern(1),   kBlue,   0, 0},
  {Cls::Contour,         "21110000", 2, "Горизонтали основные",                   0, S200,  S50,  kMaroon,     0, psSolid,       1, 0,            0,       0, 0},
  {Cls::ContourThick,    "21120000", 2, "Горизонтали утолщённые",                 0, S500,  S200, kMaroon,     0, psSolid,       2, 0,            0,       0, 0},
  {Cls::Stream,          "31410000", 2, "Ручьи",                                  0, S200,  0,    kBlue,       0, psSolid,       1, 0,            0,       0, 0},
  {Cls::RiverSmall,      "31420000", 2, "Реки малые",                             0, S1M,   0,    kBlue,       0, psSolid,       1, 0,            0,       0, 0},
  {Cls::RiverMedium,     "31430000", 2, "Реки средние",                           0, 3000,  S1M,  kBlue,       0, psSolid,       2, 0,            0,       0, 0},
  {Cls::RiverLarge,      "31440000", 2, "Реки крупные",                           0, ALL,   S2M,  kBlue,       0, psSolid,       3, 0,            0,       0, 0},
  {Cls::Coastline,       "31432000", 2, "Береговая линия",                        0, ALL,   S1M,  kNavy,       0, psSolid,       2, 0,            0,       0, 0},
  {Cls::StateBorder,     "82100000", 2, "Государственная граница",                0, ALL,   S2M,  kPurple,     0, psDashDot,     4, 0,            0,       0, 0},
  {Cls::RegionBorder,    "82200000", 2, "Границы областей",                       0, 3000,  S1M,  kPurple,     0, psDashDotDot,  2, 0,            0,       0, 0},
  {Cls::NarrowGauge,     "51200000", 2, "Узкоколейные железные дороги",           0, S500,  0,    kGrey,       0, psInsideFrame, 2, 0,            0,       0, 0},
  {Cls::PowerLine,       "54100000", 2, "Линии электропередачи",                  0, S200,  0,    kGrey,       0, psDashDotDot,  1, 0,            0,       0, 0},
  {Cls::Path,            "61600000", 2, "Тропы",                                  0, S50,   0,    kBlack,      0, psDot,         1, 0,            0,       0, 0},
  {Cls::Track,           "61500000", 2, "Грунтовые дороги",                       0, S200,  0,    kBlack,      0, psDash,        1, 0,            0,       0, 0},
  {Cls::Street,          "61700000", 2, "Улицы",                                  0, S50,   0,    kDarkGrey,   0, psSolid,       1, 0,            0,       0, 0},
  {Cls::LocalRoad,       "61400000", 2, "Местные дороги",                         0, S500,  S200, kBlack,      0, psSolid,       2, 0,            0,       0, 0},
  {Cls::RegionalRoad,    "61300000", 2, "Областные дороги",                       0, S2M,   S500, kDarkRed,    0, psSolid,       3, 0,            0,       0, 0},
  {Cls::MainRoad,        "61200000", 2, "Главные дороги",                         0, 3000,  S1M,  kRed,        0, psSolid,       3, 0,            0,       0, 0},
  {Cls::Highway,         "61100000", 2, "Автомагистрали",                         0, ALL,   S2M,  kRed,        0, psSolid,       5, 0,            0,       0, 0},
  {Cls::Railway,         "51100000", 2, "Железные дороги",                        0, ALL,   S1M,  kBlack,      0, psSolid2,      3, 0,            0,       0, 0},
  {Cls::Church,          "43100000", 1, "Церкви",                                 0, S200,  0,    kBlack,      kChurch,     0, 1, 0, 0, 0, 0},
  {Cls::Chapel,          "43110000", 1, "Часовни",                                0, S100,  0,    kBlack,      kChapel,     0, 1, 0, 0, 0, 0},
  {Cls::School,          "43200000", 1, "Школы",                                  0, S50,   0,    kNavy,       kSchool,     0, 1, 0, 0, 0, 0},
  {Cls::Hospital,        "43300000", 1, "Больницы",                               0, S100,  0,    kRed,        kHospital,   0, 1, 0, 0, 0, 0},
  {Cls::PostOffice,      "43400000", 1, "Почтовые отделения",                     0, S50,   0,    kNavy,       kPost,       0, 1, 0, 0, 0, 0},
  {Cls::Monument,        "43500000", 1, "Памятники",                              0, S100,  0,    kBlack,      kMonument,   0, 1, 0, 0, 0, 0},
  {Cls::Factory,         "52100000", 1, "Заводы и фабрики",                       0, S200,  0,    kBlack,      kFactory,    0, 1, 0, 0, 0, 0},
  {Cls::Mine,            "52200000", 1, "Шахты и рудники",                        0, S200,  0,    kBlack,      kMine,       0, 1, 0, 0, 0, 0},
  {Cls::Windmill,        "52300000", 1, "Ветряные мельницы",                      0, S100,  0,    kBlack,      kWindmill,   0, 1, 0, 0, 0, 0},
  {Cls::Tower,           "52400000", 1, "Радио- и телевышки",                     0, S500,  0,    kBlack,      kTower,      0, 1, 0, 0, 0, 0},
  {Cls::Station,         "51300000", 1, "Железнодорожные станции",                0, S1M,   0,    kBlack,      kStation,    0, 1, 0, 0, 0, 0},
  {Cls::Bridge,          "61900000", 1, "Мосты",                                  0, S100,  0,    kBlack,      kBridge,     0, 1, 0, 0, 0, 0},
  {Cls::Airfield,        "62100000", 1, "Аэродромы",                              0, S2M,   0,    kNavy,       kAirfield,   0, 1, 0, 0, 0, 0},
  {Cls::Well,            "31500000", 1, "Колодцы",                                0, S50,   0,    kBlue,       kWell,       0, 1, 0, 0, 0, 0},
  {Cls::Spring,          "31510000", 1, "Родники",                                0, S100,  0,    kBlue,       kSpring,     0, 1, 0, 0, 0, 0},
  {Cls::Lighthouse,      "31600000", 1, "Маяки",                                  0, S1M,   0,    kBlack,      kLighthouse, 0, 1, 0, 0, 0, 0},
  {Cls::Trig,            "11100000", 1, "Пункты геодезической сети",              0, S200,  0,    kBlack,      kTrig,       0, 1, 0, 0, 0, 0},
  {Cls::Forester,        "71500000", 1, "Дома лесников",                          0, S100,  0,    kGreen,      kForester,   0, 1, 0, 0, 0, 0},
  {Cls::SeaName,         "91100000", 4, "Названия морей",                         0, ALL,   0,    kNavy,       0, 0, 1, 0, 0, kItalic | kBold, 20},
  {Cls::BayName,         "91110000", 4, "Названия заливов",                       0, S4M,   0,    kNavy,       0, 0, 1, 0, 0, kItalic, 11},
  {Cls::RegionName,      "91200000", 4, "Названия областей",                      S500, S2M, 0,   kPurple,     0, 0, 1, 0, 0, kBold | kUnder, 12},
  {Cls::RiverName,       "91300000", 4, "Названия рек",                           0, S1M,   0,    kBlue,       0, 0, 1, 0, 0, kItalic, 9},
  {Cls::StreamName,      "91310000", 4, "Названия малых рек",                     0, S500,  0,    kBlue,       0, 0, 1, 0, 0, kItalic, 0},
  {Cls::HillName,        "91400000", 4, "Названия гор",                           0, S500,  0,    kBlack,      0, 0, 1, 0, 0, kBold, 8},
  {Cls::HeightMark,      "91410000", 4, "Отметки высот",                          0, S200,  0,    kBlack,      0, 0, 1, 0, 0, 0, 7},
  {Cls::ForestName,      "91500000", 4, "Названия лесных массивов",               0, S1M,   0,    kGreen,      0, 0, 1, 0, 0, kItalic, 9},
  {Cls::TractName,       "91600000", 4, "Названия урочищ",                        0, S100,  0,    kBlack,      0, 0, 1, 0, 0, kItalic | kStrike, 0},
};
// clang-format on
static_assert(sizeof(kClasses) / sizeof(kClasses[0]) == std::size_t(Cls::Count), "one record per class");

// One row of the attribute catalogue, copied field by field into a TAttrRecord by the constructor.
struct AttrSpec {
  Attr id;
  // Two characters; they are copied singly into the record, without a terminator, and also fix the
  // order of the rows.
  const char* code;
  const char* name;
  // 'C' marks attributes whose value is one of the coded texts in kValues: status, surface,
  // electrification and species.
  char type;
};
// The constructor uses the Attr value as the row number, so rows must follow the enum. Codes must
// rise strictly as well, though gaps are fine: "05" is followed by "09". A new attribute therefore
// needs a place that satisfies both orders, in the enum and here.
const AttrSpec kAttrs[] = {
    {Attr::Elevation, "01", "Абсолютная высота, м", 'N'},
    {Attr::StructureHeight, "02", "Высота сооружения, м", 'N'},
    {Attr::Population, "03", "Население, чел.", 'N'},
    {Attr::PopulationK, "04", "Население, тыс. чел.", 'N'},
    {Attr::Status, "05", "Административное значение", 'C'},
    {Attr::Name, "09", "Название", 'T'},
    {Attr::RoadNumber, "10", "Номер дороги", 'T'},
    {Attr::RoadWidth, "11", "Ширина проезжей части, м", 'N'},
    {Attr::Surface, "12", "Покрытие", 'C'},
    {Attr::Tracks, "20", "Число путей", 'N'},
    {Attr::Electrified, "21", "Электрификация", 'C'},
    {Attr::RiverWidth, "30", "Ширина реки, м", 'N'},
    {Attr::Depth, "31", "Глубина, м", 'N'},
    {Attr::Species, "40", "Преобладающая порода", 'C'},
    {Attr::TreeHeight, "41", "Средняя высота деревьев, м", 'N'},
    {Attr::ContourLevel, "50", "Отметка горизонтали, м", 'N'},
    {Attr::BridgeLength, "60", "Длина моста, м", 'N'},
};
// The array takes its size from its rows, so a forgotten row makes it shorter than the enum and
// stops the build here. The check compares counts, not order.
static_assert(sizeof(kAttrs) / sizeof(kAttrs[0]) == std::size_t(Attr::Count), "one record per attribute");

// Indexed by Value, so the order must follow that enum: four kinds of settlement status, four road
// surfaces, two states of electrification, five tree species. Swapping two texts would silently
// give both codes the wrong meaning, since nothing compares them with the enum.
const char* const kValues[] = {"столица",
                               "центр области",
                               "центр района",
                               "населённый пункт",
                               "асфальт",
                               "бетон",
                               "гравий",
                               "грунт",
                               "электрифицирована",
                               "не электрифицирована",
                               "сосна",
                               "ель",
                               "берёза",
                               "дуб",
                               "осина"};
// Without this match the constructor's loop up to Value::Count could read past the end of the
// table.
static_assert(sizeof(kValues) / sizeof(kValues[0]) == std::size_t(Value::Count), "one text per value");

// 16 x 16 symbols, '#' drawn; the anchor is the pixel placed on the object's position.
struct SymbolArt {
  // Column and row counted from 0 at the top left. A church has 7, 15, the middle of its bottom
  // row, so the building stands on the position; a well has 7, 7 and is centred on it.
  std::uint8_t anchorX, anchorY;
  // Sixteen strings from top to bottom, sixteen characters each. kSymbols has a fixed size, so a
  // missing picture would not stop the build: its row pointers would be null and MakeSymbol would
  // read through them. Add the picture together with the Sym value.
  const char* rows[16];
};
// clang-format off
const SymbolArt kSymbols[kSymbolCount] = {
  {7, 15, {"................",".......#........","......###.......",".......#........",".......#........","......###.......",
           ".....#####......","....##...##.....","....#.....#.....","....#..#..#.....","....#.###.#.....","....#..#..#.....",
           "....#..#..#.....","....#.....#.....","....#######.....","...#########...."}},          // church
  {7, 14, {"................","................",".......#........","......###.......",".......#........",".......#........",
           "......###.......",".....#...#......",".....#...#......",".....#...#......",".....#...#......",".....#...#......",
           ".....#...#......","....#######.....","................","................"}},          // chapel
  {7, 12, {"................","................","................",".......#........","......###.......",".....#####......",
           "....#######.....","...#########....","....#.....#.....","....#.##..#.....","....#.##..#.....","....#.....#.....",
           "....#######.....","................","................","................"}},          // school
  {7, 7,  {"................","................","......###.......","......###.......","......###.......","......###.......",
           "..###########...","..###########...","..###########...","......###.......","......###.......","......###.......",
           "......###.......","................","................","................"}},          // hospital
  {7, 7,  {"................","................","................","..###########...","..##.......##...","..#.#.....#.#...",
           "..#..#...#..#...","..#...#.#...#...","..#....#....#...","..#.........#...","..#.........#...","..###########...",
           "................","................","................","................"}},          // post office
  {7, 15, {"................",".......#........","......###.......","......###.......",".......#........",".......#........",
           ".......#........",".......#........","......###.......","......###.......","......###.......",".....#####......",
           ".....#####......","....#######.....","...#########....","...#########...."}},          // monument
  {7, 15, {"......##........","......##........",".......##.......","........#.......",".......###......",".......###......",
           ".......###......",".......###......",".......###......",".......###......","......#####.....","......#####.....",
           ".....#######....",".....#######....","....#########...","....#########..."}},          // factory chimney
  {7, 8,  {"................","................","................","................","..#.........#...","...#.......#....",
           "....#.....#.....",".....#...#......","......#.#.......",".......#........","......#.#.......",".....#...#......",
           "....#.....#.....","...###...###....","................","................"}},          // mine
  {7, 15, {"................","..#.........#...","...#.......#....","....#.....#.....",".....#...#......","......###.......",
           "......###.......",".....#.#.#......","....#..#..#.....","...#...#...#....","..#....#....#...","......###.......",
           ".....#...#......",".....#...#......",".....#...#......","....#######....."}},          // windmill
  {7, 15, {".......#........",".......#........","......#.#.......","......#.#.......","......###.......",".....#.#.#......",
           ".....#.#.#......",".....#####......","....#..#..#.....","....#..#..#.....","....#######.....","...#...#...#....",
           "...#...#...#....","..###########...","..#....#....#...","..#....#....#..."}},          // tower
  {7, 7,  {"................","................","................","................","..###########...","..#.........#...",
           "..#.#######.#...","..#.#######.#...","..#.#######.#...","..#.........#...","..###########...","................",
           "................","................","................","................"}},          // station
  {7, 7,  {"................","................","................","................","..#.........#...","...#.......#....",
           "...#########....","................","................","...#########....","...#.......#....","..#.........#...",
           "................","................","................","................"}},          // bridge
  {7, 7,  {".......#........",".......#........","......###.......","......###.......",".....#####......","...#########....",
           ".##############.","#######.#######.","......###.......","......###.......","......###.......",".....#####......",
           "....#######.....","................","................","................"}},          // airfield
  {7, 7,  {"................","................","................","................",".....#####......","....#.....#.....",
           "...#.......#....","...#...#...#....","...#..###..#....","...#...#...#....","....#.....#.....",".....#####......",
           "................","................","................","................"}},          // well
  {7, 7,  {"................","................","................","................","......###.......",".....#####......",
           "....##...##.....","....#.....#.....","....#..#..#.....","....#.....#.....","....##...##.....",".....#####......",
           "......###.......","................","................","................"}},          // spring
  {7, 15, {"......###.......",".....#####......","....#.###.#.....","......###.......","......#.#.......",".....##.##......",
           ".....#...#......",".....##.##......",".....#...#......","....##...##.....","....#.....#.....","....##...##.....",
           "...#.......#....","...##.....##....","..#############.","..#############."}},          // lighthouse
  {7, 8,  {"................","................","................","................",".......#........","......#.#.......",
           "......#.#.......",".....#...#......",".....#.#.#......","....#.....#.....","....#.....#.....","...#########....",
           "................","................","................","................"}},          // triangulation point
  {7, 13, {"................","................","................",".......#........","......###.......",".....#####......",
           "....#######.....","...#########....","....#.....#.....","....#.##..#.....","....#.##..#.....","....#.....#.....",
           "....#.....#.....","....#######.....","................","................"}},          // forester's house
};
// clang-format on

TSymbolRecord MakeSymbol(const SymbolArt& art) {
  // Packs the picture into one 16-bit word per row, with the leftmost column in the lowest bit.
  // Row 1 of the church has its mark in column 7 and gives 0x0080; row 2 has marks in columns 6 to
  // 8 and gives 0x01C0. The anchor is copied as it stands.
  TSymbolRecord s;
  s.AnchorX = art.anchorX;
  s.AnchorY = art.anchorY;
  for (int r = 0; r < 16; ++r) {
    // Starts empty for each row, so a row without marks yields 0 and no bits carry over from the
    // row above.
    std::uint16_t bits = 0;
    // Stops at the end of the string too, so a row that is too short counts as blank on the right;
    // characters beyond the sixteenth are ignored. Anything other than '#' leaves its bit clear.
    for (int c = 0; c < 16 && art.rows[r][c]; ++c)
      if (art.rows[r][c] == '#') bits = std::uint16_t(bits | (1u << c));
    s.Rows[std::size_t(r)] = bits;
  }
  return s;
}

// The allowed attributes of each kind of class, for the ".atr" records.
std::vector<Attr> AttrsOf(Cls c) {
  // The order inside each returned list matters, because the constructor writes the indexes into
  // the ".atr" record in just that order. Classes named in no case go on to the test after the
  // switch.
  switch (c) {
    case Cls::Hamlet:
    case Cls::Village:
    case Cls::Urban:
    case Cls::Town:
    // Population is allowed both in persons and in thousands; these are two separate attributes
    // with their own indexes.
    case Cls::City: return {Attr::Name, Attr::Population, Attr::PopulationK, Attr::Status};
    case Cls::Conifer:
    case Cls::Broadleaf:
    case Cls::Mixed: return {Attr::Species, Attr::TreeHeight};
    case Cls::Lake:
    case Cls::Reservoir:
    case Cls::Pond: return {Attr::Name, Attr::Depth};
    case Cls::Stream:
    case Cls::RiverSmall:
    case Cls::RiverMedium:
    case Cls::RiverLarge: return {Attr::Name, Attr::RiverWidth, Attr::Depth};
    case Cls::Path:
    case Cls::Track:
    case Cls::LocalRoad:
    case Cls::RegionalRoad:
    case Cls::MainRoad:
    // Streets are not in this group. They reach the end of the function and get an empty list.
    case Cls::Highway: return {Attr::RoadNumber, Attr::RoadWidth, Attr::Surface};
    case Cls::Railway:
    case Cls::NarrowGauge: return {Attr::Tracks, Attr::Electrified};
    case Cls::Contour:
    case Cls::ContourThick: return {Attr::ContourLevel};
    case Cls::Trig: return {Attr::Elevation};
    case Cls::Tower:
    case Cls::Factory:
    case Cls::Lighthouse: return {Attr::StructureHeight};
    case Cls::Bridge: return {Attr::BridgeLength};
    case Cls::Station: return {Attr::Name};
    default: break;
  }
  // Relies on the text classes standing last in Cls, from SeaName to TractName. A class of another
  // kind added after SeaName would be given the name attribute here. Height marks fall under this
  // rule too and carry their figure as Name, not as Elevation.
  if (c >= Cls::SeaName) return {Attr::Name};
  // An empty list is a normal result, for example for meadows or the coastline; the ".atr" record
  // of such a class then holds just code and kind, followed by 255s.
  return {};
}

}  // namespace

// Builds everything in one go: classes in sorted order, then attributes, value texts and symbols,
// and last the per-class attribute and code records in the same sorted order as the classes.
// Throws std::logic_error if the class or attribute table is out of order, so a finished object
// has passed both checks.
DemoClassifier::DemoClassifier() {
  const std::size_t n = std::size_t(Cls::Count);
  // Sort the catalogue by class key: the order of the classifier's table.
  std::vector<std::size_t> order(n);
  // Begins with the row numbers 0 to n - 1, which are also the Cls values. Sorting these numbers
  // instead of the rows leaves kClasses in drawing order.
  std::iota(order.begin(), order.end(), 0);
  // Eight code characters followed by the kind as a ninth. The kind decides between equal codes:
  // the coastline (kind 2) comes before the sea (kind 3), both 31432000. No two rows share a whole
  // key, so the result does not depend on how std::sort treats equal elements.
  auto key = [](const ClassSpec& s) { return std::string(s.code, 8) + char(s.kind); };
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return key(kClasses[a]) < key(kClasses[b]); });
  // Sized beforehand because the loop below fills it in sorted order, that is, at scattered Cls
  // positions.
  index_.assign(n, 0);
  for (std::size_t pos = 0; pos < n; ++pos) {
    const ClassSpec& s = kClasses[order[pos]];
    // The static_assert on kClasses proves just the number of rows; this proves their order.
    // index_, the priority and KindOf all treat the row number as the Cls value, so a misplaced
    // row would otherwise mix up classes without notice.
    if (std::size_t(s.id) != order[pos]) throw std::logic_error("class catalogue out of order");
    // The inverse of order: order leads from position to Cls, index_ from Cls to position. Trig
    // has Cls value 61 but the lowest code, 11100000, so index_[61] is 0; Contour, value 26, comes
    // next and gets 1. Positions are kept in one byte, which limits the catalogue to 256 classes.
    index_[order[pos]] = std::uint8_t(pos);
    TClassRecord rec;
    // Copies the eight characters without a terminator; the code field has a fixed length.
    std::memcpy(rec.ClassCode.data(), s.code, 8);
    rec.Kind = s.kind;
    // Keeps the drawing order inside the sorted table: the priority is the Cls value, so Meadow
    // has 0 and TractName 71. Moving a class within the enum changes it.
    rec.Priority = std::uint8_t(order[pos]);
    rec.MinScale = s.minScale;
    rec.MaxScale = s.maxScale;
    rec.ThinScale = s.thinScale;
    rec.Color = s.color;
    // A number in data_.symbols, which is filled further down in the order of Sym.
    rec.Symbol = s.symbol;
    rec.PenStyle = s.pen;
    rec.PenWidth = s.width;
    rec.Fill = s.fill;
    rec.OutlineColor = s.outline;
    rec.FontStyle = s.fontStyle;
    rec.FontSize = s.fontSize;
    // Class and name are appended in the same pass, so entry i of names belongs to entry i of
    // classes. Adding to one without the other would shift all later names.
    data_.classes.push_back(rec);
    data_.names.push_back(Utf8ToCp1251(s.name));
  }
  attrIndex_.assign(std::size_t(Attr::Count), 0);
  for (std::size_t a = 0; a < std::size_t(Attr::Count); ++a) {
    const AttrSpec& s = kAttrs[a];
    // Equal codes are refused as well as falling ones. The left side is made a std::string so that
    // the texts are compared; two plain char pointers would compare addresses.
    if (a > 0 && std::string(kAttrs[a - 1].code) >= s.code)
      throw std::logic_error("attribute codes out of order");
    TAttrRecord rec;
    rec.AttrCode = {s.code[0], s.code[1]};
    rec.AttrName = Utf8ToCp1251(s.name);
    rec.AttrType = s.type;
    // Equal to the Attr value, since this table is already in code order and is not sorted again.
    // Were it ever sorted like the classes, this is the line that would have to hold the new
    // position.
    attrIndex_[a] = std::uint8_t(a);
    data_.attrs.push_back(rec);
  }
  valueOffset_.assign(std::size_t(Value::Count), 0);
  // The texts enter the pool in Value order, and the returned offset of each is kept as the number
  // that stands for that value in the map data. Offsets are 16 bits wide, which bounds the size of
  // the pool.
  for (std::size_t v = 0; v < std::size_t(Value::Count); ++v)
    valueOffset_[v] = data_.AddValueText(Utf8ToCp1251(kValues[v]));
  // Appended in table order without sorting, so that the symbol number in a class record remains
  // the right index.
  for (const SymbolArt& art : kSymbols) data_.symbols.push_back(MakeSymbol(art));
  // ".atr": per class its code and kind, then the indexes of its attributes (255 = none).
  // ".can": per class its code, the canonical form of the key without the kind.
  for (std::size_t pos = 0; pos < n; ++pos) {
    // The same sorted order as in the first loop, so these records line up with data_.classes
    // position by position.
    const ClassSpec& s = kClasses[order[pos]];
    // 25 bytes: eight of code, one of kind and sixteen attribute slots.
    std::array<std::uint8_t, 25> atr{};
    // Unused slots must not stay 0, because 0 is a real attribute index (Elevation). Filling comes
    // first, as it would overwrite the code and kind.
    std::fill(atr.begin(), atr.end(), 255);
    std::memcpy(atr.data(), s.code, 8);
    atr[8] = s.kind;
    // The first slot after the code (0 to 7) and the kind (8).
    std::size_t k = 9;
    // For Town the list Name, Population, PopulationK, Status puts 5, 2, 3, 4 into bytes 9 to 12,
    // and bytes 13 to 24 stay 255. The bound keeps a long list inside the record: attributes after
    // the sixteenth would be dropped without an error. The longest list has four.
    for (Attr a : AttrsOf(s.id))
      if (k < atr.size()) atr[k++] = attrIndex_[std::size_t(a)];
    data_.classAttrs.push_back(atr);
    // The kind is left out, so the sea and the coastline yield two equal entries. Both are kept,
    // which preserves one entry per class at the class's own position.
    std::array<std::uint8_t, 8> can{};
    std::memcpy(can.data(), s.code, 8);
    data_.cans.push_back(can);
  }
}

// Reads the source table directly with the Cls value as row number, which the constructor's order
// check makes valid. Cls::Count is not a class and would lie past the end.
std::uint8_t DemoClassifier::KindOf(Cls c) const { return kClasses[std::size_t(c)].kind; }

// Walks the classes by Cls value and lists their positions in the sorted table, so the place in
// the result is the drawing rank and the content the class index. Element 0 is the index of
// Meadow, element 26 is 1 (Contour) and element 61 is 0 (Trig). Returns a fresh copy that the
// caller may change.
std::vector<std::uint8_t> DemoClassifier::DrawOrder() const {
  std::vector<std::uint8_t> out;
  for (std::size_t c = 0; c < std::size_t(Cls::Count); ++c) out.push_back(index_[c]);
  return out;
}

}  // namespace qx::gen
