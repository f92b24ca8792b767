// Smaller things a newcomer meets: the help window on a small or scaled screen, and
// measuring found in the map menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>

#include "app/help_window.h"
#include "app/main_window.h"
#include "control/status_output.h"
#include "form_fixture.h"
#include "qt_app.h"

namespace qx {
namespace {

TEST(HelpWindowSize, FitsTheScreensAvailableArea) {
  struct Case {
    const char* name;
    QRect available;
    QSize expected;
  } const cases[] = {
      {"a large screen: as wanted", {0, 0, 1920, 1080}, {580, 640}},
      {"1080 rows at scale 2", {0, 0, 960, 540}, {580, 492}},
      {"a narrow screen", {0, 0, 400, 1000}, {384, 640}},
      {"no screen known", {}, {580, 640}},
      {"a tiny one", {0, 0, 10, 10}, {1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(HelpWindowSize({580, 640}, c.available), c.expected);
  }
}

class MeasureMenuTest : public test::FormTest {};

TEST_F(MeasureMenuTest, TheMapMenuStartsAndEndsMeasuring) {
  Load();
  QAction* item = form->MeasureMenuItem();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(form->MapMenu()->actions().contains(item));
  EXPECT_EQ(item->text(), QString::fromUtf8("Расстояние\tCtrl+L"));
  TMapControlOutput& out = *form->MapControlOutput1();
  ASSERT_EQ(out.OutputMode(), omIdle);
  item->trigger();
  EXPECT_EQ(out.OutputMode(), omMeasure);
  // The menu shows it ticked while measuring.
  emit form->MapMenu()->aboutToShow();
  EXPECT_TRUE(item->isChecked());
  item->trigger();
  EXPECT_EQ(out.OutputMode(), omIdle);
  emit form->MapMenu()->aboutToShow();
  EXPECT_FALSE(item->isChecked());
}

}  // namespace
}  // namespace qx
