// A progress bar per import stage on the terminal (standard error), with the rate of
// features per second; on a stream that is no terminal only each stage's last line.
// Every update also checks whether the user asked to stop (Ctrl+C).
// For a program that runs the importer (the viewer's import window) the bars can be
// plain lines instead, one per start, step and end of a stage, tab-separated:
//   qximport-progress <stage> <fraction 0..1, -1 unknown> <done> <unit> <seconds>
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
  // out null: silent (tests, benchmark). lines: the machine-readable lines above.
  explicit Progress(std::FILE* out, bool lines = false);

  void Begin(const std::string& stage, const char* unit = "features");
  // fraction in 0..1, or negative when unknown; done counts the stage's units.
  void Update(double fraction, long long done);
  void End(long long done);
  double StageSeconds() const;

private:
  void Draw(double fraction, long long done, bool final);
  void Line(double fraction, long long done);

  std::FILE* out_;
  bool tty_ = false;
  bool lines_ = false;
  std::string stage_;
  const char* unit_ = "features";
  std::chrono::steady_clock::time_point start_, lastDraw_;
};

}  // namespace qx::import
