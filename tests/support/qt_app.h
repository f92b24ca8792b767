// The one QApplication of a test binary (fonts, widgets and the event queue need it),
// on the offscreen platform unless another is chosen. It is made before the first
// test runs, or earlier on first use by a fixture, and lives until the process ends.
#pragma once

#include <QApplication>
#include <QElapsedTimer>

#include <functional>

#include <gtest/gtest.h>

namespace qx::test {

inline QApplication& App() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "qx_tests";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

// A first base of fixtures whose members are widgets: the application exists before them.
struct WithApp {
  WithApp() { App(); }
};

// Runs the event loop until done() or ms have passed; false then.
inline bool WaitUntil(const std::function<bool()>& done, int ms = 20000) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > ms) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  return true;
}

class QtEnvironment : public ::testing::Environment {
public:
  void SetUp() override { App(); }
};

inline ::testing::Environment* const kQtEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

}  // namespace qx::test
