// OpenStreetMap's values on the object page: the common ones in Russian, after a type's
// label only.
#include <gtest/gtest.h>

#include <QPlainTextEdit>

#include "classifier/cp1251.h"
#include "control/object_container.h"
#include "control/osm_values.h"
#include "qt_app.h"

namespace qx {
namespace {

TEST(OsmValues, ATypesCommonValueInRussianAnythingElseAsItIs) {
  struct Case {
    const char* label;
    const char* value;
    const char* shown;
  } const cases[] = {
      {"Тип объекта OSM:", "stream", "ручей"},
      {"Тип объекта OSM:", "primary", "дорога первого класса"},
      {"Тип населённого пункта:", "town", "город"},
      {"Тип объекта OSM:", "hot_spring_of_the_gods", "hot_spring_of_the_gods"},  // not in the table
      {"Тип объекта OSM:", "Stream", "Stream"},                                  // values are lower case
      {"Тип объекта OSM:", "", ""},
      {"Название:", "park", "park"},  // a name stays
      {"Абсолютная высота, м:", "2000", "2000"},
      {"Тип объекта OSM", "stream", "stream"},  // not a label
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.value);
    EXPECT_EQ(ShownAttributeValue(QString::fromUtf8(c.label), QString::fromUtf8(c.value)),
              QString::fromUtf8(c.shown));
  }
}

TEST(OsmValues, TheObjectPageShowsThem) {
  test::App();
  TObjectContainer panel;
  TStrings lines;
  for (const char* l : {"Ручьи", "Тип объекта OSM:", "stream", "", "Вершины", "Название:", "town",
                        "Тип объекта OSM:", "peak"})
    lines.push_back(Utf8ToCp1251(l));
  TMapControlMessage m;
  m.Msg = MC_OBJECTTEXT;
  m.Text = &lines;
  panel.ControlMessage(m);
  EXPECT_EQ(panel.Lines(),
            QString::fromUtf8("Ручьи\nТип объекта OSM:\nручей\n\nВершины\nНазвание:\ntown\nТип "
                              "объекта OSM:\nвершина")
                .split('\n'));
}

}  // namespace
}  // namespace qx
