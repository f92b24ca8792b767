#include "render/caption_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/font_faces.h"
#include "render/caption_log.h"
#include "render_support.h"

namespace qx {
namespace {

using test::Picture;

TEST(CaptionRoom, KeepsAGapAroundEveryTakenBox) {
  TCaptionRoom room;
  room.Take(TRect{100, 100, 160, 120});
  room.Take(TRect{-200, -70, -130, -60});  // across cells at negative coordinates
  room.Take(TRect{});                      // an empty box takes nothing
  constexpr int g = TCaptionRoom::kGap;
  const struct {
    const char* what;
    TRect box;
    bool free;
  } cases[] = {
      {"the same box", {100, 100, 160, 120}, false},
      {"inside it", {120, 105, 130, 110}, false},
      {"around it", {0, 0, 400, 400}, false},
      {"touching on the right", {160, 100, 200, 120}, false},
      {"just past the gap on the right", {160 + g, 100, 200, 120}, true},
      {"just past the gap below", {100, 120 + g, 160, 140}, true},
      {"within the gap above", {100, 80, 160, 100 - g + 1}, false},
      {"far away", {600, 600, 700, 640}, true},
      {"over the negative box in another cell", {-140, -100, -100, -65}, false},
      {"past the negative box", {-129 + g, -100, -100, -65}, true},
  };
  for (const auto& c : cases) EXPECT_EQ(room.Free(c.box), c.free) << c.what;
}

TEST(CaptionRoom, TurnedBoxesMeetOnlyWhereTheirLettersWould) {
  // A box 100 x 10 turned by 45 degrees about (200, 200): its upright bounds are 78 wide.
  const double r = std::sqrt(0.5);
  const TRoomBox turned{200, 200, 50, 5, r, r};
  const struct {
    const char* what;
    TRoomBox box;
    bool free;
  } cases[] = {
      {"the same box", turned, false},
      {"beside it along its side, within its upright bounds", {200 + 20, 200 + 20, 10, 5, r, r}, true},
      {"a parallel name one line below", {200 + 14, 200 + 14, 50, 5, r, r}, true},
      {"a parallel name touching it", {200 + 7, 200 + 7, 50, 5, r, r}, false},
      {"an upright box over its middle", {200, 200, 5, 5, 1, 0}, false},
      {"an upright box in its bounds' corner", {165, 165, 8, 8, 1, 0}, true},
      {"crossing it at right angles", {200, 200, 50, 5, r, -r}, false},
  };
  for (const auto& c : cases) {
    TCaptionRoom room;
    room.Take(turned);
    EXPECT_EQ(room.Free(c.box, 2), c.free) << c.what;
  }
  // Upright, the room is the box as before.
  const TRect bounds = turned.Bounds();
  EXPECT_EQ(bounds.Left, 200 - 39);
  EXPECT_EQ(bounds.Right, 200 + 39);
}

// Captions in a 400 x 200 picture, all in one font unless a case says otherwise.
class CaptionPlacement : public ::testing::Test {
protected:
  void SetUp() override {
    test::App();
    picture_ = std::make_unique<Picture>(400, 200);
  }

  TCaption& Add(const std::string& text, int column, int row, int tier, int rank = 0, bool movable = true,
                int size = 12) {
    TCanvas& c = picture_->Canvas();
    c.SetFontName("Arial CYR");
    c.SetFontSize(size);
    c.SetFontStyle(fsBold);
    c.SetFontColor(clBlack);
    c.SetTextAlign(TA_CENTER | TA_TOP);
    c.SetEscapement(0);
    TCaption& caption = list_.Add(c, column, row, text);
    caption.Tier = tier;
    caption.NamesSettlement = tier == 0;
    caption.Rank = rank;
    caption.Movable = movable;
    return caption;
  }

  // The texts placed, in the order they are drawn.
  std::vector<std::string> Placed() {
    std::vector<std::string> texts;
    for (const TPlacedCaption& p : list_.Place(picture_->Canvas()))
      texts.push_back(list_.Captions()[p.Index].Text);
    return texts;
  }

  std::unique_ptr<Picture> picture_;
  TCaptionList list_;
};

TEST_F(CaptionPlacement, RuledNamesGoByPriorityAndKeepTheirGap) {
  // Two fixed names on one point: the lower priority wins over the larger font.
  list_.Clear();
  Add("AWWW", 200, 100, 0, 0, false, 14).Priority = 20;
  Add("BWWW", 200, 100, 0, 0, false, 10).Priority = 5;
  EXPECT_EQ(Placed(), (std::vector<std::string>{"BWWW"}));
  // Side by side with a few pixels between them: the second stands with the usual gap,
  // not with a wider one.
  for (const auto& [gap, both] : {std::pair{2, true}, std::pair{12, false}}) {
    list_.Clear();
    Add("Left", 100, 100, 1, 0, false).Gap = gap;
    const TRect box = CaptionBoxOn(picture_->Canvas(), 100, 100, "Left");
    TCaption& second = Add("Right", 0, 100, 1, 0, false);
    second.Gap = gap;
    second.Column = box.Right + 6 + CaptionBoxOn(picture_->Canvas(), 0, 100, "Right").Width() / 2;
    EXPECT_EQ(Placed().size(), both ? 2u : 1u) << "gap " << gap;
  }
}

TEST_F(CaptionPlacement, AHaloSurroundsTheLettersInItsColour) {
  constexpr TColor halo = RGB(0, 200, 0);
  for (const int pixels : {0, 2}) {
    picture_ = std::make_unique<Picture>(400, 200);
    list_.Clear();
    TCaption& c = Add("Halo", 200, 80, 1, 0, false, 16);
    c.HaloPixels = pixels;
    c.HaloColor = halo;
    list_.DrawAll(picture_->Canvas());
    const int ink = picture_->Count(clBlack), band = picture_->Count(halo);
    EXPECT_GT(ink, 50) << pixels;
    if (pixels == 0)
      EXPECT_EQ(band, 0);
    else
      EXPECT_GT(band, ink) << "a 2 pixel band holds more pixels than the letters";
  }
}

TEST_F(CaptionPlacement, ABentNamesHaloLiesUnderAllOfItsLettersAsTheTextAtEveryOffset) {
  // Letters close enough that one letter's band reaches over the next letter: no band
  // may cover a letter, in one piece or bent, turned or upright.
  constexpr TColor halo = RGB(250, 240, 160);
  const std::vector<TCaptionLetter> bent = {{"W", 100, 100, 300},
                                            {"a", 111, 95, 200},
                                            {"l", 119, 92, 0},
                                            {"d", 124, 91, 3300},
                                            {"W", 135, 93, 2900}};
  for (const int pixels : {1, 2, 4}) {
    for (const bool letters : {false, true}) {
      picture_ = std::make_unique<Picture>(240, 160);
      list_.Clear();
      TCaption& c = Add("Walde", 120, 90, 1, 0, false, 14);
      c.Escapement = letters ? 0 : 150;
      if (letters) c.Letters = bent;
      c.HaloPixels = pixels;
      c.HaloColor = halo;
      const TCaption caption = c;
      TCaptionList::Draw(picture_->Canvas(), caption);

      Picture expected(240, 160);
      TCanvas& e = expected.Canvas();
      caption.SetOn(e);
      e.SetBrushStyle(bsClear);
      std::vector<TCaptionLetter> pieces = caption.Letters;
      if (pieces.empty()) pieces.push_back({caption.Text, caption.Column, caption.Row, caption.Escapement});
      e.SetFontColor(halo);
      for (const TCaptionLetter& l : pieces)
        for (int dy = -pixels; dy <= pixels; ++dy)
          for (int dx = -pixels; dx <= pixels; ++dx)
            if (dx * dx + dy * dy <= pixels * pixels + 1) {
              e.SetEscapement(l.Escapement);
              e.TextOut(l.X + dx, l.Y + dy, l.Text);
            }
      e.SetFontColor(caption.FontColor);
      for (const TCaptionLetter& l : pieces) {
        e.SetEscapement(l.Escapement);
        e.TextOut(l.X, l.Y, l.Text);
      }
      int differ = 0;
      for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x) differ += picture_->At(x, y) != expected.At(x, y);
      EXPECT_EQ(differ, 0) << pixels << (letters ? " bent" : " in one piece");
      EXPECT_GT(picture_->Count(halo), picture_->Count(clBlack) / 2) << pixels << " drawn at all";
    }
  }
}

TEST_F(CaptionPlacement, TheMoreImportantKeepsItsPlaceAndAllAreDrawnInTheOrderAdded) {
  // Three captions fixed to one point: only the one with the best claim is drawn.
  const struct {
    const char* what;
    int tier[3], rank[3], size[3];
    const char* kept;
  } cases[] = {
      {"a settlement before another name", {1, 0, 1}, {0, 0, 0}, {12, 12, 12}, "B"},
      {"the larger settlement class first", {0, 0, 0}, {3, 1, 2}, {12, 12, 12}, "B"},
      {"the larger font among other names", {1, 1, 1}, {0, 0, 0}, {10, 11, 14}, "C"},
      {"the first added when all else is equal", {1, 1, 1}, {0, 0, 0}, {12, 12, 12}, "A"},
  };
  for (const auto& c : cases) {
    list_.Clear();
    for (int i = 0; i < 3; ++i)
      Add(std::string(1, char('A' + i)) + "WWW", 200, 100, c.tier[i], c.rank[i], false, c.size[i]);
    EXPECT_EQ(Placed(), (std::vector<std::string>{std::string(c.kept) + "WWW"})) << c.what;
  }
  // Movable, the others find room around the point and keep their drawing order.
  list_.Clear();
  Add("Low", 200, 100, 1);
  Add("Town", 200, 100, 0);
  Add("Mid", 200, 100, 0, 2);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Low", "Town", "Mid"}));
  const std::vector<TPlacedCaption> placed = list_.Place(picture_->Canvas());
  ASSERT_EQ(placed.size(), 3u);
  EXPECT_EQ(placed[1].Column, 200);  // the town keeps its point
  EXPECT_EQ(placed[1].Row, 100);
  for (std::size_t a = 0; a < placed.size(); ++a)
    for (std::size_t b = a + 1; b < placed.size(); ++b) {
      const TRect& p = placed[a].Box;
      const TRect& q = placed[b].Box;
      EXPECT_TRUE(p.Right <= q.Left || q.Right <= p.Left || p.Bottom <= q.Top || q.Bottom <= p.Top)
          << a << " and " << b << " overlap";
    }
}

TEST_F(CaptionPlacement, APointInThePictureGoesBeforeOneOutsideIt) {
  // The larger town's point lies just past the right edge; its name reaches in over
  // the smaller town's, which is in the picture and so is named.
  Add("Bigtown", 420, 100, 0, 0, false);
  Add("Small", 390, 100, 0, 3, false);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Small"}));
}

TEST_F(CaptionPlacement, ATownInPiecesIsNamedOnceNearbyButAgainFarAway) {
  TCaption& big = Add("Beausoleil", 100, 60, 0, 1);
  big.Size = 900;
  Add("Beausoleil", 140, 80, 0, 1).Size = 100;  // a small piece close by
  Add("Beausoleil", 100, 80, 1);                // not a settlement: no piece of it
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Beausoleil", "Beausoleil"}));
  const std::vector<TPlacedCaption> placed = list_.Place(picture_->Canvas());
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(placed[0].Index, 0u);  // the largest piece is named

  list_.Clear();
  picture_ = std::make_unique<Picture>(3000, 200);
  Add("Berg", 100, 60, 0, 2);
  Add("Berg", 2800, 60, 0, 2);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Berg", "Berg"}));
}

TEST_F(CaptionPlacement, CaptionsStayOnThePictureAndOutOfItsKeptOutCorner) {
  Add("Gone", 200, -100, 1);  // wholly above the picture: not drawn at all
  // Its own place runs off the bottom edge: a movable caption finds one wholly inside.
  Add("Edge", 200, 195, 0);
  Add("Fixed", 60, 195, 1, 0, false);  // a text object's name stays, cut by the edge
  list_.KeepOut(TRect{300, 150, 400, 200});
  Add("Corner", 350, 160, 1, 0, false);
  const std::vector<TPlacedCaption> placed = list_.Place(picture_->Canvas());
  ASSERT_EQ(placed.size(), 2u);
  EXPECT_EQ(list_.Captions()[placed[0].Index].Text, "Edge");
  EXPECT_LE(placed[0].Box.Bottom, 200);
  EXPECT_LT(placed[0].Row, 195);
  EXPECT_EQ(list_.Captions()[placed[1].Index].Text, "Fixed");
  EXPECT_EQ(placed[1].Row, 195);
  // A clear leaves the corner free again.
  list_.Clear();
  Add("Corner", 350, 160, 1, 0, false);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Corner"}));
  // A paint of part of a view draws no name across its edge, not even a fixed one.
  list_.Clear();
  list_.WholeOnly();
  Add("Fixed", 60, 195, 1, 0, false);
  Add("Edge", 200, 195, 0);
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Edge"}));
}

// The picture remembers the names on it: a paint of part of it completes one that it
// holds across the part's edge (cut there by the picture's old edge), and only that.
TEST_F(CaptionPlacement, APartPaintCompletesOnlyANameThePictureHoldsAcrossItsEdge) {
  TCanvas& canvas = picture_->Canvas();
  const TRect whole{0, 0, 400, 200};
  list_.BeginPicturePaint(whole);
  Add("Fixed", 60, 195, 1, 0, false);  // cut by the picture's bottom edge
  list_.DrawAll(canvas);
  list_.Clear();
  list_.EndPicturePaint();
  ASSERT_EQ(list_.Standing().size(), 1u);
  const TRect drawn = list_.Standing()[0].Box;
  ASSERT_GT(drawn.Bottom, 200);
  // The picture moves up by 10 pixels; the strip uncovered at the bottom is painted.
  list_.PictureScrolled(0, -10, whole);
  ASSERT_EQ(list_.Standing().size(), 1u);
  EXPECT_EQ(list_.Standing()[0].Box, (TRect{drawn.Left, drawn.Top - 10, drawn.Right, drawn.Bottom - 10}));
  const int top = 190;
  canvas.SetClipRect(TRect{0, top, 400, 200});
  list_.BeginPicturePaint(TRect{0, top, 400, 200});
  list_.WholeOnly();
  Add("Fixed", 60, 185, 1, 0, false);
  Add("Other", 300, 185, 1, 0, false);  // across the strip's edge, but never on the picture
  Add("Fixed", 200, 185, 1, 0, false);  // the same name elsewhere
  EXPECT_EQ(Placed(), (std::vector<std::string>{"Fixed"}));
  list_.DrawAll(canvas);
  list_.Clear();
  list_.EndPicturePaint();
  canvas.SetClipRect(whole);
  // A name moved off the picture is forgotten.
  list_.PictureScrolled(0, -400, whole);
  EXPECT_TRUE(list_.Standing().empty());
}

TEST_F(CaptionPlacement, DrawsTheChosenAndLogsOnlyThose) {
  TCaptionLog log;
  TLoggedSettlement town, hamlet;
  town.Name = "Town";
  hamlet.Name = "Hamlet";
  Add("Town", 200, 100, 0).Settlement = log.AddSettlement(town);
  Add("Hamlet", 200, 100, 0, 4, false).Settlement = log.AddSettlement(hamlet);
  Add("Lake", 200, 100, 1, 0, false).ClassCode = "31120000";
  list_.DrawAll(picture_->Canvas(), &log);
  ASSERT_EQ(log.Captions().size(), 1u);
  EXPECT_EQ(log.Captions()[0].Text, "Town");
  EXPECT_TRUE(log.Settlements()[0].Named);
  EXPECT_FALSE(log.Settlements()[1].Named);
  EXPECT_GT(picture_->Count(clBlack), 0);
}

// Which captions a paint draws must not hang on how the fonts are had: the system's
// rounded font height differs from the map faces' by a pixel at some sizes.
TEST_F(CaptionPlacement, BoxesAreTheSameFromTheFacesAndFromTheSystemsFonts) {
  const char* texts[] = {"Vaduz", "Monte-Carlo", "\xC1\xEE\xE1\xF0\xEE\xE1\xEE\xF0"};
  for (const TFontStyles style : {TFontStyles(0), TFontStyles(fsBold | fsUnderline), TFontStyles(fsItalic)})
    for (int size = 6; size <= 48; ++size)
      for (const char* text : texts) {
        TRect boxes[2];
        for (int faces = 0; faces < 2; ++faces) {
          TFontFaces::SetEnabled(faces == 1);
          TCanvas& c = picture_->Canvas();
          c.SetFontName("TIMES NEW ROMAN CYR");
          c.SetFontSize(size);
          c.SetFontStyle(style);
          c.SetTextAlign(TA_CENTER | TA_TOP);
          c.SetEscapement(0);
          boxes[faces] = CaptionBoxOn(c, 200, 100, text);
        }
        TFontFaces::SetEnabled(true);
        EXPECT_EQ(boxes[0].Top, boxes[1].Top);
        EXPECT_EQ(boxes[0].Bottom, boxes[1].Bottom) << text << " " << size << " points, style " << style;
        EXPECT_EQ(boxes[0].Left, boxes[1].Left);
        EXPECT_EQ(boxes[0].Right, boxes[1].Right);
      }
}

}  // namespace
}  // namespace qx
