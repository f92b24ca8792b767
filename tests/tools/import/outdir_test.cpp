// Which OUTDIR qximport takes: a new folder, an empty one or a data set, whose other
// files (pipes and sockets too) stay; any other is refused before anything is written,
// and a failed import leaves nothing behind. The cases that need a user whom folder
// permissions stop run qximport as nobody: the tests run as root, whom they do not.
// Last, the commit puts every file and folder of the new set on the disk before the swap.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "classifier/data_error.h"
#include "import_fixture.h"
#include "tools/import/errors.h"
#include "tools/import/output.h"
#include "tools/info/inspector.h"

namespace qx::import::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kNoGroup = 65534;

std::string Slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Every entry below dir with its owner, mode and kind, and a hash of a file's contents;
// a special file is never opened.
using Listing = std::map<std::string, std::string>;
Listing List(const fs::path& dir) {
  Listing out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    struct stat st {};
    ::lstat(it->path().c_str(), &st);
    std::string what = std::to_string(st.st_uid) + " " + std::to_string(st.st_mode & 07777) + " ";
    if (S_ISREG(st.st_mode))
      what += "file " + std::to_string(std::hash<std::string>{}(Slurp(it->path())));
    else if (S_ISDIR(st.st_mode))
      what += "folder";
    else if (S_ISLNK(st.st_mode))
      what += "link " + fs::read_symlink(it->path()).string();
    else if (S_ISFIFO(st.st_mode))
      what += "pipe";
    else if (S_ISSOCK(st.st_mode))
      what += "socket";
    else
      what += "other";
    out[fs::relative(it->path(), dir).string()] = what;
  }
  return out;
}

// What the user keeps beside a set: everything but class/ and data/, without the owner
// (a file of another user that may not be linked is copied, and the copy is the user's).
Listing UsersPart(const Listing& l) {
  Listing out;
  for (const auto& [path, what] : l)
    if (path.rfind("class", 0) != 0 && path.rfind("data", 0) != 0)
      out[path] = what.substr(what.find(' ') + 1);
  return out;
}

struct Outcome {
  int status = -1;  // the exit status, or -1 when killed
  std::string output;
};

struct As {
  bool nobody = false;
  rlim_t fileLimit = RLIM_INFINITY;
};

Outcome Qximport(const std::vector<std::string>& args, const std::string& log, As as = {}) {
  std::vector<std::string> all = {QX_QXIMPORT};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(fd, 1);
    ::dup2(fd, 2);
    if (as.nobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNoGroup) != 0 || ::setuid(kNobody) != 0))
      ::_exit(126);
    const rlimit limit{as.fileLimit, as.fileLimit};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(fd);
  // The cap only keeps an import that blocks (on a pipe it opened) from hanging the run.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) != pid) {
    if (std::chrono::steady_clock::now() > until) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(log)};
}

// Bound by a name relative to its folder: a socket's path may hold only 108 bytes.
void MakeSocket(const fs::path& p) {
  const fs::path back = fs::current_path();
  fs::current_path(p.parent_path());
  const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, p.filename().c_str(), sizeof addr.sun_path - 1);
  const int bound = ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  ::close(s);
  fs::current_path(back);
  ASSERT_EQ(bound, 0) << p;
}

void Own(const fs::path& p, uid_t uid, gid_t gid) {
  for (const auto& e : fs::recursive_directory_iterator(p))
    ASSERT_EQ(::lchown(e.path().c_str(), uid, gid), 0);
  ASSERT_EQ(::lchown(p.c_str(), uid, gid), 0);
}

enum class Becomes { TheNewSet, AsItWas, Absent };

struct Case {
  const char* what;
  // Makes what the case needs in dir (which holds a good set in "good" and a source in
  // "small.osm") and returns OUTDIR.
  std::function<fs::path(const fs::path& dir)> prepare;
  As as;
  int status;
  const char* message;
  Becomes outdir;
  std::string source = "small.osm";
};

fs::path CopyGood(const fs::path& dir, const std::string& name) {
  fs::copy(dir / "good", dir / name, fs::copy_options::recursive);
  return dir / name;
}

const Case kCases[] = {
    {"a new folder", [](const fs::path& d) { return d / "map"; }, {}, 0, "Wrote ", Becomes::TheNewSet},
    {"a new folder below missing ones",
     [](const fs::path& d) { return d / "a/b/map"; },
     {},
     0,
     "Wrote ",
     Becomes::TheNewSet},
    {"an empty folder",
     [](const fs::path& d) {
       fs::create_directory(d / "map");
       return d / "map";
     },
     {},
     0,
     "Wrote ",
     Becomes::TheNewSet},
    {"a data set with the user's files, a pipe and a socket beside it",
     [](const fs::path& d) {
       const fs::path m = CopyGood(d, "map");
       WriteText((m / "notes.txt").string(), "mine");
       ::mkfifo((m / "pipe").c_str(), 0640);
       MakeSocket(m / "socket");
       fs::create_directory_symlink("docs", m / "link");
       fs::create_directories(m / "docs/old");
       WriteText((m / "docs/old/a.txt").string(), "kept");
       ::mkfifo((m / "docs/pipe").c_str(), 0600);
       // A device too, where the user may make one (root): opening it is no way to keep it.
       ::mknod((m / "null").c_str(), S_IFCHR | 0600, makedev(1, 3));
       fs::permissions(m / "docs", fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read);
       return m;
     },
     {},
     0,
     "Wrote ",
     Becomes::TheNewSet},
    {"a folder of the user's files",
     [](const fs::path& d) {
       fs::create_directories(d / "home/sub");
       WriteText((d / "home/letter.txt").string(), "mine");
       ::mkfifo((d / "home/pipe").c_str(), 0600);
       return d / "home";
     },
     {},
     2,
     "/home: holds files but no data set (no class/ and data/ folders)",
     Becomes::AsItWas},
    {"half a data set",
     [](const fs::path& d) {
       const fs::path m = CopyGood(d, "map");
       fs::remove_all(m / "data");
       return m;
     },
     {},
     2,
     "/map: holds files but no data set",
     Becomes::AsItWas},
    {"a file",
     [](const fs::path& d) {
       WriteText((d / "map").string(), "mine");
       return d / "map";
     },
     {},
     2,
     "/map: exists and is no folder",
     Becomes::AsItWas},
    {"a failed import below missing folders",
     [](const fs::path& d) { return d / "a/b/map"; },
     {},
     2,
     "bad.osm: GDAL could not read it whole",
     Becomes::Absent,
     "bad.osm"},
    {"a data set on a file-size limit",
     [](const fs::path& d) { return CopyGood(d, "map"); },
     {false, 16384},
     1,
     "/data/qx.",
     Becomes::AsItWas},
    // As nobody.
    {"a new folder in a folder the user may not write",
     [](const fs::path& d) {
       fs::create_directory(d / "locked");
       return d / "locked/map";
     },
     {true},
     2,
     "/locked: you may not write in this folder",
     Becomes::Absent},
    {"another user's read-only data set",
     [](const fs::path& d) {
       fs::create_directory(d / "shared");
       fs::permissions(d / "shared", fs::perms::all | fs::perms::sticky_bit);
       const fs::path m = CopyGood(d, "shared/map");
       fs::permissions(m / "data", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read |
                                       fs::perms::group_exec | fs::perms::others_exec);
       return m;
     },
     {true},
     2,
     "/map: you may not write in this folder, so the old data set in ",
     Becomes::AsItWas},
    {"the user's data set holding another user's folder",
     [](const fs::path& d) {
       fs::create_directory(d / "shared");
       fs::permissions(d / "shared", fs::perms::all | fs::perms::sticky_bit);
       const fs::path m = CopyGood(d, "shared/map");
       fs::create_directory(m / "theirs");
       Own(m, kNobody, kNoGroup);
       Own(m / "theirs", 0, 0);
       return m;
     },
     {true},
     2,
     "/theirs: you may not write in this folder",
     Becomes::AsItWas},
    {"the user's data set with a read-only folder, a write-only file, another user's file and pipe",
     [](const fs::path& d) {
       fs::create_directory(d / "shared");
       fs::permissions(d / "shared", fs::perms::all | fs::perms::sticky_bit);
       const fs::path m = CopyGood(d, "shared/map");
       fs::create_directory(m / "docs");
       WriteText((m / "docs/a.txt").string(), "kept");
       WriteText((m / "root.txt").string(), "root's");
       Own(m, kNobody, kNoGroup);
       EXPECT_EQ(::lchown((m / "root.txt").c_str(), 0, 0), 0);
       fs::permissions(m / "docs", fs::perms::owner_read | fs::perms::owner_exec);
       // Not to be opened for reading when the new set is synced.
       WriteText((m / "inbox").string(), "write-only");
       EXPECT_EQ(::lchown((m / "inbox").c_str(), kNobody, kNoGroup), 0);
       fs::permissions(m / "inbox", fs::perms::owner_write);
       // Another user's pipe may not be linked (protected_hardlinks): it is made anew.
       ::mkfifo((m / "their.pipe").c_str(), 0644);
       return m;
     },
     {true},
     0,
     "Wrote ",
     Becomes::TheNewSet},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.what; }

class Outdir : public ::testing::TestWithParam<Case> {
protected:
  static void SetUpTestSuite() {
    temp_ = new qx::test::TempDir;
    WriteSampleRegion(temp_->file("small.osm"), {1, 0.2});
    const Outcome r = Qximport({"-o", temp_->file("good"), temp_->file("small.osm")}, temp_->file("log"));
    ASSERT_EQ(r.status, 0) << r.output;
  }
  static void TearDownTestSuite() {
    delete temp_;
    temp_ = nullptr;
  }
  static qx::test::TempDir* temp_;
};
qx::test::TempDir* Outdir::temp_ = nullptr;

// The entries of dir's tree that hold ".qximport-": work folders left behind.
std::vector<std::string> WorkFolders(const fs::path& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::recursive_directory_iterator(dir))
    if (e.path().filename().string().find(".qximport-") != std::string::npos) out.push_back(e.path());
  return out;
}

TEST_P(Outdir, ExitMessageAndWhatBecameOfTheFiles) {
  const Case& c = GetParam();
  if (c.as.nobody && ::geteuid() != 0) GTEST_SKIP() << "runs qximport as nobody, which needs root";
  qx::test::TempDir t;
  fs::permissions(t.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
  fs::copy(temp_->file("good"), t.path() / "good", fs::copy_options::recursive);
  fs::copy_file(temp_->file("small.osm"), t.path() / "small.osm");
  // Cut in the middle of a way: GDAL fails while the import reads, its work folder made.
  const std::string xml = Slurp(t.path() / "small.osm");
  WriteText(t.file("bad.osm"), xml.substr(0, xml.find("<way ", xml.size() / 2) + 20));
  const fs::path out = c.prepare(t.path());
  const Listing before = List(t.path());
  const bool existed = fs::exists(fs::symlink_status(out));
  const Listing outBefore = existed ? List(out) : Listing{};

  const Outcome r = Qximport({"-o", out.string(), t.file(c.source)}, temp_->file("run.log"), c.as);
  EXPECT_EQ(r.status, c.status) << r.output;
  EXPECT_NE(r.output.find(c.message), std::string::npos) << r.output;

  EXPECT_EQ(WorkFolders(t.path()), std::vector<std::string>{});
  switch (c.outdir) {
    case Becomes::AsItWas: EXPECT_EQ(List(t.path()), before) << "a file changed, or one was made"; break;
    case Becomes::Absent:
      EXPECT_FALSE(fs::exists(out));
      EXPECT_EQ(List(t.path()), before) << "a folder was made, or a file changed";
      break;
    case Becomes::TheNewSet:
      EXPECT_LT(info::InspectDataSet(out.string()).ExitStatus(), 2);
      EXPECT_EQ(UsersPart(List(out)), UsersPart(outBefore)) << "the user's files beside the set changed";
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Outdir, ::testing::ValuesIn(kCases), [](const auto& info) {
  std::string name = info.param.what;
  for (char& ch : name)
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  return name;
});

// Not run through the command: were the check gone, the root would be linked over.
TEST(OutdirRoot, IsRefusedBeforeAnythingIsMade) {
  for (const char* root : {"/", "//", "/.", "/tmp/.."}) {
    try {
      OutputDir out(root);
      ADD_FAILURE() << root << ": taken, work folder " << out.Temp();
    } catch (const InputError& e) {
      const std::string msg = e.what();
      EXPECT_EQ(msg.find_first_not_of('/'),
                msg.find(": is the root folder; OUTDIR must be a new folder, an "
                         "empty one, or one that holds a data set (class/ and data/)"))
          << msg;
    }
  }
}

// Records what it is asked to sync, and whether OUTDIR held the new set by then.
class RecordingSyncer : public Syncer {
public:
  struct Call {
    fs::path path;
    bool folder, afterSwap;
  };
  RecordingSyncer(std::vector<Call>& calls, fs::path newSetMark, const fs::path* failOn = nullptr)
      : calls_(calls), mark_(std::move(newSetMark)), failOn_(failOn) {}
  void Sync(const fs::path& path, bool folder) override {
    if (failOn_ && path == *failOn_) throw FileError(path.string(), "cannot be put on the disk: I/O error");
    calls_.push_back({path, folder, fs::exists(mark_)});
  }

private:
  std::vector<Call>& calls_;
  fs::path mark_;
  const fs::path* failOn_;
};

// A data set in dir/map with the user's notes, a sub-folder and a pipe beside it.
fs::path OldSet(const fs::path& dir) {
  const fs::path m = dir / "map";
  fs::create_directories(m / "class");
  fs::create_directories(m / "data");
  fs::create_directories(m / "docs");
  WriteText((m / "class/qx.dat").string(), "old");
  WriteText((m / "notes.txt").string(), "mine");
  WriteText((m / "docs/a.txt").string(), "mine too");
  ::mkfifo((m / "pipe").c_str(), 0600);
  return m;
}

void WriteNewSet(const OutputDir& out) {
  WriteText(out.Temp() + "/class/qx.dat", "new");
  WriteText(out.Temp() + "/data/qx.A()", "new");
}

TEST(OutdirCommit, SyncsEveryFileAndFolderOfTheNewSetBeforeTheSwapAndTheFolderAboveAfterIt) {
  qx::test::TempDir t;
  const fs::path m = OldSet(t.path());
  std::vector<RecordingSyncer::Call> calls;
  fs::path temp;
  {
    OutputDir out(m.string(), std::make_unique<RecordingSyncer>(calls, m / "data/qx.A()"));
    temp = out.Temp();
    WriteNewSet(out);
    out.Commit();
  }
  ASSERT_FALSE(calls.empty());
  // Every file and folder the new set holds, but the pipe (never opened).
  std::map<fs::path, bool> expected{{".", true}};
  for (const auto& [path, what] : List(m))
    if (what.find(" file ") != std::string::npos || what.find(" folder") != std::string::npos)
      expected[path] = what.find(" folder") != std::string::npos;
  const RecordingSyncer::Call last = calls.back();
  calls.pop_back();
  std::map<fs::path, bool> synced;
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const auto& c = calls[i];
    EXPECT_FALSE(c.afterSwap) << c.path;
    const fs::path rel = fs::relative(c.path, temp);
    synced[rel] = c.folder;
    // A folder after what it holds.
    for (std::size_t j = i + 1; c.folder && j < calls.size(); ++j)
      EXPECT_NE(calls[j].path.string().rfind(c.path.string() + "/", 0), 0u)
          << calls[j].path << " after " << c.path;
  }
  EXPECT_EQ(synced, expected);
  EXPECT_EQ(last.path, t.path());
  EXPECT_TRUE(last.folder && last.afterSwap);
  EXPECT_EQ(Slurp(m / "notes.txt"), "mine");
  EXPECT_TRUE(fs::is_fifo(m / "pipe"));
}

TEST(OutdirCommit, ASyncThatFailsLeavesOutdirAsItWasAndNothingBehind) {
  qx::test::TempDir t;
  const fs::path m = OldSet(t.path());
  const Listing before = List(t.path());
  std::vector<RecordingSyncer::Call> calls;
  fs::path failOn;
  try {
    OutputDir out(m.string(), std::make_unique<RecordingSyncer>(calls, m / "data/qx.A()", &failOn));
    failOn = fs::path(out.Temp()) / "data/qx.A()";
    WriteNewSet(out);
    out.Commit();
    ADD_FAILURE() << "committed";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("data/qx.A()"), std::string::npos) << e.what();
  }
  EXPECT_EQ(List(t.path()), before);
}

TEST(OutdirCommit, AFailedSyncOfTheFolderAboveSaysTheNewSetIsInPlace) {
  qx::test::TempDir t;
  const fs::path m = OldSet(t.path());
  std::vector<RecordingSyncer::Call> calls;
  const fs::path parent = t.path();
  try {
    OutputDir out(m.string(), std::make_unique<RecordingSyncer>(calls, m / "data/qx.A()", &parent));
    WriteNewSet(out);
    out.Commit();
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("holds the new data set, but it may not be on the disk yet"),
              std::string::npos)
        << e.what();
  }
  EXPECT_EQ(Slurp(m / "data/qx.A()"), "new");
  EXPECT_EQ(WorkFolders(t.path()), std::vector<std::string>{});
}

}  // namespace
}  // namespace qx::import::test
