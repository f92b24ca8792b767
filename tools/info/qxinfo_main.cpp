// qxinfo DIR: summary and consistency check of a data set. Exit status 0 clean,
// 1 problems found (the viewer goes on without what is damaged or missing), 2 the viewer
// would not start on the set, or the command was used wrongly.
#include <cstdio>
#include <string>

#include "tools/info/inspector.h"

namespace {

constexpr const char* kUsage =
    "usage: qxinfo [--] DIR\n"
    "Lists what the data set in DIR holds (its classifier, map sheets and city index) and\n"
    "every damage the viewer would meet.\n"
    "Exit status: 0 clean, 1 damage found (the viewer goes on without what is damaged),\n"
    "2 the viewer would not start on the set, or the command was used wrongly.\n"
    "  -h, --help  print this text\n"
    "  --          the next argument is DIR, even when it starts with '-'\n";

int Wrong(const std::string& why) {
  std::fprintf(stderr, "qxinfo: %s\n%s", why.c_str(), kUsage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = nullptr;
  bool options = true;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (options && (a == "-h" || a == "--help")) {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (options && a == "--") {
      options = false;
    } else if (options && a.size() > 1 && a[0] == '-') {
      return Wrong("unknown option " + a);
    } else if (dir) {
      return Wrong("one data set at a time");
    } else {
      dir = argv[i];
    }
  }
  if (!dir) return Wrong("no data set given");
  const qx::info::Inspection r = qx::info::InspectDataSet(dir);
  qx::info::PrintInspection(r, stdout);
  return r.ExitStatus();
}
