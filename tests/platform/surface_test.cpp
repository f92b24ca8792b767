#include "platform/surface.h"

#include "platform/messages.h"
#include "qt_app.h"

#include <QBackingStore>
#include <QCoreApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPalette>

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

// A colour that names its pixel, so that moves can be checked pixel by pixel.
TColor Tag(int x, int y) { return RGB(std::uint8_t(x * 3), std::uint8_t(y * 5), 7); }

// The blue part of 7 keeps a tag from being taken for white. The factors 3 and 5 are odd, so tags
// repeat only after 256 columns or rows: (100, 60) wraps to red 300 - 256 = 44 and green 44.
void FillTagged(TSurface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.Canvas().SetPixel(x, y, Tag(x, y));
}

// Reads the image itself, so the result does not hang on the canvas's clip.
TColor At(const TSurface& s, int x, int y) { return FromQRgb(s.Image().pixel(x, y)); }

// Handling one event may post another, such as a paint asked for during a paint, so several rounds
// are run before a test looks at the outcome.
void Drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

TEST(SurfaceTest, NewSurfaceIsWhiteAtItsDpiAndWhollyInvalid) {
  test::App();
  TSurface s(QSize(30, 20));
  EXPECT_EQ(s.Canvas().PixelsPerInch(), 96);
  EXPECT_EQ(At(s, 29, 19), clWhite);
  EXPECT_EQ(s.InvalidRegion(), QRegion(0, 0, 30, 20));
  TSurface print(QSize(10, 10), 300);
  EXPECT_EQ(print.Canvas().PixelsPerInch(), 300);
}

TEST(SurfaceTest, ResizeKeepsWhatFitsAndInvalidatesOnlyTheNewPart) {
  test::App();
  TSurface s(QSize(20, 10));
  FillTagged(s);
  // A new surface is wholly invalid. With false the region is emptied but the pixels stay, so the
  // tags survive and what is invalid later comes from Resize alone.
  s.TakeInvalid(false);
  s.Canvas().SetPenColor(clBlack);  // settings survive the new image
  s.Resize(QSize(10, 20));
  EXPECT_EQ(s.Size(), QSize(10, 20));
  EXPECT_EQ(At(s, 9, 9), Tag(9, 9));
  EXPECT_EQ(At(s, 5, 15), clWhite);
  // From 20 x 10 to 10 x 20 the common part is 10 x 10, so only rows 10 to 19 are new.
  EXPECT_EQ(s.InvalidRegion(), QRegion(0, 10, 10, 10));
  EXPECT_EQ(s.Canvas().PenColor(), clBlack);
  s.Canvas().SetPixel(9, 19, Tag(1, 1));  // the canvas draws on the new image
  EXPECT_EQ(At(s, 9, 19), Tag(1, 1));

  s.Resize(QSize(0, 0));
  EXPECT_FALSE(s.Canvas().IsActive());
  EXPECT_FALSE(s.HasInvalid());
  // Nothing was kept at size zero, so after growing again the whole surface counts as new.
  s.Resize(QSize(4, 4));
  EXPECT_EQ(s.InvalidRegion(), QRegion(0, 0, 4, 4));
}

TEST(SurfaceTest, ScrollByMovesThePictureAndInvalidatesTheUncoveredStrips) {
  test::App();
  struct Case {
    int dx, dy;
  };
  const Case cases[] = {{3, 0}, {-3, 0}, {0, 2}, {0, -2}, {4, -3}, {-1, 5}};
  const int w = 16, h = 12;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
    TSurface s(QSize(w, h));
    FillTagged(s);
    s.TakeInvalid(false);
    const TRect uncovered = s.ScrollBy(c.dx, c.dy);
    QRegion expectedInvalid;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // The picture moves by (dx, dy), so a pixel shows what lay at (x - dx, y - dy). With dx =
        // 3, columns 0 to 2 would come from -3 to -1: they are uncovered, white and invalid.
        const int sx = x - c.dx, sy = y - c.dy;
        if (sx >= 0 && sx < w && sy >= 0 && sy < h) {
          ASSERT_EQ(At(s, x, y), Tag(sx, sy)) << x << "," << y;
        } else {
          ASSERT_EQ(At(s, x, y), clWhite) << x << "," << y;
          expectedInvalid += QRect(x, y, 1, 1);
        }
      }
    EXPECT_EQ(s.InvalidRegion(), expectedInvalid);
    // One direction gives a single strip, {0, 0, 3, 12} for (3, 0). Both together give an L, whose
    // box for (4, -3) is the whole surface, though the region itself holds only the L.
    EXPECT_EQ(uncovered, TRect::FromQRect(expectedInvalid.boundingRect()));
  }
}

TEST(SurfaceTest, ScrollMovesAPendingInvalidRegionAlong) {
  test::App();
  TSurface s(QSize(20, 20));
  s.TakeInvalid(false);
  // A TRect names its sides, right and bottom excluded, while QRegion takes a width and height:
  // this is a square of 2 x 2 pixels at (2, 2), found at (7, 2) after the scroll.
  s.Invalidate({2, 2, 4, 4});
  s.ScrollBy(5, 0);
  EXPECT_EQ(s.InvalidRegion(), QRegion(7, 2, 2, 2) + QRegion(0, 0, 5, 20));

  // Scrolling by the size or more leaves nothing of the old picture.
  FillTagged(s);
  s.TakeInvalid(false);
  EXPECT_EQ(s.ScrollBy(0, -20), s.Bounds());
  EXPECT_EQ(At(s, 10, 10), clWhite);
  EXPECT_EQ(s.InvalidRegion(), QRegion(0, 0, 20, 20));
  EXPECT_EQ(s.ScrollBy(0, 0), TRect{});
}

TEST(SurfaceTest, TakeInvalidErasesOnlyTheRegionAndReturnsItsBoundingBox) {
  test::App();
  TSurface s(QSize(20, 20));
  FillTagged(s);
  s.TakeInvalid(false);
  s.Invalidate({0, 0, 2, 2});
  s.Invalidate({10, 10, 12, 12});
  s.Invalidate({-5, -5, 0, 30});  // outside: ignored
  EXPECT_EQ(s.TakeInvalid(), (TRect{0, 0, 12, 12}));
  EXPECT_EQ(At(s, 1, 1), clWhite);
  EXPECT_EQ(At(s, 11, 11), clWhite);
  EXPECT_EQ(At(s, 5, 5), Tag(5, 5));  // inside the box, outside the region
  EXPECT_FALSE(s.HasInvalid());
}

// Large areas are erased by several threads, each some of the rows: every row of the
// region is erased, and nothing beside it, whatever the number of threads.
TEST(SurfaceTest, ErasingALargeRegionOnSeveralThreadsMissesNoRowAndTouchesNothingElse) {
  test::App();
  for (int threads : {1, 0, 3}) {
    TSurface s(QSize(1500, 1203));
    s.SetEraseThreads(threads);
    s.Canvas().SetBrushColor(RGB(9, 9, 9));
    s.Canvas().FillRect(s.Bounds());
    s.TakeInvalid(false);
    // The large box has 1198 rows, which three threads cannot share evenly. The small one lies on
    // the very last row, with row 1201 between them left grey.
    const TRect big{7, 3, 1493, 1201}, small{0, 1202, 5, 1203};
    s.Invalidate(big);
    s.Invalidate(small);
    s.TakeInvalid();
    // Wrong pixels are counted and checked once, since an expectation for each of the 1.8 million
    // would be slow and flood the output.
    long wrong = 0;
    for (int y = 0; y < s.Height(); ++y)
      for (int x = 0; x < s.Width(); ++x) {
        const bool inside = (x >= big.Left && x < big.Right && y >= big.Top && y < big.Bottom) ||
                            (x >= small.Left && x < small.Right && y >= small.Top && y < small.Bottom);
        wrong += At(s, x, y) != (inside ? clWhite : RGB(9, 9, 9));
      }
    EXPECT_EQ(wrong, 0) << threads << " threads";
  }
}

// A surface widget whose paint handler records what it was given.
class SurfaceWidgetTest : public test::WithApp, public ::testing::Test {
protected:
  // The first paints run before the handler is set. Those still pending afterwards are drained and
  // the records cleared, so each test starts at zero with nothing queued.
  SurfaceWidgetTest() {
    test::App();
    widget_.resize(40, 30);
    widget_.show();
    Drain();
    widget_.OnPaint = [this](TCanvas& canvas, const TRect& clip) {
      ++paints_;
      ++depth_;
      // Stays at 1 as long as no paint starts before the handler of the previous one has returned.
      maxDepth_ = std::max(maxDepth_, depth_);
      clips_.push_back(clip);
      boxes_.push_back(canvas.ClipBox());
      heldDuringPaint_ = InputHeld();
      if (during_) during_(canvas);
      --depth_;
    };
    Drain();
    paints_ = 0;
    clips_.clear();
    boxes_.clear();
  }

  TSurfaceWidget widget_;
  int paints_ = 0;
  int depth_ = 0;
  int maxDepth_ = 0;
  bool heldDuringPaint_ = false;
  std::vector<TRect> clips_;
  std::vector<TRect> boxes_;
  // A test's own part of the handler, run after the records are taken: paints_ already counts the
  // current paint, so paints_ == 1 means the first.
  std::function<void(TCanvas&)> during_;
};

TEST_F(SurfaceWidgetTest, InvalidationsQueueOnePaintClippedToTheirBoundingBox) {
  widget_.Canvas().SetBrushColor(RGB(255, 0, 0));
  widget_.Canvas().FillRect({0, 0, 40, 30});
  widget_.Invalidate({2, 2, 6, 6});
  widget_.Invalidate({10, 4, 12, 8});
  EXPECT_EQ(paints_, 0);  // queued, not run
  // Fills far more than was invalidated, so that the pixels left red show that the clip holds.
  during_ = [](TCanvas& canvas) {
    canvas.SetBrushColor(RGB(0, 0, 255));
    canvas.FillRect({0, 0, 40, 30});
  };
  Drain();
  ASSERT_EQ(paints_, 1);
  EXPECT_EQ(clips_[0], (TRect{2, 2, 12, 8}));
  EXPECT_EQ(boxes_[0], clips_[0]);
  EXPECT_TRUE(heldDuringPaint_);
  const TSurface& s = widget_.Surface();
  EXPECT_EQ(At(s, 4, 4), RGB(0, 0, 255));
  EXPECT_EQ(At(s, 1, 1), RGB(255, 0, 0));   // outside the clip
  EXPECT_EQ(At(s, 12, 8), RGB(255, 0, 0));  // the box's right/bottom are outside
  EXPECT_FALSE(s.HasInvalid());
  // After the paint the canvas is unclipped again, for drawing outside a paint.
  EXPECT_EQ(widget_.Canvas().ClipBox(), (TRect{0, 0, 40, 30}));
}

TEST_F(SurfaceWidgetTest, PaintHandlerIsErasedFirstAndNeverReentered) {
  widget_.Canvas().SetBrushColor(RGB(255, 0, 0));
  widget_.Canvas().FillRect({0, 0, 40, 30});
  bool sawErased = false;
  during_ = [&](TCanvas& canvas) {
    sawErased = canvas.GetPixel(3, 3) == clWhite;
    // Only the first paint asks for another; if each did, there would be no end to them.
    if (paints_ == 1) {
      // Asking for another paint and polling input from inside a paint.
      widget_.Invalidate({0, 0, 5, 5});
      widget_.Update();
      CheckCancel();
      const QPointF pos(3, 3);
      // The event queue takes ownership of the posted event. The second CheckCancel then polls
      // with this move already waiting, and the count at the end shows that it arrives exactly
      // once.
      QCoreApplication::postEvent(&widget_, new QMouseEvent(QEvent::MouseMove, pos, pos, pos, Qt::NoButton,
                                                            Qt::NoButton, Qt::NoModifier));
      CheckCancel();
      widget_.Flush();
    }
  };
  int moves = 0;
  widget_.OnMouseMove = [&](QMouseEvent&) { ++moves; };
  widget_.Invalidate({0, 0, 10, 10});
  Drain();
  EXPECT_TRUE(sawErased);
  EXPECT_EQ(maxDepth_, 1);
  EXPECT_EQ(paints_, 2);  // the request made during the first paint ran after it
  EXPECT_EQ(moves, 1);
}

TEST_F(SurfaceWidgetTest, ResizeDuringAPaintWaitsForItsEnd) {
  QSize sizeInPaint;
  during_ = [&](TCanvas&) {
    if (paints_ == 1) widget_.resize(60, 50);
    // Each paint overwrites this, so the value checked at the end is the last paint's.
    sizeInPaint = widget_.Surface().Size();
  };
  QSize resized;
  widget_.OnResized = [&](QSize s) { resized = s; };
  widget_.InvalidateAll();
  Drain();
  EXPECT_EQ(paints_, 2);
  EXPECT_EQ(widget_.Surface().Size(), QSize(60, 50));
  EXPECT_EQ(resized, QSize(60, 50));
  EXPECT_EQ(sizeInPaint, QSize(60, 50));            // the second paint sees the new size
  EXPECT_EQ(clips_.back(), (TRect{0, 0, 60, 50}));  // the bounding box of the new L-shaped part
}

TEST_F(SurfaceWidgetTest, ScrollAndRepaint) {
  widget_.ScrollBy(0, 5);
  Drain();
  ASSERT_EQ(paints_, 1);
  // Moving the picture down by 5 uncovers the top five rows, and only these are painted.
  EXPECT_EQ(clips_[0], (TRect{0, 0, 40, 5}));
  widget_.Repaint();  // synchronous
  EXPECT_EQ(paints_, 2);
  EXPECT_EQ(clips_[1], (TRect{0, 0, 40, 30}));
}

// The window shows the surface's pixels where the widget is seen, and nothing of them
// where it is not: past its parent's edge the parent's neighbours stay as they were.
TEST(SurfaceWindowTest, TheWindowShowsThePictureOnlyWhereTheWidgetIsSeen) {
  test::App();
  struct Case {
    const char* what;
    QSize window;
    QRect holder;   // in the window
    QRect surface;  // in the holder
  };
  const Case cases[] = {
      {"reaching past its parent", QSize(200, 150), QRect(5, 5, 100, 60), QRect(8, 4, 120, 90)},
      {"large enough to share out its rows", QSize(1500, 1000), QRect(3, 2, 1460, 960),
       QRect(1, 5, 1400, 900)},
  };
  const QColor holderColour(0, 200, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QWidget top;
    top.resize(c.window);
    QWidget holder(&top);
    holder.setGeometry(c.holder);
    // Without this a child widget does not fill its own background, and the holder could not be
    // told from the window around it.
    holder.setAutoFillBackground(true);
    QPalette palette = holder.palette();
    palette.setColor(QPalette::Window, holderColour);
    holder.setPalette(palette);
    TSurfaceWidget widget(&holder);
    widget.setGeometry(c.surface);
    // Writes the whole image directly, past the canvas and its clip, so every surface pixel has
    // its tag whatever part is being painted.
    widget.OnPaint = [](TCanvas& canvas, const TRect&) {
      QImage& image = *canvas.Image();
      for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, ToQColor(Tag(x, y)).rgb());
    };
    top.show();
    Drain();
    // Repaint() runs the paint handler, which puts the tags into the surface; Qt's own repaint()
    // then has the widget paint itself into the window at once.
    widget.Repaint();
    widget.repaint();
    ASSERT_NE(top.backingStore(), nullptr);
    QPaintDevice* device = top.backingStore()->paintDevice();
    // The cast below is valid only when the window is drawn into a QImage, so the test stops here
    // for any other device.
    ASSERT_EQ(device->devType(), QInternal::Image);
    const QImage& shown = *static_cast<QImage*>(device);
    // The widget's place in the window, cut by its parent. In the first case it starts at (13, 9)
    // and the holder ends before (105, 65), so 92 x 56 of its 120 x 90 pixels are seen.
    const QRect seen = QRect(c.holder.topLeft() + c.surface.topLeft(), c.surface.size()) & c.holder;
    const QRgb ground = top.palette().color(QPalette::Window).rgb();
    int wrong = 0;
    for (int y = 0; y < c.window.height(); ++y)
      for (int x = 0; x < c.window.width(); ++x) {
        const QPoint at(x, y);
        const QPoint inSurface = at - c.holder.topLeft() - c.surface.topLeft();
        const QRgb want = seen.contains(at)       ? ToQColor(Tag(inSurface.x(), inSurface.y())).rgb()
                          : c.holder.contains(at) ? holderColour.rgb()
                                                  : ground;
        // Alpha is set on both sides, so that only the colours are compared.
        wrong += (shown.pixel(x, y) | 0xff000000) != (want | 0xff000000);
      }
    EXPECT_EQ(wrong, 0);
  }
}

// The moment a user first sees the owner's picture: not while the owner's paints say they
// drew nothing of it yet, not before such a paint has been shown whole, and not moved by
// the paints after it.
TEST(SurfaceWindowTest, FirstShownIsTheFirstPresentOfAFinishedPaint) {
  test::App();
  QWidget top;
  top.resize(60, 40);
  TSurfaceWidget widget(&top);
  widget.setGeometry(0, 0, 60, 40);
  int paints = 0;
  bool ready = false;
  widget.OnPaint = [&](TCanvas& canvas, const TRect&) {
    ++paints;
    canvas.SetBrushColor(RGB(200, 0, 0));
    canvas.FillRect({0, 0, 60, 40});
    if (ready) widget.MarkPictureDrawn();
  };
  EXPECT_FALSE(widget.FirstShown());
  top.show();
  Drain();
  ASSERT_GE(paints, 1);
  EXPECT_FALSE(widget.FirstShown()) << "painted and shown, but not the picture";
  ready = true;
  widget.Invalidate({0, 0, 10, 10});
  EXPECT_FALSE(widget.FirstShown()) << "queued, neither painted nor shown";
  Drain();
  ASSERT_TRUE(widget.FirstShown());
  const auto first = *widget.FirstShown();
  widget.Repaint();
  widget.repaint();
  Drain();
  EXPECT_EQ(*widget.FirstShown(), first);
}

}  // namespace
}  // namespace qx
