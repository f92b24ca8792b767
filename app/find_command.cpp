#include "app/find_command.h"

#include <cstdio>

#include "app/name_show.h"
#include "view/map_view.h"

namespace qx {

std::vector<std::string> FindLines(const TNameSearch& search, const std::string& text, const TMapView& view,
                                   std::vector<std::uint32_t>* entries) {
  const double east = (view.EastMin + view.EastMax) / 2, north = (view.NorthMin + view.NorthMax) / 2;
  std::vector<std::string> lines;
  const TNameIndex& index = search.Index();
  for (const TNameHit& hit : search.Find(text, east, north, kFoundNamesShown)) {
    const TNameIndex::Entry& e = index.At(hit.Entry);
    std::string line(index.Name(hit.Entry));
    line += '\t';
    line += NameKindWord(e.Kind);
    line += '\t';
    if (e.Place >= 0) line += index.Name(std::size_t(e.Place));
    line += '\t';
    bool first = true;
    for (const TNamePiece& p : index.Pieces(hit.Entry)) {
      if (!first) line += ' ';
      first = false;
      line += std::string(p.Code()) + "/" + std::to_string(p.Object);
    }
    const TFoundView v = FoundViewOf(e.Bounds, view.Width(), view.Height(), 96, 0, 0, e.Label);
    char area[128];
    std::snprintf(area, sizeof area, "\t%.0f,%.0f,%.0f,%.0f", v.North1, v.East1, v.North2, v.East2);
    line += area;
    lines.push_back(std::move(line));
    if (entries) entries->push_back(hit.Entry);
  }
  return lines;
}

}  // namespace qx
