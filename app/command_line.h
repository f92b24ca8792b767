// The viewer's command line:
//   qxview [-N] [--data DIR] [--size WxH] [--area N1,E1,N2,E2] [--goto LAT,LON] [--city TEXT] [--find TEXT]
//          [--render FILE.png [--list-captions]] [--identify COL,ROW]
//          [--print-pdf FILE.pdf [--dpi N] [--print-scale N]] [FOLDER | FILE...]
// Parsed before any Qt object exists, so that a headless run can choose its platform
// and a bad argument never needs a display.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "mapdata/geo_coordinates.h"

namespace qx {

struct TViewSize {
  int Width = 0, Height = 0;
};

struct TWorldArea {
  double North1 = 0, East1 = 0, North2 = 0, East2 = 0;
};

struct TPixel {
  int Column = 0, Row = 0;
};

struct TCommandLine {
  bool FileMode = false;            // -N: both maps' stores read their files on demand
  std::string DataDir;              // --data; empty = the executable's directory
  std::optional<TViewSize> Size;    // --size: the main view's client size
  std::optional<TWorldArea> Area;   // --area: shown instead of the full extent
  std::optional<TLatLon> GoTo;      // --goto: the view centred there, at its scale
  std::string RenderFile;           // --render
  bool ListCaptions = false;        // --list-captions, with --render: the captions drawn
  std::optional<TPixel> Identify;   // --identify
  bool Help = false;                // -h / --help
  std::string PrintPdfFile;         // --print-pdf: the framed sheet into a PDF
  int PrintDpi = 300;               // --dpi, for --print-pdf
  int PrintScale = 0;               // --print-scale, for --print-pdf: 1 : N; 0 the view's
  std::optional<std::string> City;  // --city (UTF-8): typed into the city search
  std::optional<std::string> Find;  // --find (UTF-8): typed into the search box
  // Files given without an option (as a desktop passes an opened file): imported into
  // a new data set, which then opens. A folder given so is taken as --data.
  std::vector<std::string> ImportFiles;

  // A run that never shows a window.
  bool Headless() const {
    return !RenderFile.empty() || Identify.has_value() || !PrintPdfFile.empty() || City.has_value() ||
           Find.has_value();
  }
};

// The resolutions --dpi accepts: the printed A4 page must fit the view's 16-bit pixels.
inline constexpr int kMinPrintDpi = 30;
inline constexpr int kMaxPrintDpi = 2400;

// The largest scale denominator --print-scale takes: the map of a country on a stamp.
inline constexpr int kMaxPrintScale = 100000000;

// The largest --size side: the view's pixels are 16-bit and its surface is held whole.
inline constexpr int kMaxViewSide = 16384;

struct TCommandLineResult {
  TCommandLine Line;
  std::string Error;  // empty when the arguments were good
  bool Ok() const { return Error.empty(); }
};

// args without the program name.
TCommandLineResult ParseCommandLine(const std::vector<std::string>& args);

// The usage text, ending with a newline.
std::string UsageText(const std::string& program);

}  // namespace qx
