// qxinfo as a user runs it: its options, and the exit status (0 clean, 1 damage, 2
// unreadable or used wrongly) with the text on the stream it belongs on.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "temp_dir.h"
#include "tools/demo/generator.h"

namespace qx::info {
namespace {

struct CommandRun {
  int status = -1;
  std::string out, err;
};

// Runs qxinfo with args in dir (a shell command line), its standard error kept apart.
CommandRun Qxinfo(const std::string& dir, const std::string& args) {
  const std::string errFile = dir + "/qxinfo.err";
  const std::string cmd = "cd '" + dir + "' && '" QX_QXINFO "' " + args + " 2>'" + errFile + "'";
  CommandRun r;
  std::FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
  const int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  std::ifstream e(errFile);
  std::ostringstream s;
  s << e.rdbuf();
  r.err = s.str();
  return r;
}

// A clean demo set in "-set", a name that looks like an option, a copy without its
// overview map and an empty folder.
TEST(QxinfoCommand, OptionsAndExitStatus) {
  test::TempDir t;
  gen::Generate(t.file("-set"), {5, gen::DataSize::Small});
  std::filesystem::copy(t.file("-set"), t.file("damaged"), std::filesystem::copy_options::recursive);
  std::filesystem::remove(t.file("damaged/data/qx.Bvv"));
  std::filesystem::create_directory(t.file("empty"));
  struct Case {
    const char* args;
    int status;
    const char* out;  // in standard output
    const char* err;  // in standard error ("" : nothing there)
  };
  const Case cases[] = {
      {"--help", 0, "usage: qxinfo", ""},
      {"-h", 0, "usage: qxinfo", ""},
      {"empty --help", 0, "usage: qxinfo", ""},
      {"-- -set", 0, "", ""},
      {"./-set", 0, "", ""},
      {"damaged", 1, "qx.Bvv", ""},
      {"empty", 2, "", ""},
      {"", 2, "", "no data set given"},
      {"--verbose", 2, "", "unknown option --verbose"},
      {"-set", 2, "", "unknown option -set"},
      {"empty ./-set", 2, "", "one data set at a time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("qxinfo ") + c.args);
    const CommandRun r = Qxinfo(t.path().string(), c.args);
    EXPECT_EQ(r.status, c.status) << r.out << r.err;
    EXPECT_NE(r.out.find(c.out), std::string::npos) << r.out;
    if (*c.err) {
      EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("usage: qxinfo"), std::string::npos) << r.err;
      EXPECT_TRUE(r.out.empty()) << r.out;
    } else if (c.status == 0 && std::string(c.out).empty()) {
      EXPECT_TRUE(r.err.empty()) << r.err;
    }
  }
}

}  // namespace
}  // namespace qx::info
