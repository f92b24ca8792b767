// Work shared out among threads when the system gives fewer threads than asked for: none,
// some or all of them start, or start only after the work is over. The work is done once,
// the picture is the one drawn alone, and nothing waits for a thread that never comes.
#include "platform/band_paint.h"
#include "platform/surface.h"
#include "platform/work_share.h"

#include "band_scene.h"
#include "qt_app.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

namespace qx {
namespace {

// Stands for the system and Qt's pool: the first `starts` threads asked for start; what
// is asked after that is refused, or taken and never run (as Qt's pool does when the
// system refuses it a thread), or taken and run only when Release is called.
class TFewThreads {
public:
  enum class Rest { Refused, Lost, Late };
  TFewThreads(int starts, Rest rest) : starts_(starts), rest_(rest) {}
  ~TFewThreads() { Join(); }

  TThreadStarter Starter() {
    return [this](std::function<void()> work) {
      std::lock_guard lock(mutex_);
      ++asked_;
      if (int(threads_.size()) < starts_) {
        // Qt's threads, as the pool's are: the drawing keeps fonts per Qt thread.
        threads_.emplace_back(QThread::create(std::move(work)));
        threads_.back()->start();
        return true;
      }
      if (rest_ == Rest::Refused) return false;
      held_.push_back(std::move(work));
      return true;
    };
  }
  // Runs what was held back (Late) or drops it (Lost), after the work it was asked for.
  void Release() {
    std::vector<std::function<void()>> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    if (rest_ == Rest::Late)
      for (auto& work : held) work();
  }
  void Join() {
    for (const std::unique_ptr<QThread>& t : threads_) t->wait();
  }
  int Asked() const { return asked_; }

private:
  const int starts_;
  const Rest rest_;
  std::mutex mutex_;
  std::vector<std::unique_ptr<QThread>> threads_;
  std::vector<std::function<void()>> held_;
  int asked_ = 0;
};

struct ThreadCase {
  int starts;
  TFewThreads::Rest rest;
  const char* name;
};

const ThreadCase kCases[] = {
    {0, TFewThreads::Rest::Refused, "none start, the rest refused"},
    {0, TFewThreads::Rest::Lost, "none start, the rest lost"},
    {0, TFewThreads::Rest::Late, "none start, the rest late"},
    {2, TFewThreads::Rest::Refused, "two start, the rest refused"},
    {2, TFewThreads::Rest::Lost, "two start, the rest lost"},
    {3, TFewThreads::Rest::Late, "three start, the rest late"},
    {64, TFewThreads::Rest::Refused, "all start"},
};

TEST(WorkShare, EveryItemRunsOnceWhateverThreadsCome) {
  for (const ThreadCase& c : kCases) {
    TFewThreads system(c.starts, c.rest);
    constexpr int kItems = 40;
    std::vector<std::atomic<int>> runs(kItems);
    std::atomic<int> here{0};
    {
      TWorkShare work(kItems, [&](int item, bool onAsker) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        runs[std::size_t(item)].fetch_add(1);
        if (onAsker) here.fetch_add(1);
      });
      work.AskHelpers(6, system.Starter());
      work.RunRest();
      EXPECT_TRUE(work.WaitDone()) << c.name;
      EXPECT_EQ(work.ByHelpers() + here.load(), kItems) << c.name;
      if (c.starts == 0) {
        EXPECT_EQ(here.load(), kItems) << c.name;
      }
    }
    // Helpers coming after the work (and after its owner) find nothing to do.
    system.Release();
    system.Join();
    for (int i = 0; i < kItems; ++i) EXPECT_EQ(runs[std::size_t(i)].load(), 1) << c.name << ", item " << i;
    // A refused thread is not asked for again.
    if (c.rest == TFewThreads::Rest::Refused) {
      EXPECT_LE(system.Asked(), std::min(6, c.starts + 1)) << c.name;
    }
  }
}

TEST(WorkShare, AnOwnerGoneBeforeItsWorkIsDoneWaitsForWhatIsUnderWay) {
  TFewThreads system(1, TFewThreads::Rest::Refused);
  std::atomic<int> ran{0};
  {
    TWorkShare work(20, [&](int, bool) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      ran.fetch_add(1);
    });
    work.AskHelpers(1, system.Starter());
  }  // nothing run here: what the helper took it finishes, the rest is dropped
  const int seen = ran.load();
  system.Join();
  EXPECT_EQ(ran.load(), seen);
  EXPECT_LE(seen, 20);
}

QImage PaintWith(const TThreadStarter* start, int threads) {
  QImage image(300, 520, QImage::Format_RGB32);
  image.fill(Qt::white);
  TCanvas canvas(&image);
  TBandPainter bands;
  bands.SetThreads(threads);
  if (start) bands.SetThreadStarter(*start);
  EXPECT_TRUE(bands.Paint(
      canvas, [&] { test::DrawScene(canvas, 300, 520, 200); }, [] { return true; }));
  EXPECT_FALSE(canvas.Recording());
  canvas.End();
  return image;
}

TEST(BandPaint, SamePictureWhateverThreadsTheSystemGives) {
  test::App();
  const QImage alone = PaintWith(nullptr, 1);
  for (const ThreadCase& c : kCases) {
    TFewThreads system(c.starts, c.rest);
    const TThreadStarter start = system.Starter();
    EXPECT_EQ(PaintWith(&start, 8), alone) << c.name;
    system.Release();
  }
}

TEST(BandPaint, AStopAskedForWhileThisThreadDrawsTheBandsStopsThePaint) {
  test::App();
  TFewThreads system(0, TFewThreads::Rest::Refused);
  QImage image(300, 520, QImage::Format_RGB32);
  TCanvas canvas(&image);
  TBandPainter bands;
  bands.SetThreads(8);
  bands.SetThreadStarter(system.Starter());
  int polls = 0;
  EXPECT_FALSE(bands.Paint(
      canvas,
      [&] {
        test::DrawScene(canvas, 300, 520, 200);
        // Long enough that this thread looks for a stop at its first band.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      },
      [&] {
        ++polls;
        return false;
      }));
  EXPECT_EQ(polls, 1);
  EXPECT_FALSE(canvas.Recording());
  canvas.End();
}

TEST(SurfaceTest, ALargeEraseIsWholeWhateverThreadsTheSystemGives) {
  test::App();
  for (const ThreadCase& c : kCases) {
    TFewThreads system(c.starts, c.rest);
    TSurface s(QSize(1400, 1100));
    s.SetThreadStarter(system.Starter());
    s.SetEraseThreads(6);
    s.Canvas().SetBrushColor(RGB(9, 9, 9));
    s.Canvas().FillRect(s.Bounds());
    s.TakeInvalid(false);
    s.InvalidateAll();
    s.TakeInvalid();
    system.Release();
    long wrong = 0;
    for (int y = 0; y < s.Height(); ++y) {
      const auto* line = reinterpret_cast<const QRgb*>(s.Image().constScanLine(y));
      for (int x = 0; x < s.Width(); ++x) wrong += line[x] != qRgb(255, 255, 255);
    }
    EXPECT_EQ(wrong, 0) << c.name;
  }
}

TEST(SurfaceTest, NoMemoryForThePictureLeavesItEmptyAndNamesTheSize) {
  test::App();
  TSurface s(QSize(40, 30));
  // Rows longer than QImage can address: its allocation fails as it would without memory.
  const QSize huge(600000000, 2);
  s.Resize(huge);
  EXPECT_TRUE(s.Image().isNull());
  EXPECT_EQ(s.UnmetSize(), huge);
  EXPECT_NE(NoRoomForPicture(s.UnmetSize()).find("600000000×2"), std::string::npos);
  s.Resize(QSize(50, 20));
  EXPECT_EQ(s.Size(), QSize(50, 20));
  EXPECT_TRUE(s.UnmetSize().isEmpty());
  EXPECT_EQ(s.InvalidBounds(), s.Bounds());
}

}  // namespace
}  // namespace qx
