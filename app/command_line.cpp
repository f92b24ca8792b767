#include "app/command_line.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "app/import_files.h"

#include "control/degree_text.h"

namespace qx {
namespace {

// Splits text at sep; an empty text gives one empty part.
std::vector<std::string_view> Split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(sep, start);
    parts.push_back(text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

bool ParseInt(std::string_view s, int& out) {
  if (s.empty()) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// A finite decimal number; strtod is used because from_chars for doubles is not in
// every standard library we build with. No locale dependence: the C locale is ours.
bool ParseDouble(std::string_view s, double& out) {
  if (s.empty() || s.front() == ' ' || s.front() == '\t') return false;
  std::string copy(s);
  char* end = nullptr;
  out = std::strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(out);
}

std::string ParseSize(std::string_view value, TCommandLine& line) {
  std::size_t x = value.find_first_of("xX");
  int w = 0, h = 0;
  if (x == std::string_view::npos || !ParseInt(value.substr(0, x), w) || !ParseInt(value.substr(x + 1), h))
    return "--size: нужен размер ШИРИНАxВЫСОТА в пикселях (WIDTHxHEIGHT), например 800x600, а не «" +
           std::string(value) + "»";
  if (w < 1 || h < 1 || w > kMaxViewSide || h > kMaxViewSide)
    return "--size " + std::string(value) + ": каждая сторона должна быть от 1 до " +
           std::to_string(kMaxViewSide);
  line.Size = TViewSize{w, h};
  return {};
}

std::string ParseArea(std::string_view value, TCommandLine& line) {
  auto parts = Split(value, ',');
  double v[4] = {};
  bool good = parts.size() == 4;
  for (std::size_t i = 0; good && i < 4; ++i) good = ParseDouble(parts[i], v[i]);
  if (!good)
    return "--area: нужны четыре числа N1,E1,N2,E2 (метры на местности), а не «" + std::string(value) + "»";
  if (v[0] == v[2] || v[1] == v[3])
    return "--area " + std::string(value) + ": углы должны различаться и по северу, и по востоку";
  line.Area = TWorldArea{v[0], v[1], v[2], v[3]};
  return {};
}

std::string ParseGoTo(std::string_view value, TCommandLine& line) {
  const TDegreesParse parsed = ParseDegrees(value);
  if (!parsed.Point) return "--goto «" + std::string(value) + "»: " + parsed.Error;
  line.GoTo = parsed.Point;
  return {};
}

std::string ParseIdentify(std::string_view value, TCommandLine& line) {
  auto parts = Split(value, ',');
  int c = 0, r = 0;
  if (parts.size() != 2 || !ParseInt(parts[0], c) || !ParseInt(parts[1], r))
    return "--identify: нужны СТОЛБЕЦ,СТРОКА (COLUMN,ROW) в пикселях главного окна карты, а не «" +
           std::string(value) + "»";
  if (c < 0 || r < 0 || c >= kMaxViewSide || r >= kMaxViewSide)
    return "--identify " + std::string(value) + ": пиксель должен лежать внутри главного окна карты";
  line.Identify = TPixel{c, r};
  return {};
}

// An argument without an option: a data folder, or a file for the importer.
std::string ParsePath(const std::string& arg, bool& folderGiven, TCommandLine& line) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::file_status st = fs::status(arg, ec);
  if (fs::is_directory(st)) {
    if (folderGiven || !line.DataDir.empty()) return "папка данных задана дважды: «" + arg + "»";
    folderGiven = true;
    line.DataDir = arg;
    return {};
  }
  if (!fs::exists(st)) return "«" + arg + "»: нет такого файла или папки";
  if (!IsImportableName(arg))
    return "«" + arg +
           "»: не папка данных и не файл, который читает импорт (.osm.pbf, .osm, .gpkg, .shp, .geojson, "
           ".fgb)";
  line.ImportFiles.push_back(arg);
  return {};
}

}  // namespace

TCommandLineResult ParseCommandLine(const std::vector<std::string>& args) {
  TCommandLineResult result;
  TCommandLine& line = result.Line;
  auto fail = [&](std::string message) {
    result.Error = std::move(message);
    return result;
  };
  bool dpiGiven = false, scaleGiven = false;
  bool folderGiven = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    if (!arg.empty() && arg.front() != '-') {
      if (std::string error = ParsePath(args[i], folderGiven, line); !error.empty()) return fail(error);
      continue;
    }
    if (arg == "-N" || arg == "-n") {
      line.FileMode = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      line.Help = true;
      continue;
    }
    if (arg == "--list-captions") {
      line.ListCaptions = true;
      continue;
    }
    // Options with a value take it as the next argument or after '='.
    std::string_view name = arg, value;
    bool inlineValue = false;
    if (arg.starts_with("--")) {
      std::size_t eq = arg.find('=');
      if (eq != std::string_view::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
        inlineValue = true;
      }
    }
    const bool known = name == "--data" || name == "--size" || name == "--area" || name == "--render" ||
                       name == "--identify" || name == "--print-pdf" || name == "--dpi" || name == "--city" ||
                       name == "--goto" || name == "--print-scale" || name == "--find";
    if (!known) return fail("неизвестный параметр «" + std::string(arg) + "»");
    if (!inlineValue) {
      if (i + 1 >= args.size()) return fail(std::string(name) + ": не хватает значения");
      value = args[++i];
    }
    std::string error;
    if (name == "--data") {
      if (value.empty()) error = "--data: нужна папка";
      if (folderGiven) error = "папка данных задана дважды: --data и «" + line.DataDir + "»";
      line.DataDir = value;
    } else if (name == "--size") {
      error = ParseSize(value, line);
    } else if (name == "--area") {
      error = ParseArea(value, line);
    } else if (name == "--render") {
      if (value.empty()) error = "--render: нужно имя файла";
      line.RenderFile = value;
    } else if (name == "--print-pdf") {
      if (value.empty()) error = "--print-pdf: нужно имя файла";
      line.PrintPdfFile = value;
    } else if (name == "--dpi") {
      int dpi = 0;
      if (!ParseInt(value, dpi) || dpi < kMinPrintDpi || dpi > kMaxPrintDpi)
        error = "--dpi: нужно целое число точек на дюйм от " + std::to_string(kMinPrintDpi) + " до " +
                std::to_string(kMaxPrintDpi) + ", а не «" + std::string(value) + "»";
      dpiGiven = true;
      line.PrintDpi = dpi;
    } else if (name == "--print-scale") {
      int scale = 0;
      if (!ParseInt(value, scale) || scale < 1 || scale > kMaxPrintScale)
        error = "--print-scale: нужен знаменатель масштаба, целое число от 1 до " +
                std::to_string(kMaxPrintScale) + " (25000 — это 1 : 25 000), а не «" + std::string(value) +
                "»";
      scaleGiven = true;
      line.PrintScale = scale;
    } else if (name == "--city") {
      line.City = std::string(value);
    } else if (name == "--find") {
      if (value.empty()) error = "--find: нужен текст для поиска";
      line.Find = std::string(value);
    } else if (name == "--goto") {
      error = ParseGoTo(value, line);
    } else {
      error = ParseIdentify(value, line);
    }
    if (!error.empty()) return fail(error);
  }
  if (dpiGiven && line.PrintPdfFile.empty()) return fail("--dpi задаётся только вместе с --print-pdf");
  if (scaleGiven && line.PrintPdfFile.empty())
    return fail("--print-scale задаётся только вместе с --print-pdf");
  if (line.ListCaptions && line.RenderFile.empty())
    return fail("--list-captions задаётся только вместе с --render");
  if (!line.ImportFiles.empty() && folderGiven)
    return fail("либо папка данных, либо файлы для импорта: «" + line.DataDir + "» и «" +
                line.ImportFiles[0] + "»");
  if (!line.ImportFiles.empty() && line.Headless())
    return fail("файл для импорта («" + line.ImportFiles[0] +
                "») открывается только в окне: --render, --identify, --city и --print-pdf работают с "
                "папкой данных");
  return result;
}

std::string UsageText(const std::string& program) {
  return "usage: " + program +
         " [-N] [--data DIR] [--size WxH] [--area N1,E1,N2,E2] [--goto LAT,LON] [--city TEXT]\n"
         "       [--find TEXT]\n"
         "       [--render FILE.png [--list-captions]] [--identify COL,ROW] [--print-pdf FILE.pdf [--dpi "
         "N]\n"
         "       [--print-scale N]]\n"
         "       [FOLDER | FILE...]\n"
         "  FOLDER              a data folder to open, as with --data\n"
         "  FILE...             OpenStreetMap (.osm.pbf, .osm) or GIS files (.gpkg, .shp, .geojson,\n"
         "                      .fgb) to import with qximport into a new data set, which the window\n"
         "                      then opens; it asks where to put the set. Not with the commands that\n"
         "                      show no window (--render, --identify, --city, --print-pdf)\n"
         "  -N                  read the map files on demand instead of loading them whole\n"
         "  --data DIR          the directory holding class/ and data/ (default: the program's directory\n"
         "                      when it holds them, else the folder opened last, else the installed demo)\n"
         "  --size WxH          the main view's size in pixels\n"
         "  --area N1,E1,N2,E2  show this world area (metres) instead of the whole map or the view\n"
         "                      the window showed last for this folder\n"
         "  --goto LAT,LON      centre the view (the whole map, --area or the one shown last) on this\n"
         "                      point in degrees (47.14,9.52 or \"47°08'23\"N 9°31'15\"E\"); the data set\n"
         "                      must record its coordinate system\n"
         "  --render FILE.png   draw the main view into FILE.png without showing a window, then exit\n"
         "  --list-captions     with --render: print every caption drawn, one a line, tab-separated:\n"
         "                      text (UTF-8), class code, kind (1 point, 2 line, 3 area, 4 text),\n"
         "                      left, top, right, bottom of its box in pixels (right and bottom\n"
         "                      exclusive), \"covered\" when later drawing hides a fifth of it or a\n"
         "                      line runs up to its letters, else \"clear\", the height of its\n"
         "                      letters in pixels, their contrast against what surrounds them, the\n"
         "                      turn in tenths of a degree, the text's width in pixels and the\n"
         "                      number of letters of a name bent letter by letter (else 0)\n"
         "  --identify COL,ROW  print the objects a click at that pixel of the main view finds, then exit\n"
         "  --city TEXT         type TEXT into the city search and press Enter: the best-matching\n"
         "                      settlement is shown (in place of --area) and its name printed; then\n"
         "                      --render, --identify and --print-pdf work on that view, or the program "
         "exits\n"
         "  --find TEXT         search every named object for TEXT as the search box does and print\n"
         "                      the results, one a line, tab-separated: name (UTF-8), kind, place,\n"
         "                      sheet:object of each piece, the view it would show (N1,E1,N2,E2);\n"
         "                      exit 1 when nothing matches; the first is shown for --render\n"
         "  --print-pdf FILE    print the main view as the framed map sheet into a one-page A4 PDF,\n"
         "                      without asking, then exit\n"
         "  --dpi N             the printed sheet's dots per inch (default 300)\n"
         "  --print-scale N     print the sheet at 1 : N (25000 for 1 : 25 000) around the view's centre\n"
         "                      instead of at the view's scale\n"
         "The window remembers its place, the last folders and each folder's view; the commands that\n"
         "show no window neither use nor change what it remembers.\n";
}

}  // namespace qx
