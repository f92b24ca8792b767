#include "platform/work_share.h"

#include <QThreadPool>
#include <QVariant>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace qx {

struct TWorkShare::State {
  State(int n, std::function<void(int, bool)> b) : count(n), body(std::move(b)) {}

  // The next item to take; past `count` once everything is taken, and only ever grows, so
  // that a helper coming after the end takes nothing.
  std::atomic<int> next{0};
  const int count;
  std::function<void(int, bool)> body;
  std::mutex mutex;
  std::condition_variable finished;
  int done = 0;  // items run or skipped
  int byHelpers = 0;

  int Take() {
    const int item = next.fetch_add(1, std::memory_order_relaxed);
    return item < count ? item : -1;
  }
  void Done(int items, bool helper) {
    if (items == 0) return;
    std::lock_guard lock(mutex);
    done += items;
    if (helper) byHelpers += items;
    if (done == count) finished.notify_all();
  }
};

namespace {
constexpr const char* kReliableThreads = "qxReliableThreads";
// Threads looked for at first: what the drawing asks of the pool at most.
constexpr int kProbedThreads = 10;
// How long a thread may take to come before it counts as refused.
constexpr int kArrivalMilliseconds = 500;

// Whether the system gives this process one more thread now: found with a thread of its
// own, since a thread Qt's pool is refused is lost to it for good (it counts as busy for
// ever, and the application's end waits for it).
bool ThreadStarts() {
  try {
    std::thread([] {
      // As a pool thread does from its start: the allocator then sets up the room a
      // thread allocates from (kept for the threads after it), which under a limit on
      // memory can take more of it than the thread's stack.
      const auto room = std::make_unique<char[]>(256);
      static_cast<void>(room);
    }).join();
    return true;
  } catch (const std::system_error&) {
    return false;
  }
}

// Starts the pool's threads one by one, each only once a thread of this process's own has
// just started in its place, and holds each until all have come.
int ProbePool(QThreadPool& pool) {
  const int want = std::max(pool.maxThreadCount(), kProbedThreads);
  pool.setExpiryTimeout(-1);
  pool.setMaxThreadCount(want);
  struct Probe {
    std::mutex mutex;
    std::condition_variable changed;
    int arrived = 0;
    bool over = false;
  };
  auto probe = std::make_shared<Probe>();
  int started = 0;
  while (started < want && ThreadStarts()) {
    pool.start([probe] {
      std::unique_lock lock(probe->mutex);
      ++probe->arrived;
      probe->changed.notify_all();
      probe->changed.wait(lock, [&] { return probe->over; });
    });
    ++started;
    std::unique_lock lock(probe->mutex);
    if (!probe->changed.wait_for(lock, std::chrono::milliseconds(kArrivalMilliseconds),
                                 [&] { return probe->arrived == started; }))
      break;  // lost after all
  }
  std::unique_lock lock(probe->mutex);
  probe->over = true;
  probe->changed.notify_all();
  if (probe->arrived == want) return -1;
  // The pool is held to the threads it has: a lost task counts as one running for good.
  pool.setMaxThreadCount(std::max(started, 1));
  return probe->arrived;
}
}  // namespace

int ReliablePoolThreads() {
  QThreadPool* pool = QThreadPool::globalInstance();
  // Kept on the pool itself: the answer is about it, for as long as it lives.
  const QVariant known = pool->property(kReliableThreads);
  if (known.isValid()) return known.toInt();
  const int reliable = ProbePool(*pool);
  pool->setProperty(kReliableThreads, reliable);
  return reliable;
}

int PoolHelpersFor(int wanted, int spare) {
  const int reliable = ReliablePoolThreads();
  if (reliable < 0) return wanted;
  return std::clamp(reliable - spare, 0, wanted);
}

TThreadStarter PoolThreadStarter() {
  return [](std::function<void()> work) {
    QThreadPool::globalInstance()->start(std::move(work));
    return true;
  };
}

TWorkShare::TWorkShare(int count, std::function<void(int, bool)> body)
    : state_(std::make_shared<State>(count < 0 ? 0 : count, std::move(body))) {}

TWorkShare::~TWorkShare() {
  SkipRest();
  WaitDone();
}

void TWorkShare::AskHelpers(int helpers, const TThreadStarter& start) {
  for (int i = 0; i < helpers; ++i) {
    // The helper holds the state, not the asker: it may run after the asker is gone.
    const bool started = start([state = state_] {
      for (int item; (item = state->Take()) >= 0;) {
        state->body(item, false);
        state->Done(1, true);
      }
    });
    if (!started) break;  // the next one would be refused as well
  }
}

void TWorkShare::RunRest() {
  for (int item; (item = state_->Take()) >= 0;) {
    state_->body(item, true);
    state_->Done(1, false);
  }
}

void TWorkShare::SkipRest() {
  int skipped = 0;
  while (state_->Take() >= 0) ++skipped;
  state_->Done(skipped, false);
}

bool TWorkShare::WaitDone(int milliseconds) {
  State& s = *state_;
  std::unique_lock lock(s.mutex);
  auto all = [&s] { return s.done == s.count; };
  if (milliseconds < 0) {
    s.finished.wait(lock, all);
    return true;
  }
  return s.finished.wait_for(lock, std::chrono::milliseconds(milliseconds), all);
}

int TWorkShare::ByHelpers() const {
  std::lock_guard lock(state_->mutex);
  return state_->byHelpers;
}

void ShareWork(int count, int helpers, const TThreadStarter& start, const std::function<void(int)>& body) {
  TWorkShare work(count, [&body](int item, bool) { body(item); });
  work.AskHelpers(helpers, start);
  work.RunRest();
  work.WaitDone();
}

}  // namespace qx
