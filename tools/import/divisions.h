// A country's main division: of the administrative levels its sources hold, the coarsest
// that divides it, whatever its number (a country of cantons at level 7, of parishes at
// 8, of quarters at 10). Classes that ask for it ("main_division" in the style) keep the
// units of that level and drop the others.
#pragma once

#include <vector>

#include "tools/import/shape.h"

namespace qx::import {

// The level a class's items are of, from the field "main_division" names; 0 when unknown.
int DivisionLevel(const StyleClass& c, const Item& it);

// For every class with "main_division": the smallest level of which at least two named
// units have their inner point inside country (an outline of the country itself is no
// division of it); only that level's items stay. No such level: the class keeps nothing.
// Returns the level chosen, 0 when none (the same for every such class of a style whose
// classes select the same boundaries).
int KeepMainDivision(const Style& style, const std::vector<Polygon>& country, Prepared& out);

}  // namespace qx::import
