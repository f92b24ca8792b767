// The main window as a user meets it in the first hour: keys typed in a text field,
// the popup's "Закрыть", a resized window, the focus after a shown city, the readout
// before the mouse moves, a folder that is not (or no longer) a data set, and where
// the window opens.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QToolButton>

#include "app/city_page.h"
#include "app/main_window.h"
#include "app/viewer_settings.h"
#include "app/window_place.h"
#include "control/map_control.h"
#include "control/object_container.h"
#include "control/status_output.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "render/overview_map.h"
#include "tabs/tab_book.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

class WindowUseTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    Load(300, 300, false);
  }
  TMapView& Main() { return form->MainMapView(); }
  std::array<double, 4> Area() { return {Main().NorthMin, Main().EastMin, Main().NorthMax, Main().EastMax}; }
};

// Which keys a focused text field keeps and which still drive the map. Each case
// starts with a found object and, where it says so, a measured point, which the
// panel's Ctrl+C / Ctrl+V and the readout's Backspace would act on.
TEST_F(WindowUseTest, EditingKeysStayInAFocusedTextFieldTheOtherShortcutsStillWork) {
  TMapControl& control = form->MainMapControl();
  TMapControlOutput& out = *form->MapControlOutput1();
  QLineEdit* field = form->CityPage1()->CityName();
  QPlainTextEdit* memo = form->ObjectContainer1()->Memo();
  QWidget* map = Main().Widget();

  enum Target { kField, kMemo, kMap };
  struct Case {
    const char* name;
    Target focus;
    int key;
    Qt::KeyboardModifiers mods;
    const char* fieldAfter;  // the city field's text afterwards (it starts as "Бер")
    bool viewMoves;          // the map's area changes
    bool foundKept = true;   // the found object is still there
    bool measuring = false;  // measuring with one point, which is kept unless said
    bool pointKept = true;
  };
  const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, none = Qt::NoModifier;
  const Case cases[] = {
      {"Ctrl+A selects the text", kField, Qt::Key_A, ctrl, "Бер", false},
      {"Ctrl+C copies, the found object stays", kField, Qt::Key_C, ctrl, "Бер", false},
      {"Ctrl+V pastes instead of showing the found object", kField, Qt::Key_V, ctrl, "Берclip", false},
      {"Ctrl+X cuts", kField, Qt::Key_X, ctrl, "Бер", false},
      {"Backspace deletes a letter, not the measured point", kField, Qt::Key_Backspace, none, "Бе", false,
       true, true, true},
      {"Home moves the cursor", kField, Qt::Key_Home, none, "Бер", false},
      {"a typed + is text", kField, Qt::Key_Plus, none, "Бер+", false},
      {"Left moves the cursor", kField, Qt::Key_Left, none, "Бер", false},
      {"Ctrl+A in the object text is the text's", kMemo, Qt::Key_A, ctrl, "Бер", false},
      {"Ctrl+C in the object text keeps the found object", kMemo, Qt::Key_C, ctrl, "Бер", false},
      // Keys no field uses still reach the map control.
      {"Ctrl+O zooms out", kField, Qt::Key_O, ctrl, "Бер", true},
      {"Ctrl+I zooms in", kMemo, Qt::Key_I, ctrl, "Бер", true},
      // With the map focused the same keys are the map's.
      {"Ctrl+A on the map shows the whole map", kMap, Qt::Key_A, ctrl, "Бер", true},
      {"Ctrl+C on the map clears the found objects", kMap, Qt::Key_C, ctrl, "Бер", false, false},
      {"Ctrl+V on the map shows the found object", kMap, Qt::Key_V, ctrl, "Бер", true},
      {"Backspace on the map takes the measured point back", kMap, Qt::Key_Backspace, none, "Бер", false,
       true, true, false},
      {"Home on the map shows the whole map", kMap, Qt::Key_Home, none, "Бер", true},
      {"+ on the map zooms in", kMap, Qt::Key_Plus, none, "Бер", true},
  };
  memo->setPlainText("object text");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QGuiApplication::clipboard()->setText("clip");
    // A view that is neither the whole map nor at a stop, so that every command moves it.
    control.ShowWholeMap();
    control.ZoomOut();
    const int wellColumn = Main().EastToColumn(test::EastOf(f.wellAt));
    const int wellRow = Main().NorthToRow(test::NorthOf(f.wellAt));
    control.ViewMouseMove(0, wellColumn, wellRow);
    control.LocateObjects();
    ASSERT_FALSE(control.FoundList.empty());
    if (c.measuring) {
      out.ToggleMeasure();
      control.ViewMouseUp(mbLeft, 0, wellColumn, wellRow);
      ASSERT_EQ(out.PointCount(), 1);
    }
    field->setText(QString::fromUtf8("Бер"));
    field->setSelection(0, 3);
    form->Notebook1()->SetPageIndex(c.focus == kMemo ? 0 : 1);
    QWidget* target = c.focus == kField ? field : c.focus == kMemo ? memo : map;
    target->setFocus();
    ASSERT_EQ(form->focusWidget(), target);
    if (c.key != Qt::Key_X && c.key != Qt::Key_C) field->setCursorPosition(3);
    const auto before = Area();
    QTest::keyClick(target, Qt::Key(c.key), c.mods);
    if (c.key == Qt::Key_X) {
      EXPECT_EQ(field->text().toStdString(), "");
      EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Бер");
    } else {
      EXPECT_EQ(field->text().toStdString(), c.fieldAfter);
    }
    if (c.focus == kField && c.key == Qt::Key_C) {
      EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "Бер");
    }
    EXPECT_EQ(Area() != before, c.viewMoves);
    EXPECT_EQ(!control.FoundList.empty(), c.foundKept);
    if (c.measuring) {
      EXPECT_EQ(out.PointCount() == 1, c.pointKept);
      out.ToggleMeasure();
    }
    if (c.focus == kField && c.key == Qt::Key_A) {
      EXPECT_EQ(field->selectedText(), field->text());
    }
    if (c.focus == kField && c.key == Qt::Key_Home) {
      EXPECT_EQ(field->cursorPosition(), 0);
    }
  }
}

TEST_F(WindowUseTest, CtrlBInAFieldStillGoesBack) {
  TMapControl& control = form->MainMapControl();
  const auto whole = Area();
  control.ZoomIn();
  form->Notebook1()->SetPageIndex(1);
  QLineEdit* field = form->CityPage1()->CityName();
  field->setFocus();
  QTest::keyClick(field, Qt::Key_B, Qt::ControlModifier);
  EXPECT_EQ(Area(), whole);
}

TEST_F(WindowUseTest, TheClosingItemAsksFirst) {
  ASSERT_EQ(form->PopupMenu1()->actions().front(), form->CloseMenu1());
  int asked = 0;
  bool answer = false;
  form->ConfirmClose = [&] {
    ++asked;
    return answer;
  };
  form->CloseMenu1()->trigger();
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(form->isVisible());
  answer = true;
  form->CloseMenu1()->trigger();
  EXPECT_EQ(asked, 2);
  EXPECT_FALSE(form->isVisible());
}

TEST_F(WindowUseTest, TheOverviewFrameFollowsAResize) {
  TBMPMap* overview = form->Startup().OverviewMap();
  ASSERT_NE(overview, nullptr);
  const double oldEast = Main().EastMax;
  const int widthBefore = Main().Width();
  form->resize(form->width() + 120, form->height() + 60);
  QCoreApplication::processEvents();
  ASSERT_GT(Main().Width(), widthBefore);
  // The scale stays, so the area grew east and south.
  EXPECT_GT(Main().EastMax, oldEast);
  EXPECT_EQ(overview->FrameNorthMin, Main().NorthMin);
  EXPECT_EQ(overview->FrameEastMin, Main().EastMin);
  EXPECT_EQ(overview->FrameNorthMax, Main().NorthMax);
  EXPECT_EQ(overview->FrameEastMax, Main().EastMax);
}

TEST_F(WindowUseTest, AShownCityOrObjectGivesTheMapTheFocus) {
  TCityPage& page = *form->CityPage1();
  form->Notebook1()->SetPageIndex(1);
  page.CityName()->setFocus();
  page.CityName()->setText(QString::fromUtf8("Бер"));
  QTest::keyClick(page.CityName(), Qt::Key_Return);
  EXPECT_EQ(form->Notebook1()->PageIndex(), 0);
  EXPECT_EQ(form->focusWidget(), Main().Widget());

  // "Показать" from the object page, its button focused as after a click.
  QToolButton* show = form->ObjectContainer1()->Button(2);
  ASSERT_NE(show, nullptr);
  show->setFocus();
  show->click();
  EXPECT_EQ(form->focusWidget(), Main().Widget());

  // The arrows now pan the map.
  const auto before = Area();
  QTest::keyClick(Main().Widget(), Qt::Key_Left);
  EXPECT_NE(Area(), before);
}

TEST_F(WindowUseTest, TheReadoutShowsTheViewCentreBeforeTheMouseMoves) {
  TMapControlOutput& out = *form->MapControlOutput1();
  const auto labelText = [&] { return out.Label(0)->text().toStdString(); };
  const TMapView& v = Main();
  const double n = v.RowToNorth(v.Height() / 2), e = v.ColumnToEast(v.Width() / 2);
  char want[64];
  std::snprintf(want, sizeof want, "(%.1f;%.1f)", n, e);
  EXPECT_EQ(labelText(), want);
  // Once the pointer was there it is the pointer's place; away from the map, the
  // centre of the view it leaves, wherever the view goes.
  form->MainMapControl().ViewMouseMove(0, 10, 20);
  std::snprintf(want, sizeof want, "(%.1f;%.1f)", v.RowToNorth(20), v.ColumnToEast(10));
  EXPECT_EQ(labelText(), want);
  form->MainMapControl().ViewMouseLeave();
  form->MainMapControl().ZoomIn();
  std::snprintf(want, sizeof want, "(%.1f;%.1f)", v.RowToNorth(v.Height() / 2),
                v.ColumnToEast(v.Width() / 2));
  EXPECT_EQ(labelText(), want);
}

TEST_F(WindowUseTest, AFolderWithoutADataSetIsNamedAndAVanishedOneLeavesTheRecentList) {
  TViewerSettings settings(dir.file("qxview.ini"));
  form->SetSettings(&settings);
  namespace fs = std::filesystem;
  const std::string empty = dir.file("empty"), gone = dir.file("gone");
  fs::create_directories(empty);
  settings.AddRecentFolder(empty);
  settings.AddRecentFolder(gone);
  std::vector<std::string> errors;
  form->ErrorBox = [&](const QString& m) { errors.push_back(m.toStdString()); };
  const auto before = Area();

  EXPECT_FALSE(form->OpenDataFolder(gone));
  EXPECT_FALSE(form->OpenDataFolder(empty + "/"));
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], gone + ": в папке нет набора данных карты (нет class/ и data/)");
  EXPECT_EQ(errors[1], empty + ": в папке нет набора данных карты (нет class/ и data/)");
  EXPECT_EQ(Area(), before);
  // Both are no data set: neither is offered again; the shown folder stays.
  for (const std::string& folder : settings.RecentFolders()) {
    EXPECT_NE(folder, NormalFolder(gone));
    EXPECT_NE(folder, NormalFolder(empty));
  }
  form->SetSettings(nullptr);
}

// ---------------------------------------------------------------- where it opens

QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

TEST(WindowPlace, TheFirstStartOpensAtTwoThirdsOfTheScreenCentred) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path());
  TQXForm form(TStartupOptions{f.dir, false});
  form.PlaceWindow(QByteArray());
  const QRect screen = Available();
  EXPECT_EQ(form.geometry().size(), QSize(screen.width() * 2 / 3, screen.height() * 2 / 3));
  EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 2);
}

TEST(WindowPlace, ARememberedPlaceIsTakenOnlyWhenSane) {
  test::App();
  test::TempDir dir;
  const test::AppFixture f = test::WriteAppFixture(dir.path());
  const QRect screen = Available();
  const QRect firstStart = FirstStartGeometry(screen);
  enum Outcome {
    kKept,       // as saved
    kOnScreen,   // its size, moved onto the screen
    kFirstStart  // as on a first start
  };
  struct Case {
    const char* name;
    QRect saved;
    Outcome outcome;
  };
  const Case cases[] = {
      {"a usual place", QRect(screen.topLeft() + QPoint(40, 40), QSize(500, 400)), kKept},
      {"tiny", QRect(screen.topLeft() + QPoint(40, 40), QSize(131, 129)), kFirstStart},
      {"off every screen", QRect(QPoint(screen.right() + 5000, 40), QSize(500, 400)), kOnScreen},
      {"far up and left", QRect(QPoint(-30000, -30000), QSize(500, 400)), kOnScreen},
      {"far larger than the screen", QRect(screen.topLeft(), screen.size() * 4), kFirstStart},
      {"negative size", QRect(screen.topLeft() + QPoint(40, 40), QSize(-500, -400)), kFirstStart},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray bytes;
    {
      QWidget w;
      w.setGeometry(c.saved);
      bytes = w.saveGeometry();
    }
    TQXForm form(TStartupOptions{f.dir, false});
    form.PlaceWindow(bytes);
    switch (c.outcome) {
      case kKept: EXPECT_EQ(form.geometry(), c.saved); break;
      case kOnScreen:
        EXPECT_EQ(form.geometry().size(), c.saved.size());
        EXPECT_TRUE(screen.contains(form.geometry()));
        break;
      case kFirstStart: EXPECT_EQ(form.geometry(), firstStart); break;
    }
  }
  // Bytes that are no geometry at all.
  TQXForm form(TStartupOptions{f.dir, false});
  form.PlaceWindow(QByteArray("\x01\xd9\xd0\xcb garbage", 12));
  EXPECT_EQ(form.geometry(), firstStart);
}

// Two screens side by side: a window belongs on whichever it stands on.
TEST(WindowPlace, SanityAcrossTwoScreens) {
  const std::vector<QRect> screens{QRect(0, 0, 1920, 1050), QRect(1920, 0, 1280, 1000)};
  struct Case {
    QRect window;
    bool sane;
  };
  const Case cases[] = {
      {{100, 100, 800, 600}, true},     {{2000, 100, 800, 600}, true},  // on the second screen
      {{1700, 100, 800, 600}, true},                                    // across both
      {{2000, 100, 1900, 1000}, false},                                 // wider than the screen it stands on
      {{100, -700, 800, 600}, false},                                   // title bar above every screen
      {{100, 1040, 800, 600}, false},                                   // title bar at the bottom edge
      {{-760, 100, 800, 600}, false},                                   // only a sliver left on the screen
      {{100, 100, 399, 600}, false},                                    // too narrow for map and panel
      {{100, 100, 800, 299}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SaneWindowGeometry(c.window, screens), c.sane)
        << c.window.x() << "," << c.window.y() << " " << c.window.width() << "x" << c.window.height();
  }
  EXPECT_FALSE(SaneWindowGeometry(QRect(100, 100, 800, 600), {}));
}

}  // namespace
}  // namespace qx
