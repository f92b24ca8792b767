/*
 * Drives a tabbed notebook through direct calls and synthetic mouse and key events, then checks
 * that its separate views of one state agree: the notebook's page index, the tab strip's index and
 * captions, and which page is visible. The fixture builds the notebook in a window and counts page
 * changes, and most tests start from its three-page set-up. Tests that click a tab show the window
 * and paint the strip first, then aim by the tab positions read from it.
 */
#include "tabs/tab_book.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "qt_app.h"

namespace qx {
namespace {

struct NotebookTest : ::testing::Test, test::WithApp {
  QWidget window;
  // A child of window, which deletes it; the fixture must not.
  TVornTabbedNotebook* book = nullptr;
  int changed = 0;

  NotebookTest() {
    window.resize(320, 260);
    book = new TVornTabbedNotebook(&window);
    book->OnPageChanged = [this](TVornTabbedNotebook&) { ++changed; };
  }
  // Three pages "A", "B", "C", each with a button and an edit field.
  void ThreePages() {
    // A new notebook already has one page, so this renames it and the two Add calls bring the
    // count to three.
    book->Pages().Set(0, "A");
    book->Pages().Add("B");
    book->Pages().Add("C");
    for (int i = 0; i < 3; ++i) {
      TVornTabPage* p = book->Page(i);
      auto* edit = new QLineEdit(p);
      edit->setObjectName(QString("edit%1").arg(i));
      new QPushButton("x", p);
    }
    book->SetPageIndex(0);
    // Cleared last, so that page changes made while building the pages do not count in a test.
    changed = 0;
  }
  // Asks whether the page would show if the notebook did, so it also works in tests that never
  // show the window.
  bool Showing(int i) { return book->Page(i)->isVisibleTo(book); }
};

TEST_F(NotebookTest, ANewNotebookShowsItsOnePage) {
  ASSERT_EQ(book->Pages().Count(), 1);
  EXPECT_EQ(book->Pages().String(0), "Page0");
  EXPECT_EQ(book->PageIndex(), 0);
  EXPECT_TRUE(Showing(0));
  EXPECT_TRUE(book->Page(0)->isEnabled());
  EXPECT_EQ(book->TabSet().TabIndex(), 0);
  EXPECT_EQ(book->TabSet().Tabs()[0], "Page0");
  EXPECT_EQ(book->TabsPosition(), TTabPosition::tpTop);
  EXPECT_EQ(book->TabSet().height(), book->TabsHeight() + 4);
}

TEST_F(NotebookTest, AVetoKeepsThePageAndItsTab) {
  ThreePages();
  int asked = -1;
  book->OnChange = [&](TVornTabbedNotebook&, int page, bool& allow) {
    asked = page;
    allow = false;
  };
  window.show();
  book->TabSet().PaintNow();
  // A copy, so both clicks below aim at the same spot whatever the strip does to its own list in
  // between.
  const auto pos = book->TabSet().TabPositions();
  // Three pixels right of the third tab's left and six up from the strip's lower edge, where tabs
  // above the pages stand.
  QTest::mouseClick(&book->TabSet(), Qt::LeftButton, {},
                    QPoint(pos[2].Left + 3, book->TabSet().height() - 6));
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(book->PageIndex(), 0);
  EXPECT_EQ(book->TabSet().TabIndex(), 0);
  EXPECT_TRUE(Showing(0));
  EXPECT_FALSE(Showing(2));
  EXPECT_EQ(changed, 0);

  // With the handler gone the same click must succeed, which shows that the veto alone held the
  // page back before.
  book->OnChange = nullptr;
  QTest::mouseClick(&book->TabSet(), Qt::LeftButton, {},
                    QPoint(pos[2].Left + 3, book->TabSet().height() - 6));
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_TRUE(Showing(2));
  EXPECT_FALSE(Showing(0));
  EXPECT_FALSE(book->Page(0)->isEnabled());
  EXPECT_EQ(changed, 1);
}

TEST_F(NotebookTest, ArrowKeysTurnThePagesAndWrapAround) {
  ThreePages();
  window.show();
  // Qt gives keyboard focus only within the active window, so this must come before setFocus.
  QApplication::setActiveWindow(&window);
  book->setFocus();
  // Each step starts from the page the previous one left. From page 0, Left wraps to 2 and Right
  // wraps back to 0; Down and Up then go to 1 and 0, and the last pair wraps the same way with the
  // vertical keys.
  struct Step {
    Qt::Key key;
    int page;
  } steps[] = {{Qt::Key_Left, 2}, {Qt::Key_Right, 0}, {Qt::Key_Down, 1},
               {Qt::Key_Up, 0},   {Qt::Key_Up, 2},    {Qt::Key_Down, 0}};
  for (const Step& s : steps) {
    QTest::keyClick(book, s.key);
    EXPECT_EQ(book->PageIndex(), s.page) << "after key " << s.key;
    EXPECT_EQ(book->TabSet().TabIndex(), s.page);
  }
}

TEST_F(NotebookTest, TheFocusMovesToTheNewPagesFirstControl) {
  ThreePages();
  window.show();
  QApplication::setActiveWindow(&window);
  auto* edit0 = book->Page(0)->findChild<QLineEdit*>("edit0");
  edit0->setFocus();
  ASSERT_TRUE(edit0->hasFocus());
  book->SetPageIndex(1);
  // Each page's edit field was created before its button, so it comes first in the tab order.
  EXPECT_EQ(QApplication::focusWidget(), book->Page(1)->findChild<QLineEdit*>("edit1"));

  // A click on a tab takes the focus along from outside the notebook too.
  auto* outside = new QLineEdit(&window);
  outside->move(0, 250);
  outside->show();
  outside->setFocus();
  book->TabSet().PaintNow();
  const auto pos = book->TabSet().TabPositions();
  QTest::mouseClick(&book->TabSet(), Qt::LeftButton, {},
                    QPoint(pos[2].Left + 3, book->TabSet().height() - 6));
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_EQ(QApplication::focusWidget(), book->Page(2)->findChild<QLineEdit*>("edit2"));
}

TEST_F(NotebookTest, ShowingAPageTurnsToIt) {
  ThreePages();
  window.show();
  book->Page(2)->show();
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_EQ(book->TabSet().TabIndex(), 2);
  EXPECT_FALSE(Showing(0));
  book->OnChange = [](TVornTabbedNotebook&, int, bool& allow) { allow = false; };
  // The page is shown directly, without asking the notebook first; a refused change must therefore
  // hide it again and leave page 2 in view.
  book->Page(1)->show();
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_FALSE(Showing(1));
  EXPECT_TRUE(Showing(2));
}

TEST_F(NotebookTest, PagesAreInsertedMovedAndDeletedByCaption) {
  ThreePages();
  // Kept to prove that the page object itself survives the reordering. The captions go from A, B,
  // C to A, New, B, C after the insert, to A, C, B, New after the move, and to A, C, B after the
  // delete, which leaves this page at index 2.
  TVornTabPage* b = book->Page(1);
  book->Pages().Insert(1, "New");  // the notebook turns to the new page
  EXPECT_EQ(book->PageIndex(), 1);
  EXPECT_EQ(book->Pages().IndexOf("B"), 2);
  EXPECT_EQ(book->TabSet().Tabs()[1], "New");
  EXPECT_EQ(book->TabSet().TabIndex(), 1);

  book->Pages().Move(1, 3);  // swapped with "C"; the visible page goes along
  EXPECT_EQ(book->Pages().String(3), "New");
  EXPECT_EQ(book->TabSet().Tabs()[3], "New");
  EXPECT_EQ(book->PageIndex(), 3);
  EXPECT_EQ(book->TabSet().TabIndex(), 3);

  book->Pages().Delete(3);  // deleting the visible page shows the one before it
  EXPECT_EQ(book->Pages().Count(), 3);
  EXPECT_EQ(book->PageIndex(), 2);
  EXPECT_EQ(book->Page(1)->Caption(), "C");
  EXPECT_EQ(book->Page(2), b);
  EXPECT_TRUE(Showing(2));
  EXPECT_EQ(book->TabSet().TabIndex(), 2);

  book->Pages().Set(2, "Bee");
  EXPECT_EQ(book->Page(2)->Caption(), "Bee");
  EXPECT_EQ(book->TabSet().Tabs()[2], "Bee");

  book->Pages().Clear();
  EXPECT_EQ(book->Pages().Count(), 0);
  EXPECT_EQ(book->PageIndex(), -1);
  EXPECT_EQ(book->TabSet().TabIndex(), -1);
}

TEST_F(NotebookTest, TabsBelowThePagesHangFromTheirTopEdge) {
  book->SetTabsPosition(TTabPosition::tpBottom);
  book->SetTabsHeight(18);
  window.show();
  // The strip is the tab height plus 4, so 18 gives 22, and the page gets all the height above it.
  EXPECT_EQ(book->TabSet().height(), 22);
  EXPECT_EQ(book->TabSet().y(), book->height() - 22);
  EXPECT_EQ(book->Page(0)->geometry(), QRect(0, 0, book->width(), book->height() - 22));
  EXPECT_EQ(book->TabSet().TabPosition(), TTabPosition::tpBottom);
}

}  // namespace
}  // namespace qx
