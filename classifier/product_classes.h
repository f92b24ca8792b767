// The classes the product map treats apart, by their fixed keys: the settlements it
// captions from the city index (largest first), the areas it captions with their own
// name and the classes object location passes over. The viewer resolves these keys at
// start-up, the inspector checks a classifier holds them and the importer captions
// the settlement classes.
#pragma once

#include <array>
#include <cstdint>

namespace qx {

struct ProductClassKey {
  const char* code;  // eight decimal digits
  std::uint8_t kind;
};

inline constexpr std::array<ProductClassKey, 5> kSettlementClassKeys{
    {{"41000000", 3}, {"41100000", 3}, {"41200000", 3}, {"42100000", 3}, {"42200000", 3}}};
inline constexpr std::array<ProductClassKey, 2> kSelfNamedClassKeys{{{"31120000", 3}, {"31131000", 3}}};
inline constexpr std::array<ProductClassKey, 10> kNotLocatedClassKeys{{{"71111110", 3},
                                                                       {"31432000", 2},
                                                                       {"31432000", 3},
                                                                       {"31132000", 3},
                                                                       {"71111120", 3},
                                                                       {"71111210", 3},
                                                                       {"71113000", 3},
                                                                       {"71123000", 3},
                                                                       {"71211200", 3},
                                                                       {"72310000", 3}}};

}  // namespace qx
