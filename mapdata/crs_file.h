// The coordinate system of a data set's map: data/qx.crs beside the map files. The
// map's north and east values are the projected metres of this system as they are,
// with no false origin added: a point's world coordinates go into the system unchanged.
// Data sets made before it, and invented ones (the demo), have none; their maps are
// read in metres only.
//
// The file is plain text, one form a line (LF or CR LF), each at most once:
//   EPSG:32632                                  the system's EPSG code
//   PROJCRS["WGS 84 / UTM zone 32N",...]        its WKT (WKT 2 or WKT 1), on one line
// at least one of them; blank lines are allowed. Readers of the other files never look
// at it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace qx {

inline constexpr char kCrsFileExtension[] = ".crs";
// A WKT of a projected system is a few kilobytes; a longer file is no system of ours.
inline constexpr std::size_t kMaxCrsFileBytes = 64 * 1024;

struct TCrsDefinition {
  int Epsg = 0;     // 0: not given
  std::string Wkt;  // empty: not given
  bool Empty() const { return Epsg == 0 && Wkt.empty(); }
  bool operator==(const TCrsDefinition&) const = default;
};

// The system in the file at path; nullopt when the file does not exist. Throws DataError
// naming the file (and the line) when it cannot be read, is over kMaxCrsFileBytes, holds
// a control character or a line of no known form, gives a form twice or gives none.
std::optional<TCrsDefinition> ReadCrsFile(const std::string& path);

// The file's text for crs (which must not be Empty).
std::string CrsFileText(const TCrsDefinition& crs);
// Writes CrsFileText(crs). Throws FileError naming the file when it cannot be written.
void WriteCrsFile(const std::string& path, const TCrsDefinition& crs);

}  // namespace qx
