// Point symbols on a screen of device pixel ratio 2: each symbol pixel a 2 x 2 block.
#include "render/symbols.h"

#include <gtest/gtest.h>

#include "render_support.h"

namespace qx {
namespace {

using test::kGround;
using test::Picture;

constexpr TColor kInk = RGB(0, 0, 128);

TEST(SymbolBlocks, AFullSymbolCoversThirtyTwoSquareDevicePixelsFromItsScaledAnchor) {
  std::vector<const char*> full(16, "################");
  TClassify classify;
  test::SetTables(classify, {}, {test::Symbol(3, 5, full), test::Symbol(0, 0, {"#", " #"})});
  for (bool cached : {false, true}) {
    Picture p(80, 80);
    p.Canvas().SetDeviceScale(2);
    TSymbolCache cache;
    DrawSymbol(p.Canvas(), 40, 40, 0, kInk, classify, cached ? &cache : nullptr);
    // The anchor pixel (3, 5) becomes the block at (40, 40): the symbol spans 34..65, 30..61.
    EXPECT_EQ(p.Count(kInk), 32 * 32) << cached;
    EXPECT_EQ(p.At(34, 30), kInk) << cached;
    EXPECT_EQ(p.At(65, 61), kInk) << cached;
    EXPECT_EQ(p.At(33, 30), kGround) << cached;
    EXPECT_EQ(p.At(66, 61), kGround) << cached;
    EXPECT_EQ(p.At(34, 62), kGround) << cached;

    // A diagonal pair: two separate blocks.
    Picture q(20, 20);
    q.Canvas().SetDeviceScale(2);
    DrawSymbol(q.Canvas(), 4, 4, 1, kInk, classify, cached ? &cache : nullptr);
    EXPECT_EQ(q.Count(kInk), 8) << cached;
    for (auto [x, y] : {std::pair{4, 4}, {5, 5}, {6, 6}, {7, 7}})
      EXPECT_EQ(q.At(x, y), kInk) << x << "," << y;
    EXPECT_EQ(q.At(6, 4), kGround) << cached;
  }
}

}  // namespace
}  // namespace qx
