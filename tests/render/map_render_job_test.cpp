#include "render/map_render_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "classifier/classify_writer.h"
#include "mapdata/map_container.h"
#include "mapdata/map_writer.h"
#include "render/product_map.h"
#include "render_support.h"
#include "temp_dir.h"

namespace qx {
namespace {

using test::kGround;
using test::Picture;

// Sheets side by side, each 40 x 40 metres on a grid of 0..40, drawn one pixel per metre:
// sheet k lies at east 40k..40k+40 and grid x of sheet k is column 40k + x, grid y row
// 40 - y. Every sheet holds one area of each class, nested: the ground over the whole
// sheet, a field inside it and a pond inside that.
constexpr int kSide = 40;
enum : std::uint8_t { kGroundClass, kFieldClass, kPondClass, kClassCount };
constexpr TColor kClassColors[] = {RGB(255, 0, 0), RGB(0, 0, 255), RGB(255, 255, 0)};  // palette 9, 12, 11
constexpr std::uint8_t kClassPalette[] = {9, 12, 11};

std::string CodeOf(int k) { return "0" + std::to_string(k + 1); }

// A layer that draws in class order and notes each object it draws as "<sheet code>:<class>";
// every ground area leaves a wide black caption at its sheet's east edge, reaching over the
// next sheet.
class RecordingLayer : public TOptimizedFastMap {
public:
  void DrawObject() override {
    TOptimizedFastMap::DrawObject();
    drawn.push_back(Model->Code() + ":" + std::to_string(ClassIndex));
    TCaptionList* later = DrawView ? DrawView->PaintCaptions() : nullptr;
    if (!later || ClassIndex != kGroundClass) return;
    TCanvas& canvas = *DrawView->DrawCanvas();
    canvas.SetFontName("Arial CYR");
    canvas.SetFontSize(10);
    canvas.SetFontStyle(fsBold);
    canvas.SetFontColor(clBlack);
    canvas.SetTextAlign(TA_LEFT | TA_TOP);
    canvas.SetEscapement(0);
    const int east = DrawView->DrawState().Grid.GridXToColumn(ObjInfo.XMax);
    later->Add(canvas, east - 6, 2, "W" + Model->Code());
  }
  std::vector<std::string> drawn;
};

// The view's part: makes a sheet current with its grid, draws onto one picture, and
// answers a scripted Escape poll.
class Host : public TRenderHost, public TDrawView {
public:
  Host(TMapContainer& container, TCanvas& canvas) : container_(container), canvas_(canvas) {
    state.ScaleDenominator = 10000;
    state.ScaleNumber = 100;
  }
  TMap* MakeSheetCurrent(int index) override {
    made.push_back(index);
    TMap* map = nullptr;
    if (!container_.PrepareMap(index, map) || !map) return nullptr;
    AttachDrawView(*map, this);
    state.Grid = TGridTransform{1, map->Info.EastMin - map->Info.GridXMin, 1,
                                kSide - map->Info.NorthMin + map->Info.GridYMin};
    return map;
  }
  bool CanDrawSheet() override {
    asked.push_back(container_.FindMapType('A')->Model->Code());
    return true;
  }
  bool ContinuePainting() override {
    ++polls;
    if (polls == stopAtPoll) {
      stopped = true;
      if (onStop) onStop();
    }
    return !stopped;
  }
  bool StillPainting() const override { return !stopped; }
  TPoint WorldToPixel(double north, double east) const override {
    return {std::int16_t(east), std::int16_t(kSide - north)};
  }
  TCanvas* DrawCanvas() override { return &canvas_; }
  TDrawState DrawState() const override { return state; }
  TCaptionList* PaintCaptions() override { return paintCaptions; }
  TCaptionLog* CaptionLog() override { return nullptr; }

  TDrawState state;
  TCaptionList* paintCaptions = nullptr;
  std::vector<int> made;           // the sheets made current, in turn
  std::vector<std::string> asked;  // codes of the sheets about to be drawn
  int polls = 0, stopAtPoll = 0;   // the poll that answers Escape (0: none)
  bool stopped = false;
  std::function<void()> onStop;

private:
  TMapContainer& container_;
  TCanvas& canvas_;
};

struct SheetSpec {
  float scaleLo = 0, scaleHi = 0;
  std::vector<std::uint8_t> classOrder;  // none: ascending
};

// How the store of the sheets keeps them: loaded with a cache (the viewer's way, which
// allows the class-by-class walk), loaded without one, or read on demand (-N).
enum class Store { kCached, kUncached, kFileMode };

class RenderJobWorld {
public:
  explicit RenderJobWorld(std::vector<SheetSpec> sheets, Store store = Store::kCached)
      : picture(kSide * int(sheets.size()), kSide), host(container, picture.Canvas()) {
    ClassifierData data;
    const char* codes[] = {"31000000", "32000000", "33000000"};
    for (int c = 0; c < kClassCount; ++c) {
      TClassRecord r = test::Class(3);
      std::copy(codes[c], codes[c] + 8, r.ClassCode.begin());
      r.Color = r.OutlineColor = kClassPalette[c];
      data.classes.push_back(r);
      data.names.push_back(codes[c]);
    }
    WriteClassifier(dir.file("cls"), data);
    auto owned = std::make_unique<RecordingLayer>();
    layer = owned.get();
    container.RegisterMapType('A', std::move(owned), dir.file("cls"));
    if (store == Store::kCached) layer->FastModel()->SetSheetCacheBudget(64 << 20);
    if (store == Store::kFileMode) layer->FastModel()->SetMode(TFastModel::kFileMode);
    for (std::size_t k = 0; k < sheets.size(); ++k) {
      MapWriter w;
      w.SetWorldBounds(0, kSide * double(k), kSide, kSide * double(k + 1));
      w.SetGridBounds(0, 0, kSide, kSide);
      if (!sheets[k].classOrder.empty()) w.SetClassOrder(sheets[k].classOrder);
      w.Add(MapObject{kPondClass, 3, {{16, 16}, {24, 16}, {24, 24}, {16, 24}}, {}});
      w.Add(MapObject{kFieldClass, 3, {{8, 8}, {32, 8}, {32, 32}, {8, 32}}, {}});
      w.Add(MapObject{kGroundClass, 3, {{1, 1}, {39, 1}, {39, 39}, {1, 39}}, {}});
      w.Write(dir.file("map"), CodeOf(int(k)));
      TMapInfo info;
      info.Path = dir.file("map");
      info.Code = CodeOf(int(k));
      info.ScaleLo = sheets[k].scaleLo;
      info.ScaleHi = sheets[k].scaleHi;
      EXPECT_EQ(container.AddMap(info), int(k));
    }
    bands.SetThreads(1);
  }

  // Paints the world rectangle west..east (every north) onto the whole picture.
  void Paint(double west = -1, double east = 1e9,
             const std::function<void(TRenderSettings&)>& adjust = nullptr) {
    TRenderSettings s;
    s.Clip = TRect{0, 0, std::int16_t(picture.Width()), std::int16_t(picture.Height())};
    s.Width = picture.Width();
    s.Height = picture.Height();
    s.South = 0;
    s.North = kSide;
    s.West = west;
    s.East = east;
    s.ScaleDenominator = host.state.ScaleDenominator;
    s.ScaleNumber = host.state.ScaleNumber;
    if (adjust) adjust(s);
    host.state.Printing = s.Printing;
    host.paintCaptions = &captions;
    TMapRenderJob(container, host, picture.Canvas(), captions, &log, bands).Run(s);
    host.paintCaptions = nullptr;
  }
  // The middle of sheet k's ground, field and pond.
  TColor GroundOf(int k) const { return picture.At(kSide * k + 4, 20); }
  TColor FieldOf(int k) const { return picture.At(kSide * k + 12, 20); }
  TColor PondOf(int k) const { return picture.At(kSide * k + 20, 20); }

  test::TempDir dir;
  TMapContainer container;
  RecordingLayer* layer = nullptr;
  Picture picture;
  Host host;
  TCaptionList captions;
  TCaptionLog log;
  TBandPainter bands;
};

std::vector<std::string> Steps(std::initializer_list<std::pair<int, int>> sheetAndClass) {
  std::vector<std::string> s;
  for (auto [k, c] : sheetAndClass) s.push_back(CodeOf(k) + ":" + std::to_string(c));
  return s;
}

// Which sheets a paint opens: those meeting its world rectangle (touching counts) and
// meant for its scale; one outside its range is a dot at its centre and is not opened.
TEST(MapRenderJob, DrawsTheSheetsInViewAndMarksThoseOutOfScaleWithADot) {
  const struct {
    const char* what;
    double west, east;
    bool middleOutOfScale;
    std::vector<int> drawn;
  } cases[] = {
      {"all three", -1, 1e9, false, {0, 1, 2}},
      {"the first alone", 0, 30, false, {0}},
      {"touching the second's west edge", 0, 40, false, {0, 1}},
      {"the last two", 50, 90, false, {1, 2}},
      {"east of every sheet", 130, 200, false, {}},
      {"the middle out of its scale", -1, 1e9, true, {0, 2}},
  };
  for (Store store : {Store::kCached, Store::kFileMode}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << c.what << (store == Store::kFileMode ? ", file mode" : ""));
      RenderJobWorld w({{}, c.middleOutOfScale ? SheetSpec{20000, 200000, {}} : SheetSpec{}, {}}, store);
      w.Paint(c.west, c.east);
      // The sheets drawn, and no other asked for; in file mode the probe for the class-by-class
      // walk opens the first sheet once more before they are drawn one after another.
      std::vector<std::string> codes, drawn;
      for (int k : c.drawn) codes.push_back(CodeOf(k));
      for (const std::string& d : w.layer->drawn) drawn.push_back(d.substr(0, 2));
      std::sort(drawn.begin(), drawn.end());
      drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
      EXPECT_EQ(drawn, codes);
      for (const std::string& a : w.host.asked)
        EXPECT_NE(std::find(codes.begin(), codes.end(), a), codes.end()) << a;
      for (int k = 0; k < 3; ++k) {
        const bool shown = std::find(c.drawn.begin(), c.drawn.end(), k) != c.drawn.end();
        EXPECT_EQ(w.FieldOf(k), shown ? kClassColors[kFieldClass] : kGround) << k;
      }
      // The dot of the middle sheet, and nothing around it (above it, the caption of sheet 01).
      EXPECT_EQ(w.picture.At(60, 20), c.middleOutOfScale ? clBlack : w.PondOf(1));
      if (c.middleOutOfScale) {
        EXPECT_EQ(w.picture.Count(clBlack, 41, 16, 79, kSide), 1);
      }
    }
  }
}

TEST(MapRenderJob, ASheetIsDrawnOnlyInsideItsScaleRange) {
  // The paint is at 1 : 10,000.
  const struct {
    float lo, hi;
    bool drawn;
  } cases[] = {
      {0, 0, true},    // no range: always drawn
      {0, 100, true},  // a zero lower bound switches the range off
      {1000, 50000, true},  {9999, 10001, true},
      {10000, 10000, true}, {20000, 200000, false},  // zoomed in beyond the range
      {1000, 5000, false},                           // zoomed out beyond it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.lo << ".." << c.hi);
    RenderJobWorld w({{c.lo, c.hi, {}}});
    w.Paint();
    if (c.drawn) {
      EXPECT_EQ(w.PondOf(0), kClassColors[kPondClass]);
      EXPECT_EQ(w.host.asked.size(), 1u);
    } else {
      EXPECT_EQ(w.picture.At(20, 20), clBlack);
      EXPECT_EQ(w.picture.Count(clBlack), 1);
      EXPECT_EQ(w.GroundOf(0), kGround);
      EXPECT_TRUE(w.host.asked.empty());
      EXPECT_TRUE(w.host.made.empty());
    }
  }
}

// Sheets of one class order whose store keeps them loaded are drawn class by class: each
// class over every sheet before the next, as one sheet would be. Any other case is drawn
// sheet after sheet: another class order, a store that would read the sheets again for
// every class (no cache, or -N), or a single sheet in view.
TEST(MapRenderJob, ClassByClassAcrossSheetsOrSheetAfterSheet) {
  const auto classByClass = Steps({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}});
  const auto sheetAfterSheet =
      Steps({{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}, {2, 1}, {2, 2}});
  const std::vector<std::uint8_t> reversed = {kPondClass, kFieldClass, kGroundClass};
  const struct {
    const char* what;
    Store store;
    std::vector<std::uint8_t> middleOrder;
    std::vector<std::string> drawn;
  } cases[] = {
      {"one class order, cached", Store::kCached, {}, classByClass},
      {"the middle sheet's order reversed", Store::kCached, reversed,
       Steps({{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}, {2, 0}, {2, 1}, {2, 2}})},
      {"no cache", Store::kUncached, {}, sheetAfterSheet},
      {"file mode", Store::kFileMode, {}, sheetAfterSheet},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    RenderJobWorld w({{}, {0, 0, c.middleOrder}, {}}, c.store);
    w.Paint();
    EXPECT_EQ(w.layer->drawn, c.drawn);
    EXPECT_EQ(w.layer->DrawOnlyClass, -1);
    for (int k = 0; k < 3; ++k) {
      const bool reversedHere = k == 1 && !c.middleOrder.empty();
      EXPECT_EQ(w.PondOf(k), reversedHere ? kClassColors[kGroundClass] : kClassColors[kPondClass]) << k;
    }
  }
  RenderJobWorld single({{}, {}, {}});
  single.Paint(50, 70);
  EXPECT_EQ(single.layer->drawn, Steps({{1, 0}, {1, 1}, {1, 2}}));
}

// However the sheets are drawn, every caption waits for the last object of the paint and
// is drawn once, over the sheets drawn after its own.
TEST(MapRenderJob, CaptionsAreDrawnOnceAndLastOverEverySheet) {
  for (Store store : {Store::kCached, Store::kFileMode}) {
    SCOPED_TRACE(store == Store::kCached ? "class by class" : "sheet after sheet");
    RenderJobWorld w({{}, {}, {}}, store);
    w.Paint();
    ASSERT_EQ(w.log.Captions().size(), 3u);
    std::vector<std::string> texts;
    for (const TLoggedCaption& c : w.log.Captions()) texts.push_back(c.Text);
    EXPECT_EQ(texts, (std::vector<std::string>{"W01", "W02", "W03"}));
    // Sheet 01's caption reaches over the ground of sheet 02, drawn after it.
    EXPECT_GT(w.picture.Count(clBlack, 41, 0, 60, kSide), 5);
    EXPECT_TRUE(w.captions.Empty());
  }
}

bool Logged(const TCaptionLog& log, const std::string& text) {
  for (const TLoggedCaption& c : log.Captions())
    if (c.Text == text) return true;
  return false;
}

// A screen paint keeps its captions out of the keep-out, and a paint of a part of the
// picture draws none that would cross the part's edge; a printout has neither limit.
TEST(MapRenderJob, KeepOutAndAPartOfThePictureLimitTheCaptionsOfAScreenPaintOnly) {
  RenderJobWorld whole({{}, {}, {}});
  whole.Paint();
  ASSERT_TRUE(Logged(whole.log, "W02"));
  TRect w02;
  for (const TLoggedCaption& c : whole.log.Captions())
    if (c.Text == "W02") w02 = c.Box;
  ASSERT_LT(whole.log.Captions()[0].Box.Left, 50);
  ASSERT_GT(whole.log.Captions()[0].Box.Right, 50);  // W01 crosses column 50

  for (bool printing : {false, true}) {
    SCOPED_TRACE(printing ? "printing" : "on the screen");
    RenderJobWorld keptOut({{}, {}, {}});
    keptOut.Paint(-1, 1e9, [&](TRenderSettings& s) {
      s.Printing = printing;
      s.CaptionKeepOut = {w02};
    });
    EXPECT_TRUE(Logged(keptOut.log, "W01"));
    EXPECT_EQ(Logged(keptOut.log, "W02"), printing);
    EXPECT_TRUE(Logged(keptOut.log, "W03"));

    RenderJobWorld part({{}, {}, {}});
    part.Paint(-1, 50, [&](TRenderSettings& s) {
      s.Printing = printing;
      s.Clip = TRect{0, 0, 50, kSide};
      part.picture.Canvas().SetClipRect(s.Clip);  // as a window clips a part it paints
    });
    EXPECT_EQ(Logged(part.log, "W01"), printing);
  }
}

// Once the poll answers Escape nothing more is drawn, no sheet is opened and no caption
// goes down, wherever in the paint it comes.
TEST(MapRenderJob, ACancelledPaintStops) {
  for (Store store : {Store::kCached, Store::kFileMode}) {
    SCOPED_TRACE(store == Store::kCached ? "class by class" : "sheet after sheet");
    RenderJobWorld whole({{}, {}, {}}, store);
    whole.Paint();
    ASSERT_GT(whole.host.polls, 2);
    for (int stop = 1; stop <= whole.host.polls; ++stop) {
      SCOPED_TRACE(stop);
      RenderJobWorld w({{}, {}, {}}, store);
      w.host.stopAtPoll = stop;
      std::size_t drawnAtStop = 0, madeAtStop = 0;
      w.host.onStop = [&] {
        drawnAtStop = w.layer->drawn.size();
        madeAtStop = w.host.made.size();
      };
      w.Paint();
      ASSERT_TRUE(w.host.stopped);
      EXPECT_EQ(w.layer->drawn.size(), drawnAtStop);
      EXPECT_EQ(w.host.made.size(), madeAtStop);
      EXPECT_TRUE(std::equal(w.layer->drawn.begin(), w.layer->drawn.end(), whole.layer->drawn.begin()));
      EXPECT_TRUE(w.log.Captions().empty());
      EXPECT_EQ(w.layer->DrawOnlyClass, -1);
    }
  }
}

}  // namespace
}  // namespace qx
