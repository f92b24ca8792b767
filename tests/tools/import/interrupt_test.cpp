// qximport stopped from outside: killed at any moment (at random ones, and before each
// change it makes to the files in turn) it leaves OUTDIR holding the old set or the new
// one whole, and the next run removes the work folder it left; Ctrl+C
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

// Starts qximport -o out source with its output into log, and env added to the
// environment.
pid_t Start(const std::string& out, const std::string& source, const std::string& log,
            const std::vector<std::string>& env = {}) {
  // Everything the child needs is made before the fork.
  std::vector<std::string> args = {QX_QXIMPORT, "-o", out, source};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> vars = env;
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  for (char** e = environ; *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    ::execve(argv[0], argv.data(), envp.data());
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

// Two sample regions imported into folders of their own, for the kill tests.
struct TwoSets {
  qx::test::TempDir t;
  std::string a = t.file("a.osm"), b = t.file("b.osm"), out = t.file("map");
  std::map<std::string, std::string> setA, setB;
  double seconds = 0;  // how long an import takes here

  // Imports both; OUTDIR (out) starts holding a, and a file of the user's.
  void SetUp() {
    WriteSampleRegion(a, {1, 0.4});
    WriteSampleRegion(b, {2, 0.4});
    ASSERT_EQ(WaitAtMost(Start(t.file("ref-a"), a, t.file("log")), std::chrono::seconds(120)), 0)
        << Slurp(t.file("log"));
    const auto start = Clock::now();
    ASSERT_EQ(WaitAtMost(Start(t.file("ref-b"), b, t.file("log")), std::chrono::seconds(120)), 0)
        << Slurp(t.file("log"));
    seconds = std::chrono::duration<double>(Clock::now() - start).count();
    setA = SetOf(t.file("ref-a"));
    setB = SetOf(t.file("ref-b"));
    ASSERT_FALSE(setA.empty());
    ASSERT_NE(setA, setB);
    fs::copy(t.file("ref-a"), out, fs::copy_options::recursive);
    WriteText(out + "/notes.txt", "mine");
  }
};

void KillAtRandomMoments(int rounds, unsigned seed) {
  TwoSets s;
  ASSERT_NO_FATAL_FAILURE(s.SetUp());
  bool holdsA = true;
  int changed = 0;
  std::mt19937 rng(seed);
  // A little past the import's own time, so that some rounds end before the kill.
  std::uniform_real_distribution<double> when(0, s.seconds * 1.2);
  for (int r = 0; r < rounds; ++r) {
    const double at = when(rng);
    const pid_t pid = Start(s.out, holdsA ? s.b : s.a, s.t.file("log"));
    std::this_thread::sleep_for(std::chrono::duration<double>(at));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto now = SetOf(s.out);
    const bool isA = now == s.setA, isB = now == s.setB;
    ASSERT_TRUE(isA || isB) << "round " << r << ", killed after " << at
                            << " s: OUTDIR holds neither set whole (" << now.size() << " files)";
    changed += isA != holdsA;
    holdsA = isA;
    ASSERT_EQ(Slurp(s.out + "/notes.txt"), "mine") << "round " << r;
  }
  std::printf("%d of %d killed imports had replaced the set\n", changed, rounds);
  // The next run removes what the killed ones left beside OUTDIR.
  ASSERT_EQ(WaitAtMost(Start(s.out, holdsA ? s.b : s.a, s.t.file("log")), std::chrono::seconds(120)), 0)
      << Slurp(s.t.file("log"));
  EXPECT_EQ(SetOf(s.out), holdsA ? s.setB : s.setA);
  EXPECT_FALSE(HasWorkFolder(s.t.path()));
}

TEST(ImportKill, OutdirHoldsTheOldSetOrTheNewOneWhole) { KillAtRandomMoments(5, 1); }

TEST(ImportKillStress, OutdirHoldsTheOldSetOrTheNewOneWhole) {
  const char* rounds = std::getenv("QX_IMPORT_KILL_ROUNDS");
  if (!rounds) GTEST_SKIP() << "QX_IMPORT_KILL_ROUNDS gives the number of rounds";
  const char* seed = std::getenv("QX_IMPORT_KILL_SEED");
  KillAtRandomMoments(std::atoi(rounds), seed ? unsigned(std::atoi(seed)) : 1u);
}

// Killed at each change the import makes to the file system in turn, from the first
// to the last (kill_point/): whatever OUTDIR holds can change only at one of them, so
// the sweep meets every moment a kill could find OUTDIR holding neither set whole.
TEST(ImportKill, AtEveryChangeToTheFilesOutdirHoldsTheOldSetOrTheNewOneWhole) {
  TwoSets s;
  ASSERT_NO_FATAL_FAILURE(s.SetUp());
  std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
  if (const char* own = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + own;
  bool holdsA = true;
  int changed = 0;
  long step = 1;
  for (;; ++step) {
    ASSERT_LT(step, 5000) << "the import never ends";
    const pid_t pid = Start(s.out, holdsA ? s.b : s.a, s.t.file("log"),
                            {"LD_PRELOAD=" QX_KILL_POINT, "QX_KILL_AT_STEP=" + std::to_string(step), asan});
    const int status = WaitAtMost(pid, std::chrono::seconds(120));
    ASSERT_NE(status, -1) << "step " << step << ": still running after 120 s\n" << Slurp(s.t.file("log"));
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)) {
      // Past the last step: this import ran to its end.
      ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << Slurp(s.t.file("log"));
      EXPECT_EQ(SetOf(s.out), holdsA ? s.setB : s.setA);
      break;
    }
    const auto now = SetOf(s.out);
    const bool isA = now == s.setA, isB = now == s.setB;
    ASSERT_TRUE(isA || isB) << "killed before change " << step
                            << " to the files: OUTDIR holds neither set whole (" << now.size() << " files)";
    ASSERT_EQ(Slurp(s.out + "/notes.txt"), "mine") << "killed before change " << step;
    changed += isA != holdsA;
    holdsA = isA;
  }
  std::printf("killed before each of %ld changes to the files, %d of them after the new set was in place\n",
              step - 1, changed);
  // The kills reached the import's work and went past its swap.
  EXPECT_GT(step, 10);
  EXPECT_GT(changed, 0);
  EXPECT_FALSE(HasWorkFolder(s.t.path()));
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
