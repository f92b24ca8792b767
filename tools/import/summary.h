// What an import did, for the summary qximport prints: the figures of every stage and
// of both sheets, class by class.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/import/classifier_plan.h"
#include "tools/import/generalise.h"
#include "tools/import/shape.h"
#include "tools/import/source_reader.h"
#include "tools/import/style.h"
#include "tools/import/tiles.h"

namespace qx::import {

struct StageTime {
  std::string stage;
  double seconds = 0;
};

struct ClassLine {
  std::string code, name;  // name UTF-8
  int kind = 0;
  ClassResult main, overview;
};

struct SheetLine {
  std::string code;
  long long objects = 0, vertices = 0;
  std::uint64_t dataBytes = 0;
};

struct ImportSummary {
  std::string styleFile, projection;
  std::string country;  // where the country's outline came from
  Grid grid;
  ReadStats read;
  long long unprojected = 0;
  PrepareTally prepare;
  AttrTally attrs;
  std::vector<ClassLine> classes;  // style order
  long long objects = 0, vertices = 0, overviewObjects = 0, overviewVertices = 0;
  std::uint64_t dataBytes = 0, dataLimit = 0, overviewBytes = 0;
  double factor = 1;                 // how far the tolerances were raised to fit
  std::vector<std::string> fitting;  // one line per raise
  int cityNames = 0, settlementObjects = 0;
  std::uint32_t closestScale = 0;    // 1 : N the main map's header gives the viewer
  std::vector<std::string> credits;  // of the sources (UTF-8), in data/qx.crd
  // A country cut into sheets: the detail sheets (drawn up to 1 : detailScale); the class
  // lines count the objects of every sheet.
  std::vector<SheetLine> sheets;
  std::uint32_t detailScale = 0;
  std::vector<StageTime> times;
  double seconds = 0;
};

// Takes the figures of both sheets, class by class, and of the attribute encoding.
void SummariseSheets(ImportSummary& s, const Style& style, const BuiltSheet& main, const BuiltSheet& overview,
                     const AttributeEncoder& encoder);

// Adds the detail sheets' figures to the class lines, and their list.
void SummariseDetail(ImportSummary& s, const DetailResult& details, std::uint32_t detailScale);

void PrintSummary(const ImportSummary& s, std::FILE* out);

}  // namespace qx::import
