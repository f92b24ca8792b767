// The main window as the window tests start it: shown (offscreen) and loaded, over the
// app fixture's data set (FormTest) or any other.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/main_window.h"
#include "app_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace qx::test {

// Shows the window and loads its data set, the main view w x h (exact: as
// SetMainViewSize takes it), as the viewer starts a window.
inline void ShowLoaded(TQXForm& form, int w = 300, int h = 300, bool exact = true) {
  form.show();
  form.SetMainViewSize(w, h, exact);
  form.FormCreate(false);
}

// A window over the data set in dir (memory mode), shown and loaded (ShowLoaded).
inline std::unique_ptr<TQXForm> LoadedForm(const std::string& dir, int w = 300, int h = 300) {
  App();
  auto form = std::make_unique<TQXForm>(TStartupOptions{dir, false});
  ShowLoaded(*form, w, h);
  return form;
}

class FormTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    f = WriteAppFixture(dir.path());
    form = std::make_unique<TQXForm>(TStartupOptions{f.dir, false});
  }
  // Shown (offscreen) and loaded, the main view of w x h (exact: as SetMainViewSize takes it).
  void Load(int w = 300, int h = 300, bool exact = true) { ShowLoaded(*form, w, h, exact); }

  TempDir dir;
  AppFixture f;
  std::unique_ptr<TQXForm> form;
};

}  // namespace qx::test
