#include "tabs/tab_set.h"

#include <gtest/gtest.h>

#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <cstdlib>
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

namespace qx {
namespace {

// Whatever the palette, the selected tab is the page and the others stand apart from it
// by at least the original's contrast, darker wherever the page leaves room below it.
TEST(PageTabColours, TheSelectedTabIsThePageAndTheOthersClearlyDiffer) {
  struct Case {
    const char* name;
    QColor window, mid, button;
  };
  const Case cases[] = {
      {"Fusion light", QColor(0xEF, 0xEF, 0xEF), QColor(0xB8, 0xB8, 0xB8), QColor(0xEF, 0xEF, 0xEF)},
      {"mid close to the page", QColor(0xF0, 0xF0, 0xF0), QColor(0xE8, 0xE8, 0xE8), QColor(0xF0, 0xF0, 0xF0)},
      {"mid lighter than the page", QColor(0xC0, 0xC0, 0xC0), QColor(0xFF, 0xFF, 0xFF),
       QColor(0xC0, 0xC0, 0xC0)},
      {"dark", QColor(0x35, 0x35, 0x35), QColor(0x30, 0x30, 0x30), QColor(0x35, 0x35, 0x35)},
      {"black", QColor(0, 0, 0), QColor(0, 0, 0), QColor(0, 0, 0)},
      {"white", QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF), QColor(0xFF, 0xFF, 0xFF)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QPalette pal;
    pal.setColor(QPalette::Window, c.window);
    pal.setColor(QPalette::Mid, c.mid);
    pal.setColor(QPalette::Button, c.button);
    const TTabColours t = PageTabColours(pal);
    EXPECT_EQ(t.Selected, c.window);
    EXPECT_EQ(t.Background, c.button);
    EXPECT_GE(std::abs(t.Selected.lightness() - t.Unselected.lightness()), 48);
    if (c.window.lightness() >= 96) {
      EXPECT_LT(t.Unselected.lightness(), t.Selected.lightness());
    }
  }
}

// At device pixel ratio 2 the strip is drawn with twice the pixels each way: the
// outlines and fills lie where the ratio-1 strip has them, twice as large, and the
// captions are drawn at the finer pixels instead of being doubled.
TEST(TabSetHiDpi, DrawsAtTheDeviceRatio) {
  test::App();
  QWidget window;
  window.resize(300, 60);
  auto* tabs = new TVornTabSet(&window);
  tabs->setGeometry(0, 0, 200, 21);
  tabs->Tabs().Add("Ab&1");
  tabs->Tabs().Add("Cd&2");
  tabs->SetTabIndex(0);
  const QImage one = tabs->PaintNow().copy();
  const auto pos = tabs->TabPositions();
  tabs->SetDeviceRatio(2);
  const QImage& two = tabs->PaintNow();
  ASSERT_EQ(two.size(), one.size() * 2);
  EXPECT_EQ(two.devicePixelRatio(), 2);
  EXPECT_EQ(tabs->TabPositions()[1].Left, pos[1].Left);  // laid out in the same design pixels

  const auto at = [](const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFF; };
  // The base lines and the tabs' fill (under each caption) agree pixel for pixel.
  const int below = tabs->EffectiveTabHeight() - 3;
  const int points[][2] = {{2, 0},
                           {2, 1},
                           {pos[0].Left + 1, 0},
                           {pos[1].Left + 1, 1},
                           {pos[0].Left + 1, below},
                           {pos[1].Left + 1, below}};
  for (const auto& p : points) {
    const int x = p[0], y = p[1];
    SCOPED_TRACE(testing::Message() << x << "," << y);
    const QRgb want = at(one, x, y);
    for (int dy = 0; dy < 2; ++dy)
      for (int dx = 0; dx < 2; ++dx) EXPECT_EQ(at(two, 2 * x + dx, 2 * y + dy), want);
  }
  EXPECT_EQ(at(one, pos[0].Left + 1, below), tabs->SelectedColor().rgb() & 0xFFFFFF);
  EXPECT_EQ(at(one, pos[1].Left + 1, below), tabs->UnselectedColor().rgb() & 0xFFFFFF);
  // The captions: not the ratio-1 picture doubled.
  int differing = 0;
  const int y1 = 2, y2 = tabs->EffectiveTabHeight() - 2;
  for (int y = 2 * y1; y < 2 * y2; ++y)
    for (int x = 2 * pos[0].Left; x < 2 * (pos[0].Left + pos[0].Width); ++x)
      differing += at(two, x, y) != at(one, x / 2, y / 2);
  EXPECT_GT(differing, 0);
}

}  // namespace
}  // namespace qx
