#include "app/png_filter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace qx {
namespace {

using Row = std::vector<unsigned char>;

// The decoder's side of each filter, from the file format's definition: the test's own
// inverse, so that a filter and its choice are checked against what a reader restores.
Row Unfilter(unsigned char type, const Row& filtered, const Row* above, int bpp) {
  Row out(filtered.size());
  for (std::size_t i = 0; i < filtered.size(); ++i) {
    const int a = i >= std::size_t(bpp) ? out[i - bpp] : 0;
    const int b = above ? (*above)[i] : 0;
    const int c = above && i >= std::size_t(bpp) ? (*above)[i - bpp] : 0;
    int predicted = 0;
    switch (type) {
      case 0: predicted = 0; break;
      case 1: predicted = a; break;
      case 2: predicted = b; break;
      case 3: predicted = (a + b) / 2; break;
      case 4: {
        const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
        predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
        break;
      }
    }
    out[i] = static_cast<unsigned char>(filtered[i] + predicted);
  }
  return out;
}

// A row of RGB pixels by a rule of the pixel's column and the row's number.
template <class F>
Row Pixels(int width, int y, F colour) {
  Row row;
  for (int x = 0; x < width; ++x)
    for (int channel = 0; channel < 3; ++channel)
      row.push_back(static_cast<unsigned char>(colour(x, y, channel)));
  return row;
}

TEST(PngFilter, EveryFilterIsUndoneByTheReader) {
  const auto smooth = [](int x, int y, int ch) { return x * 7 + y * 3 + ch * 50 + (x * y) % 5; };
  const Row twoAbove = Pixels(37, 0, smooth), above = Pixels(37, 1, smooth), row = Pixels(37, 2, smooth);
  for (int type = 0; type <= 4; ++type) {
    for (const Row* up : {static_cast<const Row*>(nullptr), &above}) {
      SCOPED_TRACE(testing::Message() << "filter " << type << (up ? " with" : " without") << " a row above");
      Row filtered(row.size());
      FilterPngRow(TPngFilter(type), row.data(), up ? up->data() : nullptr, row.size(), 3, filtered.data());
      EXPECT_EQ(Unfilter(static_cast<unsigned char>(type), filtered, up, 3), row);
    }
  }
  // A row narrower than a pixel's bytes (never in a picture, but no byte out of place).
  const Row tiny = {9, 200};
  Row filtered(2);
  FilterPngRow(TPngFilter::Paeth, tiny.data(), nullptr, 2, 3, filtered.data());
  EXPECT_EQ(Unfilter(4, filtered, nullptr, 3), tiny);
}

TEST(PngFilter, MapRowsStayUnfilteredRepeatedDetailTakesUpAndSmoothRowsAFilter) {
  enum Want { Plain, Up, AnyFilter };
  struct Case {
    const char* name;
    int (*colour)(int x, int y, int ch);
    Want want;
  } cases[] = {
      {"one colour", [](int, int, int ch) { return 200 + ch; }, Plain},
      {"flat areas with edges moving down the rows",
       [](int x, int y, int ch) { return ((x + y) / 40) % 3 == 0 ? 230 - ch : 90 + 60 * ch; }, Plain},
      {"a thin line across flat ground", [](int x, int y, int) { return x == 3 * y + 10 ? 0 : 245; }, Plain},
      {"fine detail repeated from the row above",
       [](int x, int, int ch) { return (x * 37 + ch * 11) % 7 * 30; }, Up},
      {"a smooth ramp along the row", [](int x, int y, int ch) { return x * 3 + y + ch; }, AnyFilter},
      {"a shaded relief",
       [](int x, int y, int ch) { return (x * x / 7 + y * 5 + ch * 30 + x * y / 3) & 255; }, AnyFilter},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TPngRowFilter filter(3 * 120, 3);
    std::vector<Row> rows;
    for (int y = 0; y < 6; ++y) rows.push_back(Pixels(120, y, c.colour));
    for (int y = 0; y < 6; ++y) {
      Row out(rows[0].size() + 1);
      const TPngFilter chosen = filter.Filter(rows[y].data(), y >= 1 ? rows[y - 1].data() : nullptr,
                                              y >= 2 ? rows[y - 2].data() : nullptr, out.data());
      EXPECT_EQ(out[0], static_cast<unsigned char>(chosen));
      const Row filtered(out.begin() + 1, out.end());
      EXPECT_EQ(Unfilter(out[0], filtered, y >= 1 ? &rows[y - 1] : nullptr, 3), rows[y]) << "row " << y;
      if (y < 2) continue;
      switch (c.want) {
        case Plain: EXPECT_EQ(chosen, TPngFilter::None) << "row " << y; break;
        case Up: EXPECT_EQ(chosen, TPngFilter::Up) << "row " << y; break;
        case AnyFilter: EXPECT_NE(chosen, TPngFilter::None) << "row " << y; break;
      }
    }
  }
}

}  // namespace
}  // namespace qx
