// The main window over the app fixture's data set, which the window tests start from.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "app/main_window.h"
#include "app_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"

namespace qx::test {

class FormTest : public ::testing::Test {
protected:
  void SetUp() override {
    App();
    f = WriteAppFixture(dir.path());
    form = std::make_unique<TQXForm>(TStartupOptions{f.dir, false});
  }
  // Shown (offscreen) and loaded, the main view of w x h (exact: as SetMainViewSize takes it).
  void Load(int w = 300, int h = 300, bool exact = true) {
    form->show();
    form->SetMainViewSize(w, h, exact);
    form->FormCreate(false);
  }

  TempDir dir;
  AppFixture f;
  std::unique_ptr<TQXForm> form;
};

}  // namespace qx::test
