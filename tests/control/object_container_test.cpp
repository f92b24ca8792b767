/*
 * Tests the panel that shows the text of a found object and steps through the found list with four
 * buttons. ContainerFixture joins a TObjectContainer to a map control showing one sheet of named
 * points. A location fills the control's FoundList, and the panel takes its text and button states
 * from the messages that follow; a button press goes the other way, to the control, and comes back
 * as new messages. Other tests use a panel without a map control for hints, layout and word wrap.
 */
#include "control/object_container.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextLayout>
#include <QToolButton>

#include <array>
#include <string>
#include <vector>

#include "classifier/cp1251.h"
#include "map_control_fixture.h"

namespace qx {
namespace {

using test::ControlFixture;

using Enabled = std::array<bool, 4>;  // previous, next, show, clear

Enabled ButtonStates(const TObjectContainer& c) {
  // Entry i belongs to Button(i), so the order of Enabled and the panel's button numbers have to
  // stay in step.
  Enabled e{};
  for (int i = 0; i < 4; ++i) e[std::size_t(i)] = c.Button(i)->isEnabled();
  return e;
}

// Named points on sheet 0, east of north 500 / east 500 (pixel 50, 50 with the
// whole sheet in view, where location reaches about 113 m).
struct ContainerFixture {
  explicit ContainerFixture(std::vector<std::pair<int, const char*>> points) : f({MakeSheet(points)}) {
    f.ShowSheet0();
    panel.SetMapControl(&f.control);
  }
  ~ContainerFixture() { panel.SetMapControl(nullptr); }

  static std::vector<MapObject> MakeSheet(const std::vector<std::pair<int, const char*>>& points) {
    std::vector<MapObject> objects;
    // Names are written in UTF-8 here but stored in the sheet in code page 1251; Shows() compares
    // the decoded text.
    for (const auto& [east, name] : points) objects.push_back(test::Point(east, 500, Utf8ToCp1251(name)));
    return objects;
  }
  void ClickMap(int x, int y) {
    // LocateObjects takes no position and works from the last mouse move, so MoveTo must come
    // first.
    f.MoveTo(x, y);
    f.control.LocateObjects();
  }
  // Matches a whole line, not a part of one.
  bool Shows(const char* name) const { return panel.Lines().contains(QString::fromUtf8(name)); }

  ControlFixture f;
  TObjectContainer panel;
};

TEST(ObjectContainer, ButtonsFollowTheFoundList) {
  // All three lie within reach of pixel (50, 50), at 0, 20 and 60 units from it, which sets their
  // order in the list.
  ContainerFixture c({{500, "Школа"}, {520, "Почта"}, {560, "Мост"}});
  EXPECT_EQ(ButtonStates(c.panel), (Enabled{false, false, false, false})) << "before any find";
  c.ClickMap(50, 50);
  ASSERT_EQ(c.f.control.FoundList.size(), 3u);

  struct Step {
    int button;  // -1: none, the state after the click on the map
    int index;
    Enabled enabled;
    const char* shown;
  };
  const Step steps[] = {
      {-1, 0, {false, true, true, true}, "Школа"},
      {1, 1, {true, true, true, true}, "Почта"},
      {1, 2, {true, false, true, true}, "Мост"},
      {1, 2, {true, false, true, true}, "Мост"},  // past the end: nothing changes
      {0, 1, {true, true, true, true}, "Почта"},
      {2, 1, {true, true, true, true}, "Почта"},  // show on the map
      {0, 0, {false, true, true, true}, "Школа"},
  };
  for (const Step& s : steps) {
    // The rows share one panel, so a row starts from the state the row before it left. In the
    // fourth row Next is disabled, and Qt ignores click() on a disabled button.
    if (s.button >= 0) c.panel.Button(s.button)->click();
    const std::string what = "after button " + std::to_string(s.button) + " to " + std::to_string(s.index);
    EXPECT_EQ(c.f.control.FoundIndex(), s.index) << what;
    EXPECT_EQ(ButtonStates(c.panel), s.enabled) << what;
    EXPECT_TRUE(c.Shows(s.shown)) << what << ": " << c.panel.Lines().join('|').toStdString();
    EXPECT_EQ(c.panel.Lines().value(0), QString::fromUtf8("Пункт")) << what << ": class name first";
  }

  // Clearing empties the text and disables everything.
  c.panel.Button(3)->click();
  EXPECT_EQ(c.f.control.FoundIndex(), -1);
  EXPECT_TRUE(c.panel.Lines().isEmpty());
  EXPECT_EQ(ButtonStates(c.panel), (Enabled{false, false, false, false}));
}

TEST(ObjectContainer, OneFoundObjectCanOnlyBeShownOrCleared) {
  ContainerFixture c({{500, "Школа"}});
  c.ClickMap(50, 50);
  EXPECT_EQ(ButtonStates(c.panel), (Enabled{false, false, true, true}));
  EXPECT_TRUE(c.Shows("Школа"));
  // A click where nothing lies clears what was shown.
  c.ClickMap(5, 95);
  // Pixel (5, 95) is 45 pixels, about 450 m, from the point on both axes, well beyond the reach of
  // 113 m.
  EXPECT_EQ(ButtonStates(c.panel), (Enabled{false, false, false, false}));
  EXPECT_TRUE(c.panel.Lines().isEmpty());
}

TEST(ObjectContainer, CtrlCThroughThePanelKeysClearsToo) {
  ContainerFixture c({{500, "Школа"}, {520, "Почта"}});
  c.ClickMap(50, 50);
  ASSERT_TRUE(c.Shows("Школа"));
  // The map control's own clearing command, as the control panel gives it for Ctrl+C.
  c.f.control.SelectFound(-1);
  EXPECT_TRUE(c.panel.Lines().isEmpty());
  EXPECT_EQ(ButtonStates(c.panel), (Enabled{false, false, false, false}));
}

TEST(ObjectContainer, UnlinkedButtonsDoNothing) {
  TObjectContainer panel;
  TMapControlMessage m;
  m.Msg = MC_FOUNDCOMMAND;
  panel.ControlMessage(m);  // no map control to ask
  for (int i = 0; i < 4; ++i) {
    // Enabled by force, since click() on a disabled button would not get as far as the handler.
    panel.Button(i)->setEnabled(true);
    panel.Button(i)->click();
  }
  EXPECT_TRUE(panel.Lines().isEmpty());
}

TEST(ObjectContainer, HintsAreTheStringTableTexts) {
  TObjectContainer panel;
  const char* hints[] = {"Предыдущий\n найденный", "Следующий\n найденный", "Показать", "Снять выделение"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(panel.Button(i)->toolTip(), QString::fromUtf8(hints[i])) << i;
    EXPECT_FALSE(panel.Button(i)->icon().isNull()) << i;
  }
}

TEST(ObjectContainer, TextStaysUnderTheButtonsWhenResized) {
  TObjectContainer panel;
  panel.show();  // a hidden widget learns of its size only when shown
  const QSize sizes[] = {QSize(127, 52), QSize(200, 300), QSize(127, 20)};
  for (const QSize& s : sizes) {
    // The button row takes 27 pixels: height 52 leaves 25 for the text, and height 20 leaves 0
    // rather than -7.
    panel.resize(s);
    EXPECT_EQ(panel.Memo()->geometry(), QRect(0, 27, s.width(), std::max(0, s.height() - 27)))
        << s.width() << " x " << s.height();
  }
}

TEST(ObjectContainer, WordWrapDecidesWhetherALongValueBreaks) {
  TObjectContainer panel;
  panel.resize(127, 200);
  panel.show();
  std::string value;
  // Makes 132 characters, too long for one row in a panel 127 pixels wide.
  for (int i = 0; i < 12; ++i) value += "long value ";
  TStrings lines = {value};
  TMapControlMessage m;
  m.Msg = MC_OBJECTTEXT;
  m.Text = &lines;
  panel.ControlMessage(m);
  auto lineCount = [&] {
    // Lets pending layout work finish before the rows are counted.
    QCoreApplication::processEvents();
    const QTextBlock block = panel.Memo()->document()->firstBlock();
    return block.layout() ? block.layout()->lineCount() : 0;
  };
  EXPECT_FALSE(panel.WordWrap());
  EXPECT_EQ(lineCount(), 1);
  panel.SetWordWrap(true);
  EXPECT_TRUE(panel.WordWrap());
  EXPECT_GT(lineCount(), 1);
  panel.SetWordWrap(false);
  EXPECT_EQ(lineCount(), 1);
}

}  // namespace
}  // namespace qx
