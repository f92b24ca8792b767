// The help table against the window it describes: every shortcut of a menu item or
// of the window and every key of the map has its row, every key row is a real one,
// every button of the panels is listed under its own hint; F1 shows the table.
#include "app/help_table.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QKeyEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <set>

#include "app/help_window.h"
#include "app/main_window.h"
#include "classifier/bit_set.h"
#include "control/control_panel.h"
#include "control/filter_dialog.h"
#include "control/map_control.h"
#include "control/object_container.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "temp_dir.h"
#include "view/map_view.h"

namespace qx {
namespace {

class HelpTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    Load(300, 300, true);
  }
  std::vector<const THelpEntry*> Rows(THelpSource source) const {
    std::vector<const THelpEntry*> rows;
    for (const THelpSection& s : HelpTable())
      for (const THelpEntry& e : s.Entries)
        if (e.Source == source) rows.push_back(&e);
    return rows;
  }
  // The window's shortcuts, as the window's actions hold them.
  std::set<QString> ActionShortcuts() const {
    std::set<QString> keys;
    for (QAction* a : form->findChildren<QAction*>())
      for (const QKeySequence& k : a->shortcuts())
        if (!k.isEmpty()) keys.insert(k.toString());
    return keys;
  }
};

TEST_F(HelpTest, EveryShortcutOfTheWindowHasARowAndEveryActionRowIsAShortcut) {
  const std::set<QString> actual = ActionShortcuts();
  ASSERT_FALSE(actual.empty());
  std::set<QString> listed;
  for (const THelpEntry* e : Rows(THelpSource::Action))
    for (const QKeySequence& k : e->Keys) {
      listed.insert(k.toString());
      EXPECT_TRUE(actual.count(k.toString()))
          << k.toString().toStdString() << " is no shortcut of the window";
    }
  for (const QString& k : actual)
    EXPECT_TRUE(listed.count(k)) << k.toStdString() << " is missing from the help";
}

TEST_F(HelpTest, EveryMapKeyHasARowAndEveryMapKeyRowIsAMapKey) {
  std::set<QString> listed;
  for (const THelpEntry* e : Rows(THelpSource::MapKey))
    for (const QKeySequence& k : e->Keys) {
      listed.insert(k.toString());
      const QKeyCombination c = k[0];
      EXPECT_NE(FindMapKey(c.key(), c.keyboardModifiers()), nullptr) << k.toString().toStdString();
    }
  for (const TMapKey& k : MapKeys())
    EXPECT_TRUE(listed.count(QKeySequence(QKeyCombination(k.Modifiers, k.Key)).toString()))
        << QKeySequence(QKeyCombination(k.Modifiers, k.Key)).toString().toStdString()
        << " is missing from the help";
}

TEST_F(HelpTest, TypedKeysAreKeysTheWindowDoesNotTakeForSomethingElse) {
  const std::set<QString> actions = ActionShortcuts();
  for (const THelpEntry* e : Rows(THelpSource::TypedKey))
    for (const QKeySequence& k : e->Keys) {
      ASSERT_EQ(k.count(), 1);
      const QKeyCombination c = k[0];
      EXPECT_FALSE(actions.count(k.toString())) << k.toString().toStdString();
      EXPECT_EQ(FindMapKey(c.key(), c.keyboardModifiers()), nullptr) << k.toString().toStdString();
      // A key the linked controls answer types a character; the page tabs take Alt+digit.
      const QKeyEvent typed(QEvent::KeyPress, c.key(), c.keyboardModifiers());
      EXPECT_TRUE(KeyCharOf(typed) != 0 || c.keyboardModifiers() == Qt::AltModifier)
          << k.toString().toStdString();
    }
}

TEST_F(HelpTest, EveryButtonIsListedOnceUnderItsOwnHint) {
  struct Panel {
    THelpSource source;
    std::vector<QToolButton*> buttons;
  };
  std::vector<QToolButton*> panel, object;
  for (int i = 0; i < TMapControlPanel::kButtonCount; ++i)
    panel.push_back(form->MapControlPanel1()->Button(i));
  for (int i = 0; i < TObjectContainer::kButtonCount; ++i)
    object.push_back(form->ObjectContainer1()->Button(i));
  for (const Panel& p : {Panel{THelpSource::PanelButton, panel}, Panel{THelpSource::ObjectButton, object}}) {
    std::vector<int> seen(p.buttons.size(), 0);
    for (const THelpEntry* e : Rows(p.source)) {
      ASSERT_GE(e->Index, 0);
      ASSERT_LT(e->Index, int(p.buttons.size()));
      ++seen[std::size_t(e->Index)];
      EXPECT_EQ(HelpEntryLabel(*e),
                p.buttons[std::size_t(e->Index)]->toolTip().replace('\n', ' ').simplified());
    }
    for (std::size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i], 1) << "button " << i;
  }
}

TEST_F(HelpTest, F1OpensTheHelpWindowWithEveryRow) {
  ASSERT_EQ(form->HelpWindow(), nullptr);
  form->HelpItem()->trigger();
  THelpWindow* help = form->HelpWindow();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->isVisible());
  int rows = 0;
  for (const THelpSection& s : HelpTable()) rows += 1 + int(s.Entries.size());
  EXPECT_EQ(help->Table()->rowCount(), rows);
  EXPECT_EQ(help->Table()->item(1, 0)->text(), HelpEntryLabel(HelpTable()[0].Entries[0]));
  // Asked again, the same window comes forward.
  form->ShowHelp();
  EXPECT_EQ(form->HelpWindow(), help);
  EXPECT_EQ(form->HelpItem()->shortcut(), QKeySequence(Qt::Key_F1));
}

// The window previews every key for the linked controls; the map's own keys still
// reach the map, which has the keyboard from the start.
TEST_F(HelpTest, TheMapKeysWorkInTheWindow) {
  TMapView& view = form->MainMapView();
  EXPECT_EQ(form->focusWidget(), view.Widget());
  const double extent = view.NorthExtent;
  QTest::keyClick(view.Widget(), Qt::Key_Minus);
  EXPECT_NEAR(view.NorthExtent, extent * 1.4, 1e-6 * extent);
  const double east = view.EastMin;
  QTest::keyClick(view.Widget(), Qt::Key_Right);
  EXPECT_NEAR(view.EastMin, east + view.EastExtent / 4, 1e-6 * extent);
  QTest::keyClick(view.Widget(), Qt::Key_Home);
  EXPECT_NEAR(view.NorthExtent, extent, 1e-6 * extent);
  EXPECT_EQ(form->MainMapControl().History().size(), 3u);
}

// Each key the help lists for the filter dialog does something there: from one of the
// two states of the focused class it changes that class or closes the dialog.
TEST_F(HelpTest, EveryFilterKeyRowIsAKeyTheFilterDialogAnswers) {
  TClassify* classify = form->Startup().Classify();
  ASSERT_NE(classify, nullptr);
  const std::vector<const THelpEntry*> rows = Rows(THelpSource::FilterKey);
  ASSERT_FALSE(rows.empty());
  for (const THelpEntry* e : rows)
    for (const QKeySequence& k : e->Keys) {
      SCOPED_TRACE(k.toString().toStdString());
      ASSERT_EQ(k.count(), 1);
      bool answered = false;
      for (const bool shown : {false, true}) {
        TFilterDialog dialog(form.get());
        dialog.OnShown = [&](TFilterDialog& d) {
          d.List()->setCurrentRow(0);
          if (shown)
            d.SetMarkClick();
          else
            d.SubMarkClick();
          const bool before = TestBit(*d.WorkSet(), 0);
          QTest::keyClick(d.List(), k[0].key(), k[0].keyboardModifiers());
          if (!d.isVisible() || TestBit(*d.WorkSet(), 0) != before) answered = true;
          if (d.isVisible()) d.reject();
        };
        dialog.Execute(classify);
      }
      EXPECT_TRUE(answered);
    }
}

// A button's row shows the button's own picture beside its hint.
TEST_F(HelpTest, EveryButtonRowShowsTheButtonsIcon) {
  auto same = [](const QIcon& a, const QIcon& b) {
    return !a.isNull() && a.pixmap(16, 16).toImage() == b.pixmap(16, 16).toImage();
  };
  for (const THelpEntry* e : Rows(THelpSource::PanelButton))
    EXPECT_TRUE(same(HelpEntryIcon(*e), form->MapControlPanel1()->Button(e->Index)->icon())) << e->Index;
  for (const THelpEntry* e : Rows(THelpSource::ObjectButton))
    EXPECT_TRUE(same(HelpEntryIcon(*e), form->ObjectContainer1()->Button(e->Index)->icon())) << e->Index;
  const THelpEntry* setup = nullptr;
  for (const THelpEntry* e : Rows(THelpSource::OtherButton))
    if (HelpEntryLabel(*e) == form->PrintSetup()->toolTip()) setup = e;
  ASSERT_NE(setup, nullptr) << "no row under the printer setup's hint";
  EXPECT_TRUE(same(HelpEntryIcon(*setup), form->PrintSetup()->icon()));
  for (const THelpEntry* e : Rows(THelpSource::MapKey)) EXPECT_TRUE(HelpEntryIcon(*e).isNull());
  // The window shows them.
  form->ShowHelp();
  QTableWidget* table = form->HelpWindow()->Table();
  int row = 0, icons = 0;
  for (const THelpSection& section : HelpTable()) {
    ++row;
    for (const THelpEntry& e : section.Entries) {
      if (!HelpEntryIcon(e).isNull()) {
        ++icons;
        EXPECT_TRUE(same(table->item(row, 0)->icon(), HelpEntryIcon(e))) << row;
      }
      ++row;
    }
  }
  EXPECT_GT(icons, 0);
}

}  // namespace
}  // namespace qx
