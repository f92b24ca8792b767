/*
 * Turns a flat list of named map pieces into index records in three steps. Pieces are merged by
 * source number, then groups of equal name and matching kind are joined in a sweep from west to
 * east, and last each group looks for the smallest settlement or division around it through a grid
 * of cells. The grid and the records' places are indices into the joined groups, so these must
 * keep their order once the grid is built. Add just collects, and Build works from copies, so it
 * can be called again after more pieces are added.
 */
#include "mapdata/name_index_builder.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <tuple>
#include <unordered_map>

namespace qx {
namespace {

struct Group {
  std::string name;
  std::uint32_t code = 0;
  TNameKind kind = TNameKind::Other;
  std::uint16_t rank = 9;
  double e0 = 0, n0 = 0, e1 = 0, n1 = 0;
  bool labelled = false;
  double labelE = 0, labelN = 0;
  std::vector<TNamePiece> pieces;

  // Widens this group by g but keeps its own name. The lower rank decides the kind and class; at
  // equal rank the earlier TNameKind does.
  void Take(const Group& g) {
    e0 = std::min(e0, g.e0), n0 = std::min(n0, g.n0), e1 = std::max(e1, g.e1), n1 = std::max(n1, g.n1);
    pieces.insert(pieces.end(), g.pieces.begin(), g.pieces.end());
    // Worked out before rank and kind change below, because the label needs the same answer. With
    // both labelled, a group of rank 4 takes the label of one of rank 2, but keeps its own against
    // another of rank 4 and the same kind.
    const bool outranks = g.rank < rank || (g.rank == rank && g.kind < kind);
    // The place's node is where its caption goes, whichever piece brings it.
    if (g.labelled && (!labelled || outranks)) labelled = true, labelE = g.labelE, labelN = g.labelN;
    if (outranks) rank = g.rank, kind = g.kind, code = g.code;
  }
  double Area() const { return (e1 - e0) * (n1 - n0); }
};

// A settlement's node and area may be of different classes: they join as one place.
int JoinKind(TNameKind k) { return IsSettlementKind(k) ? -1 : int(k); }

// Union-find root: a root is its own parent, and each step links i to its grandparent, so later
// walks are shorter.
int Find(std::vector<int>& parent, int i) {
  while (parent[std::size_t(i)] != i)
    i = parent[std::size_t(i)] = parent[std::size_t(parent[std::size_t(i)])];
  return i;
}

std::vector<Group> GroupBySource(const std::vector<TNamedPiece>& pieces) {
  std::vector<Group> groups;
  std::unordered_map<std::uint64_t, std::size_t> of;
  for (const TNamedPiece& p : pieces) {
    // The number stored is the index a new group is about to get, so it holds only if a fresh
    // group is pushed in this same round.
    auto [it, fresh] = of.try_emplace(p.Source, groups.size());
    Group g;
    g.name = p.Name;
    g.code = ClassCodeNumber(p.ClassCode);
    g.kind = NameKindOfClass(p.ClassCode);
    // What is no settlement ties at 9, which leaves the choice between such classes to the order
    // of the kinds.
    g.rank = IsSettlementKind(g.kind) ? SettlementRankOfClass(p.ClassCode) : 9;
    g.e0 = p.East0, g.n0 = p.North0, g.e1 = p.East1, g.n1 = p.North1;
    g.labelled = p.HasLabel, g.labelE = p.LabelEast, g.labelN = p.LabelNorth;
    // A feature on no sheet still brings its box and label, just no piece to point at.
    if (p.OnMap) g.pieces = {p.Piece};
    if (fresh)
      groups.push_back(std::move(g));
    else
      groups[it->second].Take(g);
  }
  return groups;
}

// Joins groups of one name and kind whose boxes come within join metres of each other.
std::vector<Group> JoinTouching(std::vector<Group> groups, double join) {
  // The sweep needs equal names and kinds side by side, ordered by west edge, so that it may stop
  // at the first group out of reach. The records get their order by name from here too.
  std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
    return std::tuple(a.name, JoinKind(a.kind), a.e0) < std::tuple(b.name, JoinKind(b.kind), b.e0);
  });
  std::vector<int> parent(groups.size());
  std::iota(parent.begin(), parent.end(), 0);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // The reach grows with every group joined: with join 500 and an east edge at 1000 it is 1500;
    // joining a box from 1400 to 3000 moves it to 3500, so one starting at 3200 is still looked
    // at.
    double reach = groups[i].e1 + join;
    for (std::size_t j = i + 1; j < groups.size(); ++j) {
      const Group &a = groups[i], &b = groups[j];
      if (b.name != a.name || JoinKind(b.kind) != JoinKind(a.kind) || b.e0 > reach) break;
      if (b.n0 <= a.n1 + join && b.n1 >= a.n0 - join) {
        parent[std::size_t(Find(parent, int(j)))] = Find(parent, int(i));
        reach = std::max(reach, b.e1 + join);
      }
    }
  }
  std::vector<Group> joined;
  std::vector<int> at(groups.size(), -1);
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // The root may come later than i. If groups 0 and 1 both touch 2 but not each other, 1 ends as
    // the root: at 0 the root is copied and takes 0, and at 1 nothing is taken, or its pieces
    // would be there twice.
    const int root = Find(parent, int(i));
    if (at[std::size_t(root)] < 0) {
      at[std::size_t(root)] = int(joined.size());
      joined.push_back(groups[std::size_t(root)]);
      if (std::size_t(root) != i) joined.back().Take(groups[i]);
    } else if (std::size_t(root) != i) {
      joined[std::size_t(at[std::size_t(root)])].Take(groups[i]);
    }
  }
  return joined;
}

// The places (settlements, divisions) by cells of a coarse grid, for the question of
// which one holds a point.
class PlaceCells {
public:
  PlaceCells(const std::vector<Group>& groups, std::vector<std::size_t> places) : groups_(groups) {
    for (std::size_t p : places) {
      const Group& g = groups[p];
      const long long c0 = Cell(g.e0), c1 = Cell(g.e1), r0 = Cell(g.n0), r1 = Cell(g.n1);
      // A box of 40 by 40 km covers 21 by 21 cells, 441, and goes to the list that is scanned at
      // every question instead of being entered in each cell.
      if ((c1 - c0 + 1) * (r1 - r0 + 1) > 256) {
        large_.push_back(p);
        continue;
      }
      for (long long c = c0; c <= c1; ++c)
        for (long long r = r0; r <= r1; ++r) cells_[Key(c, r)].push_back(p);
    }
  }

  // The smallest place of the wanted sort whose box holds self's box (its middle for a
  // place that is a point), other than self; -1 none.
  // whole: the place must hold all of self's box, else its middle.
  int Holding(std::size_t self, bool settlements, bool whole) const {
    const Group& s = groups_[self];
    const double e = (s.e0 + s.e1) / 2, n = (s.n0 + s.n1) / 2;
    const double e0 = whole ? s.e0 : e, e1 = whole ? s.e1 : e, n0 = whole ? s.n0 : n, n1 = whole ? s.n1 : n;
    int best = -1;
    double area = std::numeric_limits<double>::infinity();
    auto consider = [&](std::size_t p) {
      const Group& g = groups_[p];
      if (p == self || IsSettlementKind(g.kind) != settlements) return;
      // Edges count as inside. A place of the same name is passed over, so that a caption does not
      // name the same word twice.
      if (e0 < g.e0 || e1 > g.e1 || n0 < g.n0 || n1 > g.n1 || g.name == s.name) return;
      if (g.Area() < area) area = g.Area(), best = int(p);
    };
    // One cell is enough: a box that holds all of self, or its middle, also covers the cell of
    // that middle.
    if (auto it = cells_.find(Key(Cell(e), Cell(n))); it != cells_.end())
      for (std::size_t p : it->second) consider(p);
    for (std::size_t p : large_) consider(p);
    return best;
  }

private:
  static constexpr double kCell = 2000;
  static long long Cell(double v) { return (long long)std::floor(v / kCell); }
  // Should two cells share a key, the cost is a few extra candidates, since consider tests the
  // real box.
  static std::int64_t Key(long long c, long long r) { return std::int64_t(c) * 4000037 + r; }

  // A reference, not a copy: the groups must outlive this object.
  const std::vector<Group>& groups_;
  std::unordered_map<std::int64_t, std::vector<std::size_t>> cells_;
  std::vector<std::size_t> large_;
};

// Low edges go down and high edges up, so 12.3 to 15.2 becomes 12 to 16 and still holds the
// object. The clamp keeps the value within 32 bits, as converting a larger double is undefined.
std::int32_t Metres(double v, bool up) {
  const double r = up ? std::ceil(v) : std::floor(v);
  return std::int32_t(std::clamp(r, -2.0e9, 2.0e9));
}

}  // namespace

void TNameIndexBuilder::Add(TNamedPiece piece) {
  if (piece.Name.empty() || NameKindOfClass(piece.ClassCode) == TNameKind::Count) return;
  if (piece.Name.size() > kMaxIndexedNameBytes) {
    // Steps back to the start of a character: in a long name of two-byte letters byte 255 is the
    // second half of one, so 254 bytes remain.
    std::size_t cut = kMaxIndexedNameBytes;
    while (cut > 0 && (std::uint8_t(piece.Name[cut]) & 0xC0) == 0x80) --cut;
    piece.Name.resize(cut);
  }
  pieces_.push_back(std::move(piece));
}

std::vector<TNameRecord> TNameIndexBuilder::Build(double joinMetres) const {
  std::vector<Group> groups = JoinTouching(GroupBySource(pieces_), joinMetres);
  for (Group& g : groups) {
    std::sort(g.pieces.begin(), g.pieces.end(), [](const TNamePiece& a, const TNamePiece& b) {
      return std::tuple(a.Sheet[0], a.Sheet[1], a.Object) < std::tuple(b.Sheet[0], b.Sheet[1], b.Object);
    });
    // Joined groups can bring the same object twice; unique drops neighbours alone, hence the sort
    // before it.
    g.pieces.erase(std::unique(g.pieces.begin(), g.pieces.end(),
                               [](const TNamePiece& a, const TNamePiece& b) {
                                 return a.Code() == b.Code() && a.Object == b.Object;
                               }),
                   g.pieces.end());
  }
  std::vector<std::size_t> places;
  for (std::size_t i = 0; i < groups.size(); ++i)
    if (IsSettlementKind(groups[i].kind) || IsDivisionKind(groups[i].kind)) places.push_back(i);
  const PlaceCells cells(groups, places);
  std::vector<TNameRecord> records(groups.size());
  for (std::size_t i = 0; i < groups.size(); ++i) {
    const Group& g = groups[i];
    TNameRecord& r = records[i];
    r.Name = g.name;
    r.Kind = g.kind;
    r.ClassCode = g.code;
    r.Rank = g.rank;
    r.Bounds = {Metres(g.e0, false), Metres(g.n0, false), Metres(g.e1, true), Metres(g.n1, true)};
    r.Pieces = g.pieces;
    // The bounds hold the label point, so that a place shown by them shows its name too.
    if (g.labelled) {
      // Already rounded to the nearest metre, so the floor in Metres changes nothing.
      r.Label = {true, Metres(std::round(g.labelE), false), Metres(std::round(g.labelN), false)};
      r.Bounds = {std::min(r.Bounds.East0, r.Label.East), std::min(r.Bounds.North0, r.Label.North),
                  std::max(r.Bounds.East1, r.Label.East), std::max(r.Bounds.North1, r.Label.North)};
    }
    // Within a settlement (a street reaching past its box: the one its middle lies in),
    // else within a division.
    const bool inSettlement = !IsSettlementKind(g.kind) && !IsDivisionKind(g.kind);
    int place = inSettlement ? cells.Holding(i, true, true) : -1;
    // A river is not placed by its middle, which may fall in a town it merely passes through.
    if (place < 0 && inSettlement && g.kind != TNameKind::River) place = cells.Holding(i, true, false);
    if (place < 0 && g.kind != TNameKind::Country) place = cells.Holding(i, false, true);
    // A division lies in a larger one only.
    if (place >= 0 && IsDivisionKind(g.kind) && groups[std::size_t(place)].Area() <= g.Area()) place = -1;
    // Group i becomes record i, so the group's index serves as the entry number.
    r.Place = place;
  }
  return records;
}

}  // namespace qx
