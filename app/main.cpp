// The viewer's entry point: the arguments are read before Qt starts, so that a bad
// argument needs no display and a headless command can pick the offscreen platform.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "app/app_icon.h"
#include "app/command_line.h"
#include "app/qt_words.h"
#include "app/viewer.h"
#include "platform/canvas.h"

namespace {

bool HasDisplay() {
  auto set = [](const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
  };
  return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

// Notes that say nothing to the user of a headless command: the offscreen platform
// cannot pass window size hints on (there is no window to hint about), and a machine
// without a desktop session has no runtime directory (nothing here needs one).
QtMessageHandler previousHandler = nullptr;

void DropSizeHintNotes(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtWarningMsg && (message.contains(QLatin1String("propagateSizeHints")) ||
                               message.contains(QLatin1String("XDG_RUNTIME_DIR not set"))))
    return;
  if (previousHandler)
    previousHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char** argv) {
  // Past a file-size limit (ulimit -f) the system would end the program without a word;
  // ignored, the write fails instead, and the file's writer says so and keeps the old file.
  std::signal(SIGXFSZ, SIG_IGN);
  const std::string program = argc > 0 && argv[0] ? argv[0] : "qxview";
  std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const qx::TCommandLineResult parsed = qx::ParseCommandLine(args);
  if (!parsed.Ok()) {
    // The message in the user's language; the option list that follows stays as --help
    // prints it, for scripts.
    std::fprintf(stderr, "qxview: %s\n%s", parsed.Error.c_str(), qx::UsageText(program).c_str());
    return qx::kExitUsage;
  }
  if (parsed.Line.Help) {
    std::fputs(qx::UsageText(program).c_str(), stdout);
    return qx::kExitOk;
  }
  if (parsed.Line.Headless()) {
    if (!HasDisplay()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    previousHandler = qInstallMessageHandler(DropSizeHintNotes);
  }

  // Qt sees only the program name: every argument is ours.
  int qtArgc = 1;
  char fallbackName[] = "qxview";
  char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
  QApplication app(qtArgc, qtArgv);
  // The per-user settings file and the desktop entry are found by these names.
  QCoreApplication::setOrganizationName(QStringLiteral("qxview"));
  QCoreApplication::setApplicationName(QStringLiteral("qxview"));
  QGuiApplication::setDesktopFileName(QStringLiteral("qxview"));
  QApplication::setWindowIcon(qx::AppIcon());
  // The window speaks Russian; Qt's own buttons and dialogs (a message box's details, the
  // folder and printer dialogs) do too where the system has Qt's translations installed.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QCoreApplication::installTranslator(&qtTexts);
  qx::TQtWords qtWords;
  QCoreApplication::installTranslator(&qtWords);
  // A desktop's own file dialogs speak the desktop's language, whatever this window
  // speaks; Qt's dialogs speak Russian with the translation above.
  QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
  // The forms are laid out for the classic 8-point dialog font; with a larger desktop
  // font the 129-pixel side panel would cut the coordinate readout.
  QApplication::setFont(QFont(qx::ResolveFontFamily("MS Sans Serif"), 8));
  return qx::RunViewer(parsed.Line, qtArgv[0]);
}
