// qxinfo: loads a data set the way the viewer does and checks every limit and
// cross-reference of its files, reading the raw bytes through checked cursors so
// that a damaged file gives a list of problems, never a crash.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// How detail sheets tile (CheckSeams) is the viewer's own check, shared.
#include "mapdata/load_check_sheets.h"

namespace qx::info {

struct Problem {
  std::string file;     // path relative to the data set, e.g. "data/qx.A()"
  std::string where;    // "object 12", "class 3 (41000000/3)", "line 7", or empty
  std::string message;  // what is wrong (UTF-8)
};

struct Inspection {
  std::vector<std::string> summary;  // readable lines, UTF-8
  std::vector<Problem> problems;
  std::vector<std::string> unreadable;  // files that could not be read at all
  bool refused = false;                 // the viewer would not start on this data set

  // As the viewer takes the set: 0 clean, 1 problems found or files that could not be
  // read (the viewer starts and goes on without them), 2 the viewer would not start.
  int ExitStatus() const { return refused ? 2 : (problems.empty() && unreadable.empty() ? 0 : 1); }
  // Problems of one file, for tests and callers that want a part.
  std::vector<Problem> ProblemsOf(const std::string& file) const;
};

// dir holds class/qx.* and data/qx.*.
Inspection InspectDataSet(const std::string& dir);

// The summary, then the problems (at most maxPerFile per file, the rest counted).
void PrintInspection(const Inspection& result, std::FILE* out, int maxPerFile = 200);

}  // namespace qx::info
