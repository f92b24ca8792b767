// The credit of a data set's sources ("© OpenStreetMap contributors"), which every
// picture of its map must carry: data/qx.crd beside the map files, code page 1251,
// one credit a line. Data sets made before it, and invented ones, have none.
#pragma once

#include <string>
#include <vector>

namespace qx {

inline constexpr char kCreditFileExtension[] = ".crd";
// Longer files are refused rather than shown: a credit is one short line.
inline constexpr std::size_t kMaxCreditFileBytes = 4096;

// The credits of the file at path, one line each (CP1251), in the order of the file:
// blank lines and the line ends left out, control characters made spaces, a line held
// once. Empty when the file does not exist. Throws DataError naming the file when it
// cannot be read or is over kMaxCreditFileBytes.
std::vector<std::string> ReadCreditFile(const std::string& path);

// The credits on one line: joined by "; ".
std::string CreditLine(const std::vector<std::string>& credits);

// Writes the credits (CP1251), one a line, CR LF between them. Throws FileError naming
// the file when it cannot be written.
void WriteCreditFile(const std::string& path, const std::vector<std::string>& credits);

}  // namespace qx
