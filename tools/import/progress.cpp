#include "tools/import/progress.h"

#include <unistd.h>

#include <algorithm>

namespace qx::import {

std::atomic<bool> gStopRequested{false};

Progress::Progress(std::FILE* out, bool lines)
    : out_(out), tty_(out && !lines && isatty(fileno(out))), lines_(out && lines) {}

void Progress::Begin(const std::string& stage, const char* unit) {
  if (gStopRequested) throw Interrupted();
  stage_ = stage;
  unit_ = unit;
  start_ = lastDraw_ = std::chrono::steady_clock::now();
  if (lines_) Line(0, 0);
  if (tty_) Draw(0, 0, false);
}

void Progress::Update(double fraction, long long done) {
  if (gStopRequested) throw Interrupted();
  if (!tty_ && !lines_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastDraw_ < std::chrono::milliseconds(100)) return;
  lastDraw_ = now;
  if (lines_)
    Line(fraction, done);
  else
    Draw(fraction, done, false);
}

void Progress::End(long long done) {
  if (gStopRequested) throw Interrupted();
  if (lines_)
    Line(1, done);
  else if (out_)
    Draw(1, done, true);
}

void Progress::Line(double fraction, long long done) {
  std::fprintf(out_, "qximport-progress\t%s\t%.4f\t%lld\t%s\t%.2f\n", stage_.c_str(),
               fraction < 0 ? -1.0 : std::clamp(fraction, 0.0, 1.0), done, unit_, StageSeconds());
  std::fflush(out_);
}

double Progress::StageSeconds() const {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void Progress::Draw(double fraction, long long done, bool final) {
  const double secs = StageSeconds();
  const double rate = secs > 0 ? double(done) / secs : 0;
  constexpr int kWidth = 30;
  char bar[kWidth + 1];
  const int filled = fraction < 0 ? 0 : int(std::clamp(fraction, 0.0, 1.0) * kWidth + 0.5);
  for (int i = 0; i < kWidth; ++i) bar[i] = i < filled ? '#' : (fraction < 0 ? '?' : '.');
  bar[kWidth] = 0;
  std::fprintf(out_, "%s%-12s [%s] %3.0f%%  %lld %s  %.0f/s  %.1f s%s", tty_ ? "\r" : "", stage_.c_str(), bar,
               fraction < 0 ? 0.0 : std::clamp(fraction, 0.0, 1.0) * 100, done, unit_, rate, secs,
               final ? "\n" : (tty_ ? "\x1b[K" : "\n"));
  std::fflush(out_);
}

}  // namespace qx::import
