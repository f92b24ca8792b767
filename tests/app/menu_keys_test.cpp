// The window's keyboard: the menus' underlined letters on a Latin layout, Esc out of a
// menu, and the frame that shows where the focus is.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include "app/file_menu.h"
#include "app/focus_mark.h"
#include "app/main_window.h"
#include "app/menu_keys.h"
#include "form_fixture.h"
#include "qt_app.h"
#include "view/map_view.h"

namespace qx {
namespace {

TEST(MenuKeys, UnderlinedLetterAndItsLatinKeys) {
  struct Case {
    const char* text;
    char16_t mnemonic;
    char written, onKey;  // 0: none
  } const cases[] = {
      {"&Файл", u'ф', 'f', 'a'},
      {"&Карта", u'к', 'k', 'r'},
      {"В&ыход", u'ы', 'y', 's'},
      {"&Сохранить", u'с', 's', 'c'},
      {"Ш&ёлк", u'ё', 'e', 't'},
      {"&Ъ", u'ъ', 0, 0},
      {"A && B", 0, 0, 0},
      {"&&Б", 0, 0, 0},
      {"", 0, 0, 0},
      {"конец&", 0, 0, 0},
      {"&1.Объект", u'1', 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const QChar m = MnemonicOf(QString::fromUtf8(c.text));
    EXPECT_EQ(m, QChar(c.mnemonic));
    EXPECT_EQ(TransliteratedLatin(m), c.written ? QChar(c.written) : QChar());
    EXPECT_EQ(SameKeyLatin(m), c.onKey ? QChar(c.onKey) : QChar());
  }
}

TEST(MenuKeys, TheItemALatinLetterStandsFor) {
  test::App();
  QMenu menu;
  QAction* save = menu.addAction(QString::fromUtf8("&Сохранить"));
  QAction* exit = menu.addAction(QString::fromUtf8("В&ыход"));
  QAction* open = menu.addAction(QString::fromUtf8("&Открыть"));
  QAction* off = menu.addAction(QString::fromUtf8("&Печать"));
  off->setEnabled(false);
  QAction* latin = menu.addAction(QString::fromUtf8("&Lupa"));
  QAction* lupa = menu.addAction(QString::fromUtf8("&Лупа"));
  struct Case {
    char key;
    QAction* item;
  } const cases[] = {
      {'s', save},                                  // written «С» goes before «ы» on the S key
      {'y', exit},                                  // written
      {'c', save},                                  // on the key of «С»
      {'o', open},    {'j', open}, {'p', nullptr},  // disabled «Печать»
      {'g', nullptr},                               // «П» lies on G, but its item is disabled
      {'l', nullptr},                               // an item underlined by L itself: the menu's own business
      {'k', lupa},                                  // «Л» is on the K key
      {'x', nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    EXPECT_EQ(ItemForLatinKey(menu.actions(), QChar(c.key)), c.item);
  }
  (void)latin;
}

class WindowKeysTest : public test::FormTest {
protected:
  void SetUp() override {
    FormTest::SetUp();
    Load(300, 300, false);
    QApplication::setActiveWindow(form.get());
    form->MainMapView().Widget()->setFocus();
    QApplication::processEvents();
  }
  QWidget* Map() { return form->MainMapView().Widget(); }
};

TEST_F(WindowKeysTest, AltAndTheLatinLetterOpenTheMenuAndEscGivesTheKeysBackToTheMap) {
  QMenu* file = form->FileMenu()->Menu();
  for (Qt::Key latin : {Qt::Key_F, Qt::Key_A}) {
    QTest::keyClick(Map(), latin, Qt::AltModifier);
    ASSERT_TRUE(file->isVisible()) << latin;
    QTest::keyClick(file, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_FALSE(file->isVisible());
    // The window's focus, which it has again once it is active (the offscreen platform
    // may leave it inactive after a popup).
    EXPECT_EQ(form->focusWidget(), Map());
    EXPECT_FALSE(form->menuBar()->hasFocus());
  }
  // The map's own keys work at once.
  const double extent = form->MainMapView().NorthExtent;
  QTest::keyClick(Map(), Qt::Key_Plus);
  EXPECT_LT(form->MainMapView().NorthExtent, extent);
}

TEST_F(WindowKeysTest, ALatinLetterInAnOpenMenuChoosesItsItem) {
  QMenu* file = form->FileMenu()->Menu();
  bool exited = false;
  form->FileMenu()->OnExit = [&exited] { exited = true; };
  QTest::keyClick(Map(), Qt::Key_F, Qt::AltModifier);
  ASSERT_TRUE(file->isVisible());
  // «В&ыход»: Y as written.
  QTest::keyClick(file, Qt::Key_Y);
  EXPECT_TRUE(exited);
  EXPECT_FALSE(file->isVisible());
}

TEST_F(WindowKeysTest, TheFocusedControlIsFramed) {
  TFocusMark* mark = form->FocusMark();
  ASSERT_NE(mark, nullptr);
  QApplication::processEvents();
  EXPECT_EQ(mark->Marked(), Map());
  EXPECT_TRUE(mark->isVisible());
  EXPECT_EQ(mark->geometry(), QRect(Map()->mapTo(form.get(), QPoint(0, 0)), Map()->size()));
  // Tab moves the focus and the frame with it.
  QTest::keyClick(Map(), Qt::Key_Tab);
  QApplication::processEvents();
  QWidget* next = QApplication::focusWidget();
  ASSERT_NE(next, Map());
  EXPECT_EQ(mark->Marked(), next);
  EXPECT_EQ(mark->geometry(), QRect(next->mapTo(form.get(), QPoint(0, 0)), next->size()));
  // The window grows: the frame stays on its control.
  form->resize(form->width() + 80, form->height() + 40);
  QApplication::processEvents();
  QApplication::processEvents();
  EXPECT_EQ(mark->geometry(), QRect(next->mapTo(form.get(), QPoint(0, 0)), next->size()));
  // Its line is drawn in the highlight colour.
  const QImage seen = form->grab(mark->geometry()).toImage();
  EXPECT_EQ(seen.pixelColor(0, seen.height() / 2),
            mark->palette().color(QPalette::Active, QPalette::Highlight));
}

}  // namespace
}  // namespace qx
