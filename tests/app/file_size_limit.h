// A disk that is full past a number of bytes, made the same on every machine: while a
// TFileSizeLimit lives, no file of this process grows past the limit, and a write
// across it is cut short or fails (EFBIG) as on a full disk. SIGXFSZ is ignored
// meanwhile, as the viewer ignores it. Set in this process rather than in a forked
// child: a child of a process with Qt's threads may not run Qt.
#pragma once

#include <sys/resource.h>

#include <csignal>

namespace qx::test {

class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    active_ = ::setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~TFileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, previous_);
  }
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

  // False when the system refused the limit (the test cannot show anything then).
  bool Active() const { return active_; }

private:
  rlimit saved_{};
  void (*previous_)(int) = SIG_DFL;
  bool active_ = false;
};

}  // namespace qx::test
