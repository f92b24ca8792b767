/*
 * Collects the counts of an import run into one ImportSummary and prints them as a plain-text
 * report. SummariseSheets comes first: it appends one line per style class, in style order, and
 * sets the totals of the main and overview sheets. For a country cut into sheets, SummariseDetail
 * then adds the detail sheets' counts onto those same lines, matching them by index alone.
 * PrintSummary changes nothing; fields the other two leave alone, such as the projection, the
 * credits and the stage times, must be filled in before it runs.
 */
#include "tools/import/summary.h"

#include "mapdata/credit_file.h"
#include "mapdata/map_writer.h"

#include <algorithm>

namespace qx::import {

// Call once per summary: the class lines are appended and settlementObjects is added to, so a
// second call would double both, while the other totals are simply overwritten. Both sheets need a
// perClass entry for every class of the style; the lengths are not checked.
void SummariseSheets(ImportSummary& s, const Style& style, const BuiltSheet& main, const BuiltSheet& overview,
                     const AttributeEncoder& encoder) {
  for (std::size_t c = 0; c < style.classes.size(); ++c)
    s.classes.push_back({style.classes[c].code, style.classes[c].name, style.classes[c].kind,
                         main.perClass[c], overview.perClass[c]});
  s.objects = (long long)main.objects.size();
  s.vertices = main.vertices;
  s.dataBytes = main.dataBytes;
  s.overviewObjects = (long long)overview.objects.size();
  s.overviewVertices = overview.vertices;
  s.overviewBytes = overview.dataBytes;
  // A snapshot of the encoder's counts, so texts must be encoded before this call to appear in the
  // report.
  s.attrs = encoder.Tally();
  // Adds 1 for a non-empty name and 0 for an empty one.
  for (const std::string& n : main.settlementName) s.settlementObjects += !n.empty();
}

// Adds to the class lines only. The totals s.objects, s.vertices and s.dataBytes stay those of the
// country sheet, which is what the "Main map" line of the report then describes.
void SummariseDetail(ImportSummary& s, const DetailResult& details, std::uint32_t detailScale) {
  s.detailScale = detailScale;
  // The loop is bounded by details.small, which may be empty or short; sourceVertices is read with
  // the same index and must be at least as long.
  for (std::size_t c = 0; c < s.classes.size() && c < details.small.size(); ++c) {
    s.classes[c].main.small += details.small[c];
    s.classes[c].main.sourceVertices += details.sourceVertices[c];
  }
  for (const DetailSheet& d : details.sheets) {
    s.sheets.push_back({d.code, d.objects, d.vertices, d.dataBytes});
    for (std::size_t c = 0; c < s.classes.size() && c < d.perClass.size(); ++c) {
      ClassResult& to = s.classes[c].main;
      const ClassResult& from = d.perClass[c];
      // small and sourceVertices are not added here, because they were taken above from the totals
      // over all the detail sheets.
      to.objects += from.objects;
      to.vertices += from.vertices;
      to.split += from.split;
      to.collapsed += from.collapsed;
      // The coarsest tolerance counts, not the sum: 2.0 m in one sheet and 5.0 m in another are
      // reported as 5.0 m.
      to.tolerance = std::max(to.tolerance, from.tolerance);
    }
  }
}

void PrintSummary(const ImportSummary& s, std::FILE* out) {
  // Goes through C varargs, so strings need c_str() and each number must have the exact type its
  // format names.
  auto say = [&](const char* fmt, auto... args) { std::fprintf(out, fmt, args...); };
  say("Style %s\n", s.styleFile.c_str());
  say("Read %lld features, %lld of them taken by the style's classes (%lld vertices)\n", s.read.features,
      s.read.selected, s.read.vertices);
  say("Projection %s; grid unit %.0f m, x %d..%d, y %d..%d\n", s.projection.c_str(), s.grid.unit, s.grid.xMin,
      s.grid.xMax, s.grid.yMin, s.grid.yMax);
  say("Country: %s\n", s.country.c_str());
  say("Main map: %lld objects, %lld vertices; data file %llu bytes of %llu (%.1f%%)\n", s.objects, s.vertices,
      (unsigned long long)s.dataBytes, (unsigned long long)s.dataLimit,
      100.0 * double(s.dataBytes) / double(s.dataLimit));
  for (const std::string& f : s.fitting) say("  to fit the data file: %s\n", f.c_str());
  if (!s.sheets.empty()) {
    long long objects = 0, vertices = 0;
    for (const SheetLine& l : s.sheets) objects += l.objects, vertices += l.vertices;
    // With a detailScale of 200000 the text says "from 1:200001 on" and "up to 1:200000", so the
    // two ranges meet without overlapping.
    say("Cut into sheets: the main map above is the country sheet (what shows from 1:%u on, and "
        "settlements and borders at every scale);\n  %zu detail sheets drawn up to 1:%u, 1 m grid: %lld "
        "objects, %lld vertices\n",
        s.detailScale + 1, s.sheets.size(), s.detailScale, objects, vertices);
    // Four sheets to a row. With six sheets, line breaks follow indexes 3 and 5: the last sheet
    // ends its row even when the row is not full.
    for (std::size_t i = 0; i < s.sheets.size(); ++i)
      say("%s%s %6lld objects %5.1f MB%s", i % 4 == 0 ? "  " : "   ", s.sheets[i].code.c_str(),
          s.sheets[i].objects, double(s.sheets[i].dataBytes) / (1 << 20),
          i % 4 == 3 || i + 1 == s.sheets.size() ? "\n" : ",");
  }
  say("Overview: %lld objects, %lld vertices, %llu bytes\n", s.overviewObjects, s.overviewVertices,
      (unsigned long long)s.overviewBytes);
  say("City index: %d settlement objects, %d names\n", s.settlementObjects, s.cityNames);
  say("Closest view: 1:%u; credit: %s\n", s.closestScale,
      s.credits.empty() ? "none" : qx::CreditLine(s.credits).c_str());
  // The column widths must match those of the class rows printed below.
  say("\n  %-8s %-4s %8s %10s %10s %6s %6s %6s %8s  %s\n", "code", "kind", "objects", "vertices", "from",
      "split", "small", "empty", "tol. m", "class");
  // Indexed by the class kind, 1 to 4; slot 0 is a blank filler. A new kind needs an entry here,
  // or the lookup reads past the end.
  static const char* const kKinds[] = {"", "pt", "line", "area", "text"};
  for (const ClassLine& c : s.classes) {
    const ClassResult& r = c.main;
    // A class that read vertices but kept no object is still listed, so that its loss shows.
    if (r.objects == 0 && r.sourceVertices == 0) continue;
    say("  %-8s %-4s %8lld %10lld %10lld %6lld %6lld %6lld %8.1f  %s\n", c.code.c_str(), kKinds[c.kind],
        r.objects, r.vertices, r.sourceVertices, r.split, r.small, r.collapsed, r.tolerance, c.name.c_str());
  }
  say("  (from: vertices before simplification; split: shapes cut at the %zu-point limit of an object or at "
      "the country's edge;\n"
      "   small: dropped, smaller than a pixel at the coarsest scale the class shows at; empty: nothing left "
      "after simplification)\n",
      kMaxGeometryBytes / 4);
  const PrepareTally& p = s.prepare;
  const AttrTally& a = s.attrs;
  // Zero counts print nothing, so the notes list only what happened in this run.
  auto note = [&](long long n, const char* what) {
    if (n) say("  %lld %s\n", n, what);
  };
  std::fputs("\n", out);
  note(s.read.oldStyleAreas, "old-style multipolygons (tags on the outer way) read as areas");
  note(s.read.untaggedAreas, "multipolygons left out: no tags, and no tagged outer way found");
  note(s.read.degenerate, "rings or lines left out: fewer than three points or no area");
  note(p.pointsAsBuiltup, "place points drawn as the built-up area around them");
  note(p.builtupMerged, "built-up areas merged with another of their place where they touch or nearly touch");
  note(p.pointsAsBuildings, "place points drawn as the buildings around them, merged into built-up areas");
  note(p.pointsAsOutlines, "place points drawn as the named outline they lie in (quarters)");
  note(p.outlinesOverNeighbours, "named outlines not taken as a place's shape: they hold another place");
  note(p.pointsAsCircles, "place points drawn as round areas by their rank");
  // Worded as a part of the note before it, so the two must stay together and in this order.
  note(p.disksInMunicipalities, "of them cut to the municipality of their name");
  note(p.pointsAsMarks, "place points drawn as a small mark at the point (nothing around them to take)");
  note(p.pointsInAreas, "place points left out: their own area is drawn");
  note(p.strayAreasJoined, "settlement areas beside a place point of their name taken as its pieces");
  note(p.areasRankedByPoints, "settlement areas ranked by the place point inside them");
  note(p.foreignPlaces, "settlement shapes left out: their place lies outside the country");
  note(p.placesFromAreas, "places made from named areas where the sources have no place of that name");
  note(p.placesTwice, "place points left out: the same place given again at the same spot");
  note(p.unnamed, "settlement or text features left out: no name");
  note(p.wrongShape, "features left out: a shape their class cannot take");
  note(p.clippedAway, "shapes left out: outside the country");
  note(p.seaFaces, "sea areas built from the coastline");
  note(p.linesJoined, "line pieces joined to the piece they continue (same name and values)");
  note(s.unprojected, "features left out: their points cannot be projected");
  note(s.read.notFinite, "features left out: a coordinate is infinite or no number");
  note(a.text.transliterated, "texts with letters outside code page 1251, transliterated");
  note(a.text.replaced, "texts with characters outside code page 1251, replaced by '?'");
  note(a.thousands, "numbers over 65535 written in thousands");
  note(a.clamped, "numbers over 65535 written as 65535");
  note(a.notNumbers, "values of number attributes left out: no number");
  note(a.cut, "texts cut to fit the attribute block");
  note(a.poolFull, "coded values left out: the value-text pool is full");
  note(a.leftOut, "attributes left out: a named object's block holds 255 bytes");
  // Runs over all classes, including those the table skipped.
  for (const ClassLine& c : s.classes)
    if (c.main.overLimit)
      say("  %lld objects of %s %s left out, smallest first: a map holds at most %d objects and the most "
          "detailed classes give way first\n",
          c.main.overLimit, c.code.c_str(), c.name.c_str(), kMaxObjects);
  // Printed through "%s" so that a percent sign in a note is not taken as a format.
  for (const std::string& n : s.read.notes) say("  %s\n", n.c_str());
  say("\nTime %.2f s:", s.seconds);
  for (const StageTime& t : s.times) say(" %s %.2f s,", t.stage.c_str(), t.seconds);
  // Finishes the line of stage times, each of which ends in a comma. 10 s of GDAL reading in a 40
  // s run gives 25%; a run time of zero gives 0% rather than a division by zero.
  say(" of it GDAL reading %.2f s (%.0f%%)\n", s.read.gdalSeconds,
      s.seconds > 0 ? 100 * s.read.gdalSeconds / s.seconds : 0.0);
}

}  // namespace qx::import
