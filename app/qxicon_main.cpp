// qxicon OUTDIR SIZE...: writes the program's icon into a hicolor icon theme tree:
// OUTDIR/scalable/apps/qxview.svg and OUTDIR/NxN/apps/qxview.png for each size.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <QGuiApplication>

#include "app/app_icon.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: qxicon OUTDIR SIZE...\n");
    return 2;
  }
  // Pictures only: no window is opened.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt is given the program name alone, so it does not take the folder or sizes for its own
  // options. The count is a named variable because QGuiApplication keeps a reference to it.
  int qtArgc = 1;
  QGuiApplication app(qtArgc, argv);
  namespace fs = std::filesystem;
  const fs::path out = argv[1];
  std::error_code ec;
  // The error code is not looked at: without the folder the file below fails to open, and the
  // check after flush reports that.
  fs::create_directories(out / "scalable" / "apps", ec);
  const fs::path svgFile = out / "scalable" / "apps" / "qxview.svg";
  std::ofstream svg(svgFile, std::ios::binary);
  svg << qx::AppIconSvg();
  if (!svg.flush()) {
    std::fprintf(stderr, "qxicon: %s cannot be written\n", svgFile.c_str());
    return 1;
  }
  for (int i = 2; i < argc; ++i) {
    char* end = nullptr;
    const long size = std::strtol(argv[i], &end, 10);
    // The test of *end refuses trailing characters, as in "48x"; an empty argument parses as 0 and
    // falls below the lower limit. Icons for the sizes before a bad one are already written.
    if (!end || *end || size < 8 || size > 1024) {
      std::fprintf(stderr, "qxicon: bad size %s\n", argv[i]);
      return 2;
    }
    const std::string side = std::to_string(size);
    const fs::path dir = out / (side + "x" + side) / "apps";
    fs::create_directories(dir, ec);
    const fs::path png = dir / "qxview.png";
    if (!qx::AppIconImage(int(size)).save(QString::fromStdString(png.string()), "PNG")) {
      std::fprintf(stderr, "qxicon: %s cannot be written\n", png.c_str());
      return 1;
    }
  }
  return 0;
}
