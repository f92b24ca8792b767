// A whole data folder (every class, map and city file from a bundle; a file the
// bundle lacks is missing) through the headless main window: start-up, a paint of
// both views, and object location at a few points. Start-up may refuse with a
// DataError or the memory message; nothing else may escape, crash or hang.
#include <cstdint>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "app/main_window.h"
#include "app/viewer.h"
#include "control/map_control.h"
#include "fuzz/fuzz_input.h"
#include "view/map_view.h"

using namespace qx;

namespace {
QApplication* app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  static int qtArgc = 1;
  static char name[] = "fuzz_data_dir";
  static char* qtArgv[] = {name, nullptr};
  (void)argc;
  (void)argv;
  app = new QApplication(qtArgc, qtArgv);
  // Qt's notes about the offscreen platform would be printed for every input.
  qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto dir = fuzz::FreshFolder("set");
  fuzz::WriteFiles(dir, fuzz::ReadBundle(data, size));
  TStartupOptions options;
  options.ProgramDir = dir.string();
  options.FileMode = size % 2 == 1;  // both store modes
  TQXForm form(options);
  form.setAttribute(Qt::WA_DontShowOnScreen);
  form.show();
  form.SetMainViewSize(160, 120, true);
  try {
    form.FormCreate(false);
  } catch (const DataError&) {
    return 0;
  } catch (const StartupError&) {
    return 0;
  }
  form.MainMapView().Redraw();
  form.MapView2().Redraw();
  std::size_t found = 0;
  for (auto [c, r] : {std::pair{80, 60}, std::pair{5, 5}, std::pair{150, 110}})
    found += IdentifyAt(form, c, r).size();
  form.MainMapControl().ZoomIn();
  form.MainMapView().Redraw();
  return found == std::size_t(-1);
}
