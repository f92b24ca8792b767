// Where the product map takes settlement names from. The application's city index
// implements it; tests use a table.
#pragma once

#include <string>

namespace qx {

class TCityNameSource {
public:
  virtual ~TCityNameSource() = default;
  // CP1251 name of the settlement that object objectIndex of the main map belongs to;
  // empty when the index links no name to that object.
  virtual std::string NameOf(int objectIndex) const = 0;
};

}  // namespace qx
