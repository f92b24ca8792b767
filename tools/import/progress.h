// A progress bar per import stage on the terminal (standard error), with the rate of
// features per second; on a stream that is no terminal only each stage's last line.
// Every update also checks whether the user asked to stop (Ctrl+C).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

namespace qx::import {

class Interrupted : public std::runtime_error {
public:
  Interrupted() : std::runtime_error("interrupted") {}
};

// Set by the signal handler of the command; the stages poll it.
extern std::atomic<bool> gStopRequested;

class Progress {
public:
  // out null: silent (tests, benchmark).
  explicit Progress(std::FILE* out);

  void Begin(const std::string& stage, const char* unit = "features");
  // fraction in 0..1, or negative when unknown; done counts the stage's units.
  void Update(double fraction, long long done);
  void End(long long done);
  double StageSeconds() const;

private:
  void Draw(double fraction, long long done, bool final);

  std::FILE* out_;
  bool tty_ = false;
  std::string stage_;
  const char* unit_ = "features";
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace qx::import
