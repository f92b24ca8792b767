// Russian-sounding names for the invented country, built from roots and endings.
// Names are UTF-8 here and become code page 1251 when written.
#pragma once

#include <cstdint>
#include <set>
#include <string>

#include "tools/demo/prng.h"

namespace qx::gen {

class NameGenerator {
public:
  explicit NameGenerator(std::uint64_t seed) : rng_(seed) {}

  // A settlement name not given before; larger places (rank 0 capital ... 5 hamlet)
  // get city-like endings.
  std::string Settlement(int rank);
  std::string River();
  std::string Lake();  // the adjective alone ("Светлое")
  std::string Hill();
  std::string Forest();
  std::string Region();  // adjective stem, e.g. "Каменская"

private:
  std::string Fresh(std::string (NameGenerator::*make)(), std::set<std::string>& used);
  std::string MakeSettlement();
  std::string MakeCity();
  std::string MakeRiver();
  std::string MakeLake();
  std::string MakeHill();
  std::string MakeForest();
  std::string MakeRegion();
  std::string Root();
  std::string Syllables(int n);

  Rng rng_;
  std::set<std::string> places_, rivers_, lakes_, hills_, forests_, regions_;
};

// Upper case of a UTF-8 Russian text (for region captions).
std::string UpperRussian(const std::string& utf8);

}  // namespace qx::gen
