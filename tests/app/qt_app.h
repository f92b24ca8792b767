// The one QApplication of the app tests (views, windows and processes need it).
#pragma once

#include <QApplication>

namespace qx::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "app_tests";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

}  // namespace qx::test
