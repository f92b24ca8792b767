// OpenStreetMap's own words as the object page shows them: an import keeps a tag's value
// as OpenStreetMap writes it ("town", "primary", "stream"); the page shows the common
// ones in Russian and any other as it is.
#pragma once

#include <QString>

namespace qx {

// The Russian word for a common OpenStreetMap tag value; an empty string for any other.
QString RussianOsmWord(const QString& value);

// The value line of an attribute as the page shows it, after its label line ("Тип
// объекта OSM:"): a type's value in Russian where the table has it. Names, numbers and
// every other attribute stay as they are.
QString ShownAttributeValue(const QString& label, const QString& value);

}  // namespace qx
