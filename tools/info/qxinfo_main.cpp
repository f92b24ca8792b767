// qxinfo DIR: summary and consistency check of a data set. Exit status 0 clean,
// 1 problems found (the viewer goes on without what is damaged or missing), 2 the viewer
// would not start on the set, or the command was used wrongly.
#include <cstdio>

#include "tools/info/inspector.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: qxinfo DIR\n");
    return 2;
  }
  const qx::info::Inspection r = qx::info::InspectDataSet(argv[1]);
  qx::info::PrintInspection(r, stdout);
  return r.ExitStatus();
}
