// Makes the entries of a name index from the named pieces of the written maps: the
// pieces of one source feature are one entry, and entries of one name and kind that
// touch (the ways of one street, a place's point and its area) are joined, keeping the
// label point of the piece that ranks the place; each entry then learns the settlement
// or division it lies in. The importer and the demo
// generator both build their index here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapdata/name_index.h"

namespace qx {

struct TNamedPiece {
  std::string Name;          // UTF-8
  std::string ClassCode;     // eight digits
  std::uint64_t Source = 0;  // the same for every piece of one source feature
  TNamePiece Piece;
  bool OnMap = true;  // false: a source feature no sheet kept (too small), found by its place
  double East0 = 0, North0 = 0, East1 = 0, North1 = 0;  // world metres
  // Where the feature's caption goes (a settlement's place node), world metres.
  bool HasLabel = false;
  double LabelEast = 0, LabelNorth = 0;
};

class TNameIndexBuilder {
public:
  // Pieces of a class the index leaves out (borders) and unnamed ones are passed over.
  void Add(TNamedPiece piece);
  std::size_t PieceCount() const { return pieces_.size(); }

  // The entries, ordered by name; pieces of one name and kind closer than joinMetres (the
  // ways of one street with a gap where a bridge or a square lies between)
  // become one entry.
  std::vector<TNameRecord> Build(double joinMetres = 500) const;

private:
  std::vector<TNamedPiece> pieces_;
};

}  // namespace qx
