// Which objects of a data set are pieces of one: base + ".I" + code beside a sheet's
// object and data files holds one number per object of the sheet (32 bits, little
// endian, in object order). Pieces of one source object share their number in every
// sheet of the set, whatever the sheets and parts it was cut into; 0 is an object of
// its own. A sheet without the file (every set made before) has objects of their own
// only; readers of the other files never look at it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "classifier/data_error.h"

namespace qx {

std::string ObjectIdFileName(const std::string& base, const std::string& code);

// Throws FileError when the file cannot be written.
void WriteObjectIds(const std::string& path, const std::vector<std::uint32_t>& ids);

// The numbers of the sheet's objectCount objects; empty when the file is missing, and
// empty with a report naming the file when it is unusable or does not hold exactly one
// number per object (then no object of the sheet is taken for a piece of another).
std::vector<std::uint32_t> ReadObjectIds(const std::string& path, int objectCount,
                                         std::vector<DamageReport>& reports);

}  // namespace qx
