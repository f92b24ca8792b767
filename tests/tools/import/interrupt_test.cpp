// qximport stopped from outside: killed at any moment it leaves OUTDIR holding the old
// set or the new one whole, and the next run removes the work folder it left; Ctrl+C
// ends it while GDAL reads, its work folder removed and OUTDIR as it was.
//
// The kill test repeated many times by hand:
//   QX_IMPORT_KILL_ROUNDS=200 import_tests --gtest_filter='ImportKillStress.*'
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include "import_fixture.h"
#include "tools/sample/osm_sample.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// The data set's files (class/ and data/) with their contents.
std::map<std::string, std::string> SetOf(const fs::path& dir) {
  std::map<std::string, std::string> s;
  for (const char* sub : {"class", "data"}) {
    std::error_code ec;
    for (fs::recursive_directory_iterator it(dir / sub, ec), end; !ec && it != end; it.increment(ec))
      if (it->is_regular_file()) s[fs::relative(it->path(), dir).string()] = Slurp(it->path());
  }
  return s;
}

// Starts qximport -o out source with its output into log.
pid_t Start(const std::string& out, const std::string& source, const std::string& log) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = {QX_QXIMPORT, "-o", out, source};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fd);
  return pid;
}

// The wait status, or -1 when the process is still running after cap (it is then killed:
// the cap only keeps a hanging import from hanging the test run).
int WaitAtMost(pid_t pid, std::chrono::seconds cap) {
  const auto until = Clock::now() + cap;
  int status = 0;
  while (Clock::now() < until) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  return -1;
}

bool HasWorkFolder(const fs::path& dir) {
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(".qximport-") != std::string::npos) return true;
  return false;
}

void KillAtRandomMoments(int rounds, unsigned seed) {
  qx::test::TempDir t;
  const std::string a = t.file("a.osm"), b = t.file("b.osm"), out = t.file("map");
  WriteSampleRegion(a, {1, 0.4});
  WriteSampleRegion(b, {2, 0.4});
  // The two reference sets, and how long an import takes here.
  ASSERT_EQ(WaitAtMost(Start(t.file("ref-a"), a, t.file("log")), std::chrono::seconds(120)), 0)
      << Slurp(t.file("log"));
  const auto start = Clock::now();
  ASSERT_EQ(WaitAtMost(Start(t.file("ref-b"), b, t.file("log")), std::chrono::seconds(120)), 0)
      << Slurp(t.file("log"));
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto setA = SetOf(t.file("ref-a")), setB = SetOf(t.file("ref-b"));
  ASSERT_FALSE(setA.empty());
  ASSERT_NE(setA, setB);

  fs::copy(t.file("ref-a"), out, fs::copy_options::recursive);
  WriteText(out + "/notes.txt", "mine");
  bool holdsA = true;
  int changed = 0;
  std::mt19937 rng(seed);
  // A little past the import's own time, so that some rounds end before the kill.
  std::uniform_real_distribution<double> when(0, seconds * 1.2);
  for (int r = 0; r < rounds; ++r) {
    const double at = when(rng);
    const pid_t pid = Start(out, holdsA ? b : a, t.file("log"));
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto now = SetOf(out);
    const bool isA = now == setA, isB = now == setB;
    ASSERT_TRUE(isA || isB) << "round " << r << ", killed after " << at
                            << " s: OUTDIR holds neither set whole (" << now.size() << " files)";
    changed += isA != holdsA;
    holdsA = isA;
    ASSERT_EQ(Slurp(out + "/notes.txt"), "mine") << "round " << r;
  }
  std::printf("%d of %d killed imports had replaced the set\n", changed, rounds);
  // The next run removes what the killed ones left beside OUTDIR.
  ASSERT_EQ(WaitAtMost(Start(out, holdsA ? b : a, t.file("log")), std::chrono::seconds(120)), 0)
      << Slurp(t.file("log"));
  EXPECT_EQ(SetOf(out), holdsA ? setB : setA);
  EXPECT_FALSE(HasWorkFolder(t.path()));
}

TEST(ImportKill, OutdirHoldsTheOldSetOrTheNewOneWhole) { KillAtRandomMoments(5, 1); }

TEST(ImportKillStress, OutdirHoldsTheOldSetOrTheNewOneWhole) {
  const char* rounds = std::getenv("QX_IMPORT_KILL_ROUNDS");
  if (!rounds) GTEST_SKIP() << "QX_IMPORT_KILL_ROUNDS gives the number of rounds";
  const char* seed = std::getenv("QX_IMPORT_KILL_SEED");
  KillAtRandomMoments(std::atoi(rounds), seed ? unsigned(std::atoi(seed)) : 1u);
}

// Ctrl+C while GDAL indexes a large OpenStreetMap file: once, and twice in a row.
class ImportInterrupt : public ::testing::TestWithParam<int> {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    WriteSampleRegion(temp_->file("big.osm"), {1, 6});
    WriteSampleRegion(temp_->file("small.osm"), {1, 0.3});
    ASSERT_EQ(WaitAtMost(Start(temp_->file("good"), temp_->file("small.osm"), temp_->file("log")),
                         std::chrono::seconds(120)),
              0);
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  static qx::test::TempDir* temp_;
};
qx::test::TempDir* ImportInterrupt::temp_ = nullptr;

TEST_P(ImportInterrupt, EndsWithTheWorkFolderRemovedAndOutdirAsItWas) {
  qx::test::TempDir t;
  const std::string out = t.file("map");
  fs::copy(temp_->file("good"), out, fs::copy_options::recursive);
  const auto before = SetOf(out);
  const pid_t pid = Start(out, temp_->file("big.osm"), t.file("log"));
  // Once the work folder is there, GDAL is at work on the source.
  for (int i = 0; i < 2000 && !HasWorkFolder(t.path()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < GetParam(); ++i) ::kill(pid, SIGINT);
  const int status = WaitAtMost(pid, std::chrono::seconds(20));
  ASSERT_NE(status, -1) << "still running 20 s after Ctrl+C\n" << Slurp(t.file("log"));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 130) << status << "\n" << Slurp(t.file("log"));
  EXPECT_FALSE(HasWorkFolder(t.path()) && GetParam() == 1) << Slurp(t.file("log"));
  EXPECT_EQ(SetOf(out), before);
  if (GetParam() == 1) {
    EXPECT_NE(Slurp(t.file("log")).find("interrupted; " + out + " is left as it was"), std::string::npos);
  }
}

INSTANTIATE_TEST_SUITE_P(CtrlC, ImportInterrupt, ::testing::Values(1, 2),
                         [](const auto& info) { return info.param == 1 ? "Once" : "Twice"; });

}  // namespace
}  // namespace qx::import::test
