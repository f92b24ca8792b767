// One QApplication for the whole test binary, made on first use.
#pragma once

#include <QApplication>

namespace qx::test {

inline QApplication& App() {
  static int argc = 1;
  static char name[] = "platform_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A first base of fixtures whose members are widgets: the application exists before them.
struct WithApp {
  WithApp() { App(); }
};

}  // namespace qx::test
