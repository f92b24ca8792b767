#include "render/line_labels.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <unordered_map>

namespace qx {

namespace {

// Distances along the line from its first point to each of its points.
std::vector<double> Lengths(const std::vector<TLinePoint>& points) {
  std::vector<double> at(points.size(), 0.0);
  for (std::size_t i = 1; i < points.size(); ++i)
    at[i] = at[i - 1] + std::hypot(points[i].X - points[i - 1].X, points[i].Y - points[i - 1].Y);
  return at;
}

TLinePoint PointAt(const std::vector<TLinePoint>& points, const std::vector<double>& at, double s) {
  const auto it = std::upper_bound(at.begin(), at.end(), s);
  if (it == at.begin()) return points.front();
  if (it == at.end()) return points.back();
  const std::size_t i = std::size_t(it - at.begin());
  const double span = at[i] - at[i - 1];
  const double t = span > 0 ? (s - at[i - 1]) / span : 0.0;
  return TLinePoint{points[i - 1].X + t * (points[i].X - points[i - 1].X),
                    points[i - 1].Y + t * (points[i].Y - points[i - 1].Y)};
}

// Whether the stretch from s0 to s1 keeps within tolerance of its chord a-b, and runs
// on nearly as far as the chord (a line that doubles back would crowd its letters).
bool Straight(const std::vector<TLinePoint>& points, const std::vector<double>& at, double s0, double s1,
              double tolerance, TLinePoint& a, TLinePoint& b) {
  a = PointAt(points, at, s0);
  b = PointAt(points, at, s1);
  const double dx = b.X - a.X, dy = b.Y - a.Y;
  const double chord = std::hypot(dx, dy);
  if (chord < 0.92 * (s1 - s0) || chord <= 0) return false;
  const auto first = std::upper_bound(at.begin(), at.end(), s0);
  for (auto it = first; it != at.end() && *it < s1; ++it) {
    const TLinePoint& p = points[std::size_t(it - at.begin())];
    if (std::abs((p.X - a.X) * dy - (p.Y - a.Y) * dx) / chord > tolerance) return false;
  }
  return true;
}

// The turn of a stretch from a to b read left to right, in tenths of a degree.
int ReadingTurn(double dx, double dy) {
  // Read left to right; a line straight up or down reads upwards.
  if (dx < 0 || (dx == 0 && dy > 0)) {
    dx = -dx;
    dy = -dy;
  }
  const int turn = int(std::lround(std::atan2(-dy, dx) * 1800.0 / std::numbers::pi));
  return ((turn % 3600) + 3600) % 3600;
}

// The smallest difference of two turns, in tenths of a degree.
int TurnDifference(int a, int b) {
  const int d = std::abs(a - b) % 3600;
  return std::min(d, 3600 - d);
}

// The name bent letter by letter over the stretch s0..s0+width, read left to right: each
// letter on the chord of its own part, no two neighbours turned more than a cartographer
// bends a name (22.5 degrees), none upside down. False where the line bends too sharply.
bool Bend(const std::vector<TLinePoint>& points, const std::vector<double>& at, double s0,
          const std::vector<double>& advances, TLineLabelPlace& place) {
  double width = 0;
  for (double a : advances) width += a;
  // Which way the name reads: along the line when the stretch runs rightwards overall.
  const TLinePoint first = PointAt(points, at, s0), last = PointAt(points, at, s0 + width);
  const bool forward = last.X > first.X || (last.X == first.X && last.Y < first.Y);
  place.Letters.clear();
  double s = forward ? s0 : s0 + width;
  int previous = -1;
  for (double advance : advances) {
    const double next = forward ? s + advance : s - advance;
    const TLinePoint a = PointAt(points, at, s), b = PointAt(points, at, next);
    const double dx = b.X - a.X, dy = b.Y - a.Y;
    if (advance > 0 && std::hypot(dx, dy) < 0.7 * advance) return false;
    // A letter running right to left would stand on its head.
    if (advance > 0 && dx < -0.2 * advance) return false;
    const int turn = advance > 0 ? ReadingTurn(dx, dy) : std::max(previous, 0);
    if (previous >= 0 && TurnDifference(turn, previous) > 225) return false;
    place.Letters.push_back({(a.X + b.X) / 2, (a.Y + b.Y) / 2, turn, {}});
    previous = turn;
    s = next;
  }
  if (place.Letters.empty()) return false;
  place.Escapement = place.Letters.front().Escapement;
  return true;
}

// Where the names of a line go: once, in the middle of its part in view (spacing 0), or one
// slot every spacing pixels from its first point; each a target and the stretch within
// which a name's middle may move from it (lo..hi: where a name stays within the ends).
struct TSlot {
  double target, from, to;
};
std::vector<TSlot> Slots(double spacing, double lo, double hi, double seenLo, double seenHi, double total) {
  std::vector<TSlot> slots;
  if (spacing <= 0) {
    const double from = std::max(lo, seenLo), to = std::min(hi, seenHi);
    if (from <= to) slots.push_back({seenLo <= 0 && seenHi >= total ? total / 2 : (from + to) / 2, from, to});
    return slots;
  }
  const double first = std::floor(seenLo / spacing), last = std::floor(seenHi / spacing);
  for (double j = first; j <= last && slots.size() < 256; ++j) {
    const double from = std::max(lo, j * spacing), to = std::min(hi, (j + 1) * spacing);
    if (from > to) continue;
    slots.push_back({std::clamp((j + 0.5) * spacing, from, to), from, to});
  }
  return slots;
}

// A point as a key: pieces meet at the very same grid point, so the same pixel.
std::int64_t Key(const TLinePoint& p) {
  return (std::int64_t(std::llround(p.X * 16)) << 32) ^ (std::int64_t(std::llround(p.Y * 16)) & 0xFFFFFFFF);
}

}  // namespace

std::vector<std::vector<TLinePoint>> JoinPieces(std::vector<std::vector<TLinePoint>> pieces) {
  std::unordered_multimap<std::int64_t, std::size_t> ends;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (pieces[i].empty()) continue;
    ends.emplace(Key(pieces[i].front()), i);
    ends.emplace(Key(pieces[i].back()), i);
  }
  std::vector<bool> used(pieces.size(), false);
  // An unused piece with an end at p, or pieces.size().
  auto next = [&](const TLinePoint& p) {
    const auto [first, last] = ends.equal_range(Key(p));
    for (auto it = first; it != last; ++it)
      if (!used[it->second]) return it->second;
    return pieces.size();
  };
  std::vector<std::vector<TLinePoint>> chains;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (used[i] || pieces[i].empty()) continue;
    used[i] = true;
    std::vector<TLinePoint> chain = std::move(pieces[i]);
    for (std::size_t j; (j = next(chain.back())) < pieces.size();) {
      used[j] = true;
      std::vector<TLinePoint>& q = pieces[j];
      if (Key(q.front()) != Key(chain.back())) std::reverse(q.begin(), q.end());
      chain.insert(chain.end(), q.begin() + 1, q.end());
    }
    for (std::size_t j; (j = next(chain.front())) < pieces.size();) {
      used[j] = true;
      std::vector<TLinePoint>& q = pieces[j];
      if (Key(q.back()) != Key(chain.front())) std::reverse(q.begin(), q.end());
      chain.insert(chain.begin(), q.begin(), q.end() - 1);
    }
    chains.push_back(std::move(chain));
  }
  return chains;
}

std::vector<TLineLabelPlace> PlaceAlongLine(const std::vector<TLinePoint>& points,
                                            const TLineLabelRequest& r) {
  std::vector<TLineLabelPlace> places;
  if (points.size() < 2 || !(r.TextWidth > 0) || !(r.TextHeight > 0)) return places;
  const std::vector<double> at = Lengths(points);
  const double total = at.back();
  const double half = r.TextWidth / 2;
  const double lo = half + 1, hi = total - half - 1;
  if (!std::isfinite(total) || hi < lo) return places;

  // The part of the line near the window: the stretches of segments whose bounds meet it
  // widened by half a name.
  double seenLo = total, seenHi = 0;
  for (std::size_t i = 0; i + 1 < points.size(); ++i) {
    const TLinePoint &p = points[i], &q = points[i + 1];
    if (std::max(p.X, q.X) < r.Left - half || std::min(p.X, q.X) > r.Right + half ||
        std::max(p.Y, q.Y) < r.Top - half || std::min(p.Y, q.Y) > r.Bottom + half)
      continue;
    seenLo = std::min(seenLo, at[i]);
    seenHi = std::max(seenHi, at[i + 1]);
  }
  if (seenLo > seenHi) return places;

  const std::vector<TSlot> slots = Slots(r.Spacing, lo, hi, seenLo, seenHi, total);

  const double step = std::max(3.0, r.TextHeight / 2);
  const double tolerance = std::max(1.5, r.TextHeight * 0.35);
  for (const TSlot& slot : slots) {
    const double reach = std::max(slot.target - slot.from, slot.to - slot.target);
    bool found = false;
    std::optional<TLineLabelPlace> bent;
    for (double d = 0; d <= reach && !found; d += step) {
      for (const double s : {slot.target + d, slot.target - d}) {
        if (s < slot.from || s > slot.to) continue;
        TLinePoint a, b;
        if (!Straight(points, at, s - half, s + half, tolerance, a, b)) {
          // The first place the bent name fits, kept in case no straight one does.
          TLineLabelPlace letters;
          if (!bent && !r.Advances.empty() && Bend(points, at, s - half, r.Advances, letters)) {
            const TLinePoint mid = PointAt(points, at, s);
            letters.X = mid.X;
            letters.Y = mid.Y;
            bent = std::move(letters);
          }
          continue;
        }
        const double mx = (a.X + b.X) / 2, my = (a.Y + b.Y) / 2;
        // A slot's place does not depend on the window (a pan keeps it), only whether it
        // is wanted.
        found = true;
        if (mx < r.Left || mx >= r.Right || my < r.Top || my >= r.Bottom) break;
        places.push_back({mx, my, ReadingTurn(b.X - a.X, b.Y - a.Y), {}});
        break;
      }
    }
    if (!found && bent && bent->X >= r.Left && bent->X < r.Right && bent->Y >= r.Top && bent->Y < r.Bottom)
      places.push_back(std::move(*bent));
  }
  return places;
}

}  // namespace qx
