#include "tabs/tab_set.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <stdexcept>

#include "qt_app.h"

namespace qx {
namespace {

// A shown window holding one tab set whose tabs are all 30 pixels wide and draw no
// caption, so that every pixel of the strip is known.
struct TabSetTest : ::testing::Test, test::WithApp {
  QWidget window;
  TVornTabSet* tabs = nullptr;
  int clicks = 0;

  TabSetTest() {
    window.resize(300, 60);
    tabs = new TVornTabSet(&window);
    tabs->setGeometry(0, 0, 200, 21);
    tabs->SetStyle(TTabStyle::tsOwnerDraw);
    tabs->OnMeasureTab = [](TVornTabSet&, int, int& w) { w = 30; };
    tabs->OnDrawTab = [](TVornTabSet&, QPainter&, const QRect&, int, bool) {};
    tabs->OnClick = [this] { ++clicks; };
  }
  void AddTabs(int n) {
    for (int i = 0; i < n; ++i) tabs->Tabs().Add(QString("Tab%1").arg(i));
  }
  QRgb At(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; }
};

TEST_F(TabSetTest, ThreeTabsWithTheMiddleSelectedGetTheirEdgesAndColours) {
  AddTabs(3);
  tabs->SetTabIndex(1);
  const QImage& img = tabs->PaintNow();
  const auto& pos = tabs->TabPositions();
  ASSERT_EQ(tabs->VisibleTabs(), 3);
  ASSERT_EQ(pos.size(), 3u);
  // Each tab is its width plus one edge cell further on.
  EXPECT_EQ(pos[0].Left, 5 + kTabEdgeWidth);
  EXPECT_EQ(pos[1].Left, pos[0].Left + 30 + kTabEdgeWidth);
  EXPECT_EQ(pos[2].Left, pos[1].Left + 30 + kTabEdgeWidth);
  // Unselected first tab, selected second (unselected-right under selected-left),
  // third after the selected one, unselected right end.
  EXPECT_EQ(pos[0].LeftEdge, 2);
  EXPECT_EQ(pos[1].LeftEdge, 5);
  EXPECT_EQ(pos[2].LeftEdge, 6);
  EXPECT_EQ(pos[0].RightEdge, 0);
  EXPECT_EQ(pos[2].RightEdge, 4);
  EXPECT_FALSE(tabs->Scroller().isVisible());

  const QRgb selected = tabs->SelectedColor().rgb() & 0xFFFFFF;
  const QRgb unselected = tabs->UnselectedColor().rgb() & 0xFFFFFF;
  const int mid = tabs->EffectiveTabHeight() / 2;
  EXPECT_EQ(At(img, pos[1].Left + 15, mid), selected);
  EXPECT_EQ(At(img, pos[0].Left + 15, mid), unselected);
  EXPECT_EQ(At(img, pos[2].Left + 15, mid), unselected);
  // The selected tab is joined to the page: no frame line across its top, while the
  // others are closed off by one.
  EXPECT_EQ(At(img, pos[1].Left + 15, 1), selected);
  EXPECT_EQ(At(img, pos[0].Left + 15, 1), tabs->WindowFrame().rgb() & 0xFFFFFF);
  // The bottom line of every tab.
  EXPECT_EQ(At(img, pos[0].Left + 15, tabs->EffectiveTabHeight() - 1), tabs->WindowFrame().rgb() & 0xFFFFFF);
}

TEST_F(TabSetTest, WithoutTabsOnlyTheDitheredBackgroundAndBaseLinesShow) {
  const QImage& img = tabs->PaintNow();
  EXPECT_EQ(tabs->VisibleTabs(), 0);
  EXPECT_FALSE(tabs->Scroller().isVisibleTo(&window));
  EXPECT_EQ(At(img, 50, 0), tabs->BtnShadow().rgb() & 0xFFFFFF);
  EXPECT_EQ(At(img, 50, 1), tabs->WindowFrame().rgb() & 0xFFFFFF);
  // A checkerboard of white and the background colour below them.
  const QRgb bg = tabs->BackgroundColor().rgb() & 0xFFFFFF;
  EXPECT_EQ(At(img, 10, 10), 0xFFFFFFu);
  EXPECT_EQ(At(img, 11, 10), bg);
  EXPECT_EQ(At(img, 11, 11), 0xFFFFFFu);
  tabs->SetDitherBackground(false);
  const QImage& plain = tabs->PaintNow();
  EXPECT_EQ(At(plain, 10, 10), bg);
}

TEST_F(TabSetTest, ClicksSelectUnlessTheChangeIsVetoed) {
  AddTabs(3);
  tabs->SetTabIndex(0);
  window.show();
  tabs->PaintNow();
  clicks = 0;
  const auto pos = tabs->TabPositions();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(pos[2].Left + 10, 8));
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(clicks, 1);

  int asked = -1;
  tabs->OnChange = [&](TVornTabSet&, int newTab, bool& allow) {
    asked = newTab;
    allow = false;
  };
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(pos[1].Left + 10, 8));
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(clicks, 1);

  // Below the tabs a press selects nothing.
  tabs->OnChange = nullptr;
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(pos[0].Left + 10, tabs->EffectiveTabHeight() + 2));
  EXPECT_EQ(tabs->TabIndex(), 2);
}

TEST_F(TabSetTest, AnIndexOutsideTheTabsThrowsAndKeepsTheSelection) {
  AddTabs(2);
  tabs->SetTabIndex(1);
  EXPECT_THROW(tabs->SetTabIndex(2), std::out_of_range);
  EXPECT_THROW(tabs->SetTabIndex(-2), std::out_of_range);
  EXPECT_EQ(tabs->TabIndex(), 1);
  tabs->SetTabIndex(-1);
  EXPECT_EQ(tabs->TabIndex(), -1);
}

TEST_F(TabSetTest, TheTabListKeepsTheSelectionInStep) {
  AddTabs(3);
  tabs->SetTabIndex(1);
  clicks = 0;
  tabs->Tabs().Insert(0, "New");  // before the selected tab: it moves up with it
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(clicks, 0);
  tabs->Tabs().Delete(0);  // not the selected one: no click
  EXPECT_EQ(tabs->TabIndex(), 2);
  EXPECT_EQ(clicks, 0);
  tabs->Tabs().Delete(2);  // the selected last tab: the new last one, with a click
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_EQ(clicks, 1);
  tabs->Tabs().Clear();
  EXPECT_EQ(tabs->TabIndex(), -1);
}

TEST_F(TabSetTest, AnAcceleratorSelectsItsTab) {
  tabs->SetStyle(TTabStyle::tsStandard);
  tabs->Tabs().Add(QString::fromUtf8("&1.Объект"));
  tabs->Tabs().Add(QString::fromUtf8("&2.Город"));
  tabs->SetTabIndex(0);
  auto* edit = new QLineEdit(&window);
  edit->move(0, 30);
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_2, Qt::AltModifier);
  EXPECT_EQ(tabs->TabIndex(), 1);
  QTest::keyClick(edit, Qt::Key_1, Qt::AltModifier);
  EXPECT_EQ(tabs->TabIndex(), 0);
  // The typed character itself, as the dialog manager passes it on.
  EXPECT_TRUE(tabs->DialogChar(QLatin1Char('2')));
  EXPECT_EQ(tabs->TabIndex(), 1);
  EXPECT_FALSE(tabs->DialogChar(QLatin1Char('3')));
}

TEST_F(TabSetTest, TheScrollerShowsTheTabsThatDoNotFit) {
  AddTabs(8);  // 8 x 39 pixels do not fit in 200
  tabs->SetTabIndex(0);
  window.show();
  tabs->PaintNow();
  TScroller& scroller = tabs->Scroller();
  ASSERT_TRUE(scroller.isVisible());
  EXPECT_EQ(scroller.x(), 200 - TScroller::kWidth - 2);
  const int shown = tabs->VisibleTabs();
  EXPECT_LT(shown, 8);
  // The last tab shown ends before the scroller.
  const auto& pos = tabs->TabPositions();
  EXPECT_LE(pos.back().Left + pos.back().Width + kTabEdgeWidth, scroller.x() + 4);
  EXPECT_EQ(scroller.Max(), 8 - shown);

  // The left arrow cannot scroll yet; the right one shows the next tab first.
  QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(4, 6));
  EXPECT_EQ(tabs->FirstIndex(), 0);
  QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(17, 6));
  EXPECT_EQ(tabs->FirstIndex(), 1);
  tabs->PaintNow();
  QTest::mouseClick(&scroller, Qt::LeftButton, {}, QPoint(4, 6));
  EXPECT_EQ(tabs->FirstIndex(), 0);

  // Selecting a tab beyond the shown ones scrolls it into view.
  tabs->SetTabIndex(7);
  tabs->PaintNow();
  EXPECT_EQ(tabs->FirstIndex() + tabs->VisibleTabs() - 1, 7);
}

TEST_F(TabSetTest, TabsOnTopStandOnTheBottomEdge) {
  tabs->SetTabPosition(TTabPosition::tpTop);
  tabs->resize(200, 24);
  AddTabs(2);
  tabs->SetTabIndex(0);
  const QImage& img = tabs->PaintNow();
  const auto& pos = tabs->TabPositions();
  const int h = img.height(), t = tabs->EffectiveTabHeight();
  EXPECT_EQ(At(img, 150, h - 1), tabs->BtnHighlight().rgb() & 0xFFFFFF);
  EXPECT_EQ(At(img, pos[0].Left + 15, h - t / 2), tabs->SelectedColor().rgb() & 0xFFFFFF);
  EXPECT_EQ(At(img, pos[1].Left + 15, h - t / 2), tabs->UnselectedColor().rgb() & 0xFFFFFF);
  // A press above the tabs selects nothing, one on them does.
  window.show();
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(pos[1].Left + 10, 1));
  EXPECT_EQ(tabs->TabIndex(), 0);
  QTest::mouseClick(tabs, Qt::LeftButton, {}, QPoint(pos[1].Left + 10, h - 4));
  EXPECT_EQ(tabs->TabIndex(), 1);
}

}  // namespace
}  // namespace qx
