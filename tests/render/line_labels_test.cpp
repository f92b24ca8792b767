#include "render/line_labels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qx {
namespace {

TLineLabelRequest Request(double width, double spacing = 0) {
  TLineLabelRequest r;
  r.TextWidth = width;
  r.TextHeight = 12;
  r.Spacing = spacing;
  r.Left = 0;
  r.Top = 0;
  r.Right = 1000;
  r.Bottom = 1000;
  return r;
}

TEST(LineLabels, ANameFollowsItsLineAndReadsLeftToRight) {
  const struct {
    const char* what;
    std::vector<TLinePoint> line;
    int escapement;  // tenths of a degree, anticlockwise
  } cases[] = {
      {"to the right", {{100, 500}, {500, 500}}, 0},
      {"to the left: turned round", {{500, 500}, {100, 500}}, 0},
      {"up to the right", {{100, 500}, {400, 200}}, 450},
      {"down to the left: turned round", {{400, 200}, {100, 500}}, 450},
      {"down to the right", {{100, 200}, {400, 500}}, 3150},
      {"straight down: reads upwards", {{300, 100}, {300, 600}}, 900},
      {"straight up", {{300, 600}, {300, 100}}, 900},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto places = PlaceAlongLine(c.line, Request(100));
    ASSERT_EQ(places.size(), 1u);
    EXPECT_EQ(places[0].Escapement, c.escapement);
    // Once along the line, at its middle.
    EXPECT_NEAR(places[0].X, (c.line.front().X + c.line.back().X) / 2, 0.5);
    EXPECT_NEAR(places[0].Y, (c.line.front().Y + c.line.back().Y) / 2, 0.5);
  }
}

TEST(LineLabels, NoNameWhereTheLineCannotCarryIt) {
  const struct {
    const char* what;
    std::vector<TLinePoint> line;
    double width;
    std::size_t places;
  } cases[] = {
      {"shorter than the name", {{100, 100}, {180, 100}}, 100, 0},
      {"just long enough", {{100, 100}, {204, 100}}, 100, 1},
      {"one point", {{100, 100}}, 10, 0},
      {"a tight zigzag all along",
       {{100, 100}, {120, 130}, {140, 100}, {160, 130}, {180, 100}, {200, 130}, {220, 100}, {240, 130}},
       100,
       0},
      {"a bend, with a straight stretch after it", {{100, 100}, {150, 150}, {200, 100}, {500, 100}}, 100, 1},
      {"a name of no width", {{100, 100}, {500, 100}}, 0, 0},
      {"outside the window", {{2000, 100}, {2500, 100}}, 100, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(PlaceAlongLine(c.line, Request(c.width)).size(), c.places);
  }
}

TEST(LineLabels, ALongLineRepeatsItsNameWithinItsEnds) {
  // A line of 900 pixels, a name of 100 every 200 pixels.
  const std::vector<TLinePoint> line{{50, 300}, {500, 300}, {950, 300}};
  const auto places = PlaceAlongLine(line, Request(100, 200));
  ASSERT_GE(places.size(), 4u);
  EXPECT_LE(places.size(), 5u);
  for (std::size_t i = 0; i < places.size(); ++i) {
    EXPECT_GE(places[i].X - 50, 50) << i;  // never past the line's ends
    EXPECT_LE(places[i].X + 50, 950) << i;
    if (i) {
      EXPECT_GE(places[i].X - places[i - 1].X, 100) << i;
    }
  }
  // The slots lie at fixed distances from the line's start: a window over part of the
  // line keeps the names that fall into it where they were.
  TLineLabelRequest part = Request(100, 200);
  part.Left = 400;
  for (const TLineLabelPlace& p : PlaceAlongLine(line, part)) {
    EXPECT_GE(p.X, 400);
    EXPECT_TRUE(std::any_of(places.begin(), places.end(), [&](const TLineLabelPlace& q) {
      return std::abs(q.X - p.X) < 0.5;
    })) << p.X;
  }
}

// A name of 11 letters, 8 pixels each, along an arc of radius r about (300, 300), from
// the left (angle 162 degrees) to the right (18 degrees) over the top, drawn either way.
std::vector<TLinePoint> Arc(double r, bool rightwards) {
  std::vector<TLinePoint> points;
  for (int i = 0; i <= 40; ++i) {
    const double a = std::numbers::pi * (0.9 - 0.8 * i / 40.0);
    points.push_back({300 + r * std::cos(a), 300 - r * std::sin(a)});
  }
  if (!rightwards) std::reverse(points.begin(), points.end());
  return points;
}

TEST(LineLabels, ANameBendsLetterByLetterWhereNoStretchIsStraight) {
  const struct {
    const char* what;
    double radius;
    bool rightwards, advances;
    bool bent;
  } cases[] = {
      {"along a bend", 120, true, true, true},
      {"along a bend drawn the other way", 120, false, true, true},
      {"without the letters' widths", 120, true, false, false},
      {"round a bend too tight for letters", 25, true, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TLineLabelRequest r = Request(88);
    if (c.advances) r.Advances.assign(11, 8.0);
    const auto places = PlaceAlongLine(Arc(c.radius, c.rightwards), r);
    if (!c.bent) {
      EXPECT_TRUE(places.empty() || places[0].Letters.empty());
      continue;
    }
    ASSERT_EQ(places.size(), 1u);
    const auto& letters = places[0].Letters;
    ASSERT_EQ(letters.size(), 11u);
    for (std::size_t i = 1; i < letters.size(); ++i) {
      // Left to right over the top of the arc: each letter right of the one before,
      // a little more turned clockwise, about a letter's width away.
      EXPECT_GT(letters[i].X, letters[i - 1].X) << i;
      const int turn = (letters[i - 1].Escapement - letters[i].Escapement + 3600) % 3600;
      EXPECT_GT(turn, 0) << i;
      EXPECT_LE(turn, 225) << i;
      EXPECT_NEAR(std::hypot(letters[i].X - letters[i - 1].X, letters[i].Y - letters[i - 1].Y), 8, 0.5) << i;
    }
    // On the arc.
    for (const TLineLabelPlace& l : letters) EXPECT_NEAR(std::hypot(l.X - 300, l.Y - 300), c.radius, 0.5);
  }
}

TEST(LineLabels, PiecesOfOneStreetJoinEndToEnd) {
  const struct {
    const char* what;
    std::vector<std::vector<TLinePoint>> pieces;
    std::vector<std::size_t> chainSizes;  // points of each chain
  } cases[] = {
      {"two in order", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}}, {3}},
      {"the second drawn the other way", {{{0, 0}, {10, 0}}, {{20, 0}, {10, 0}}}, {3}},
      {"the second before the first", {{{10, 0}, {20, 0}}, {{0, 0}, {10, 0}}}, {3}},
      {"three, the middle one last", {{{0, 0}, {10, 0}}, {{20, 0}, {30, 0}}, {{10, 0}, {20, 0}}}, {4}},
      {"apart", {{{0, 0}, {10, 0}}, {{11, 0}, {20, 0}}}, {2, 2}},
      {"a branch goes on once", {{{0, 0}, {10, 0}}, {{10, 0}, {20, 0}}, {{10, 0}, {10, 10}}}, {3, 2}},
      {"a loop", {{{0, 0}, {10, 0}}, {{10, 0}, {10, 10}}, {{10, 10}, {0, 0}}}, {4}},
      {"an empty piece", {{}, {{0, 0}, {10, 0}}}, {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto chains = JoinPieces(c.pieces);
    ASSERT_EQ(chains.size(), c.chainSizes.size());
    for (std::size_t i = 0; i < chains.size(); ++i) {
      EXPECT_EQ(chains[i].size(), c.chainSizes[i]) << i;
      // Every step of a chain is a step of one of the pieces.
      for (std::size_t k = 1; k < chains[i].size(); ++k)
        EXPECT_LE(std::hypot(chains[i][k].X - chains[i][k - 1].X, chains[i][k].Y - chains[i][k - 1].Y), 15)
            << k;
    }
  }
}

}  // namespace
}  // namespace qx
