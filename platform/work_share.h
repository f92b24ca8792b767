// Work of a known number of items shared out among whichever threads come for it.
//
// Threads are asked for but never counted on: the system may refuse one (too many
// processes for the user, no room for its stack), and Qt's pool then takes the task all
// the same and never runs it. So each item goes to the first thread that takes it from a
// shared counter, the asking thread takes its share too, and it waits only for the items
// that another thread has taken and not yet finished. Whatever helpers do not come, the
// work ends, on the asking thread alone at worst; a helper that comes late finds nothing
// left and touches nothing of the asker's.
#pragma once

#include <functional>
#include <memory>

namespace qx {

// Starts `work` on another thread. It may answer false (no thread), or take the work and
// run it late, or never.
using TThreadStarter = std::function<bool(std::function<void()> work)>;

// Hands the work to Qt's global pool (whose threads keep Qt's raster engine from sharing
// out fills of its own).
TThreadStarter PoolThreadStarter();

// The threads of Qt's global pool that run what they are given, found out once for the
// process. When the system refuses the pool a thread, Qt hands the thread's first task
// over all the same and loses it, and its own parallel fills then wait for ever. So the
// pool starts its threads at once, while there is room for them, keeps them for good
// (starting one afresh later may fail) and is held to them. -1: it has every thread it
// asked for; 0: not one (nothing can be handed to it).
int ReliablePoolThreads();

// Threads of Qt's pool to ask for, for `wanted` items, leaving `spare` of them free.
int PoolHelpersFor(int wanted, int spare = 0);

class TWorkShare {
public:
  // body(item, here) for every item in [0, count); `here` is set when the asking thread
  // runs it. The body must not throw.
  TWorkShare(int count, std::function<void(int item, bool here)> body);
  // Takes whatever is left without running it and waits for the items under way.
  ~TWorkShare();
  TWorkShare(const TWorkShare&) = delete;
  TWorkShare& operator=(const TWorkShare&) = delete;

  // Asks `start` for `helpers` threads, each of which takes items until none is left.
  void AskHelpers(int helpers, const TThreadStarter& start);
  // Runs every item still left on this thread.
  void RunRest();
  // Takes every item still left without running it.
  void SkipRest();
  // Waits at most `milliseconds` (for ever when negative) for the items other threads
  // took; true once every item is done or skipped.
  bool WaitDone(int milliseconds = -1);
  // Items that helpers ran (after WaitDone answered true: all they will run).
  int ByHelpers() const;

private:
  struct State;
  std::shared_ptr<State> state_;
};

// Runs body(item) for every item in [0, count) on this thread and up to `helpers` more.
void ShareWork(int count, int helpers, const TThreadStarter& start,
               const std::function<void(int item)>& body);

}  // namespace qx
