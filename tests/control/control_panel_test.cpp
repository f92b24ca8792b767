/*
 * Drives the map control panel through its buttons, its menu items and keys typed in the form, and
 * checks that the same command has the same result whichever way it is given. PanelFixture
 * connects a panel and a recorder to a SpyControl showing a known view, and each row of a table
 * names the view, saved history and side effects expected afterwards. ExpectEffect compares these
 * with the view, the spy's counters and the recorded messages. Pan steps, print confirmation, a
 * panel with no map control, and the glyphs and hints have tests of their own.
 */
#include "control/control_panel.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QToolButton>

#include <functional>
#include <string>
#include <vector>

#include "control/glyphs.h"
#include "map_control_fixture.h"

namespace qx {
namespace {

using test::ControlFixture;
using test::RecordingControl;

// A map control that records the commands that leave no trace on the view.
class SpyControl : public TMapControl {
public:
  using TMapControl::TMapControl;
  // Does not call the base class, so a test counts the command without printing anything.
  void Print() override { ++prints; }
  void LocateObjects() override { ++locates; }
  // Unlike the two overrides above, this one passes the call on after noting its argument.
  void SelectFound(int dest) override {
    dests.push_back(dest);
    TMapControl::SelectFound(dest);
  }
  int prints = 0;
  int locates = 0;
  std::vector<int> dests;
};

// Sheet 0 (0..1000 m both ways) zoomed in once: the view shows 200..800 both
// ways with one saved view behind it, so every command has room to act.
struct PanelFixture {
  PanelFixture() {
    // The fixture's own control lets go of the view first, so that the spy is the one that drives
    // it.
    f.control.SetMapView(nullptr);
    spy.SetMapView(&f.view);
    f.ShowSheet0();
    // Shrinks the 1000 m view to 600 m about its centre, 500, and puts the whole-sheet view into
    // the history.
    spy.ZoomIn();
    panel.SetMapControl(&spy);
    recorder.SetMapControl(&spy);
    // Answers the print question from a variable, so no window waits for a user.
    panel.ConfirmPrint = [this] {
      ++asked;
      return answer;
    };
    spy.OnGetFilterClassify = [this](TClassify*& c) { c = f.container.FindMapType('A')->Classify; };
    spy.FilterDialog = [this](TClassify&) {
      ++filters;
      return false;
    };
    // Drops whatever was recorded during setup; the checks count messages from zero.
    recorder.log.clear();
  }
  // Detaches both listeners while the control they are attached to still exists.
  ~PanelFixture() {
    panel.SetMapControl(nullptr);
    recorder.SetMapControl(nullptr);
  }
  // Clicking a button in code carries no modifier keys, so the Shift and Ctrl state has to reach
  // the control through a key event beforehand.
  void SetShift(TShiftState shift) {
    std::uint16_t key = 16;  // the Shift key itself
    spy.FormKeyDown(nullptr, key, shift);
  }

  // The order of the members matters: they are destroyed from the last to the first, so the spy
  // goes before the view inside f that it points to.
  ControlFixture f;
  SpyControl spy;
  TMapControlPanel panel;
  RecordingControl recorder;
  bool answer = true;
  int asked = 0;
  int filters = 0;
};

// What a command is expected to do, starting from the fixture's 200..800 view
// with one saved view.
struct Effect {
  // A row must give the area and the history size; whatever it leaves out means that the effect is
  // not expected.
  TView area;
  std::size_t history;
  int prints = 0;
  int filters = 0;
  bool repaint = false;
};

const TView kStart(200, 200, 800, 800);

struct CommandRow {
  int command;
  const char* what;
  Effect effect;
};

// The corners are given as north, east, north, east. A quarter of the 600 m view is 150, so up
// moves north from 200..800 to 350..950. Zooming in leaves 600 * 0.6 = 360 m, 320..680, and
// zooming out gives 600 * 1.4 = 840 m, 80..920. Going back uses up the one saved view, while the
// other moves add a second.
const CommandRow kCommands[] = {
    {pcBack, "back", {TView(0, 0, 1000, 1000), 0}},
    {pcUp, "up a quarter", {TView(350, 200, 950, 800), 2}},
    {pcWholeMap, "whole map", {TView(0, 0, 1000, 1000), 2}},
    {pcZoomIn, "zoom in", {TView(320, 320, 680, 680), 2}},
    {pcPrint, "print", {kStart, 1, 1}},
    {pcLeft, "left a quarter", {TView(200, 50, 800, 650), 2}},
    {pcDown, "down a quarter", {TView(50, 200, 650, 800), 2}},
    {pcRight, "right a quarter", {TView(200, 350, 800, 950), 2}},
    {pcZoomOut, "zoom out", {TView(80, 80, 920, 920), 2}},
    {pcFilter, "filter", {kStart, 1, 0, 1}},
    {pcRedraw, "redraw", {kStart, 1, 0, 0, true}},
};

void ExpectEffect(PanelFixture& p, const Effect& e, const std::string& what) {
  EXPECT_NEAR(p.f.view.NorthMin, e.area.NorthMin, 1e-6) << what;
  EXPECT_NEAR(p.f.view.EastMin, e.area.EastMin, 1e-6) << what;
  EXPECT_NEAR(p.f.view.NorthMax, e.area.NorthMax, 1e-6) << what;
  EXPECT_NEAR(p.f.view.EastMax, e.area.EastMax, 1e-6) << what;
  EXPECT_EQ(p.spy.History().size(), e.history) << what;
  EXPECT_EQ(p.spy.prints, e.prints) << what;
  EXPECT_EQ(p.filters, e.filters) << what;
  // Painting is checked only where a row asks for it; a repaint after another command is not
  // counted as an error.
  if (e.repaint) {
    EXPECT_GE(p.recorder.Count(MC_PAINTBEGIN), 1) << what;
  }
  // A command that moved the view announced it once.
  const bool moved = !(e.area == kStart) || e.history != 1;
  EXPECT_EQ(p.recorder.Count(MC_VIEWCHANGED), moved ? 1 : 0) << what;
}

TEST(ControlPanel, EachButtonRunsItsCommand) {
  for (const CommandRow& row : kCommands) {
    if (row.command == pcRedraw) continue;  // a menu item only
    // A new fixture for each row, because the expected values all start from the same view and
    // history.
    PanelFixture p;
    QToolButton* b = p.panel.Button(row.command);
    ASSERT_NE(b, nullptr) << row.what;
    // The command number is also the place in a grid of five columns: number 7 is column 2, row 1,
    // at x = 51 and y = 26.
    EXPECT_EQ(b->geometry(), QRect((row.command % 5) * 25 + 1, (row.command / 5) * 25 + 1, 25, 25))
        << row.what;
    b->click();
    ExpectEffect(p, row.effect, row.what);
  }
}

TEST(ControlPanel, MenuItemsRunTheSameCommandsWithTheirShortcuts) {
  struct ItemRow {
    const char* caption;
    int command;
    const char* shortcut;
  };
  // Print has no shortcut, as Ctrl+P typed in the form goes to the previous found object instead.
  const ItemRow items[] = {
      {"Все", pcWholeMap, "Ctrl+A"},   {"Перерисовать", pcRedraw, "Ctrl+R"}, {"Предыдущий", pcBack, "Ctrl+B"},
      {"Крупнее", pcZoomIn, "Ctrl+I"}, {"Мельче", pcZoomOut, "Ctrl+O"},      {"Фильтр", pcFilter, "Ctrl+T"},
      {"Печать", pcPrint, ""},
  };
  for (std::size_t i = 0; i < std::size(items); ++i) {
    PanelFixture p;
    QMenu menu;
    menu.addAction(QStringLiteral("older item"));
    // The menu is linked before CreateWindow, and by the time that returns the panel's items stand
    // behind what the menu already held.
    p.panel.SetMenuItemLink(&menu);
    p.panel.CreateWindow();
    const QList<QAction*> actions = menu.actions();
    // The older item, a separator, then the panel's seven items.
    ASSERT_EQ(actions.size(), 9);
    EXPECT_TRUE(actions[1]->isSeparator());
    QAction* item = actions[qsizetype(i) + 2];
    EXPECT_EQ(item->text(), QString::fromUtf8(items[i].caption));
    EXPECT_EQ(item->shortcut().toString(QKeySequence::PortableText), QString::fromLatin1(items[i].shortcut))
        << items[i].caption;
    item->trigger();
    // Looks up the expectation in the table the buttons use, which holds both ways of giving a
    // command to one result.
    const CommandRow* row = nullptr;
    for (const CommandRow& r : kCommands)
      if (r.command == items[i].command) row = &r;
    ASSERT_NE(row, nullptr);
    ExpectEffect(p, row->effect, std::string("menu ") + items[i].caption);
  }
}

TEST(ControlPanel, ShiftAndCtrlChooseThePanStep) {
  struct Row {
    TShiftState shift;
    int command;
    TView area;
    const char* what;
  };
  // Shift moves by the full 600 m, even past the sheet, to 800..1400. Ctrl keeps the size and
  // stops at the sheet's edge: up ends at 1000, so the view becomes 400..1000.
  const Row rows[] = {
      {0, pcUp, TView(350, 200, 950, 800), "plain: a quarter"},
      {ssShift, pcUp, TView(800, 200, 1400, 800), "Shift: a whole view"},
      {ssCtrl, pcUp, TView(400, 200, 1000, 800), "Ctrl: to the north edge"},
      {ssShift | ssCtrl, pcUp, TView(800, 200, 1400, 800), "both: Shift wins"},
      {ssCtrl, pcLeft, TView(200, 0, 800, 600), "Ctrl left: to the west edge"},
      {ssCtrl, pcDown, TView(0, 200, 600, 800), "Ctrl down: to the south edge"},
      {ssShift, pcRight, TView(200, 800, 800, 1400), "Shift right: a whole view"},
      {ssAlt, pcRight, TView(200, 350, 800, 950), "Alt: a quarter"},
  };
  for (const Row& row : rows) {
    PanelFixture p;
    p.SetShift(row.shift);
    p.panel.Button(row.command)->click();
    ExpectEffect(p, Effect{row.area, 2}, row.what);
  }
}

TEST(ControlPanel, CtrlLettersTypedInTheFormRunCommandsAndAreNotConsumed) {
  struct Row {
    char ch;
    TShiftState shift;
    const char* what;
    TView area;
    std::size_t history;
    std::vector<int> dests;
    int locates = 0;
    int filters = 0;
    bool repaint = false;
  };
  // Ctrl with a letter arrives as the letter's place in the alphabet, A as 1 and T as 20. Tab is
  // also 9, so only the Ctrl state tells it from Ctrl+I.
  const Row rows[] = {
      {1, ssCtrl, "Ctrl+A whole map", TView(0, 0, 1000, 1000), 2, {}},
      {2, ssCtrl, "Ctrl+B back", TView(0, 0, 1000, 1000), 0, {}},
      {3, ssCtrl, "Ctrl+C clear", kStart, 1, {-1}},
      {6, ssCtrl, "Ctrl+F locate", kStart, 1, {}, 1},
      {9, ssCtrl, "Ctrl+I zoom in", TView(320, 320, 680, 680), 2, {}},
      {9, 0, "Tab does not zoom", kStart, 1, {}},
      {14, ssCtrl, "Ctrl+N next", kStart, 1, {-3}},
      {15, ssCtrl, "Ctrl+O zoom out", TView(80, 80, 920, 920), 2, {}},
      {16, ssCtrl, "Ctrl+P previous, not print", kStart, 1, {-4}},
      {18, ssCtrl, "Ctrl+R redraw", kStart, 1, {}, 0, 0, true},
      {20, ssCtrl, "Ctrl+T filter", kStart, 1, {}, 0, 1},
      {22, ssCtrl, "Ctrl+V show", kStart, 1, {-6}},
      {'a', 0, "a letter does nothing", kStart, 1, {}},
      {12, ssCtrl, "Ctrl+L is not the panel's", kStart, 1, {}},
  };
  for (const Row& row : rows) {
    PanelFixture p;
    // The key press itself carries no modifiers, so the state is set first; the log is then
    // cleared so that only the key press is measured.
    p.SetShift(row.shift);
    p.recorder.log.clear();
    char key = row.ch;
    p.spy.FormKeyPress(nullptr, key);
    // The character must come back unchanged, leaving it for the form to handle as well.
    EXPECT_EQ(key, row.ch) << row.what << ": consumed";
    ExpectEffect(p, Effect{row.area, row.history, 0, row.filters, row.repaint}, row.what);
    EXPECT_EQ(p.spy.dests, row.dests) << row.what;
    EXPECT_EQ(p.spy.locates, row.locates) << row.what;
    EXPECT_EQ(p.asked, 0) << row.what << ": no confirmation from a key";
  }
}

TEST(ControlPanel, PrintsOnlyWhenConfirmed) {
  PanelFixture p;
  // The same panel is used twice: the question is asked again for each click, and the earlier
  // refusal is not remembered.
  p.answer = false;
  p.panel.Button(pcPrint)->click();
  EXPECT_EQ(p.asked, 1);
  EXPECT_EQ(p.spy.prints, 0);
  p.answer = true;
  p.panel.Button(pcPrint)->click();
  EXPECT_EQ(p.asked, 2);
  EXPECT_EQ(p.spy.prints, 1);
}

TEST(ControlPanel, WithoutAMapControlNothingHappens) {
  TMapControlPanel panel;
  int asked = 0;
  // The count would rise if the question were put at all, so zero shows that printing stops before
  // asking.
  panel.ConfirmPrint = [&] { return ++asked, true; };
  for (int i = 0; i < TMapControlPanel::kButtonCount; ++i) panel.Button(i)->click();
  // Runs up to pcRedraw, which has no button and so is not covered by the clicks.
  for (int c = 0; c <= pcRedraw; ++c) panel.Command(c);
  EXPECT_EQ(asked, 0);
}

TEST(ControlPanel, ButtonsShowTheirGlyphsAndTwoLineHints) {
  TMapControlPanel panel;
  const char* hints[] = {"Предыдущий\nфрагмент",
                         "Выше",
                         "Вся карта",
                         "Крупнее",
                         "Печать",
                         "Левее",
                         "Ниже",
                         "Правее",
                         "Мельче",
                         "Фильтр"};
  for (int i = 0; i < TMapControlPanel::kButtonCount; ++i) {
    QToolButton* b = panel.Button(i);
    EXPECT_EQ(b->toolTip(), QString::fromUtf8(hints[i])) << i;
    EXPECT_FALSE(b->icon().isNull()) << i;
    const QImage strip = DrawControlGlyph(kPanelGlyphs[i]);
    // One 16-pixel image per state: all but the back button have a disabled look.
    EXPECT_EQ(GlyphCount(strip), i == pcBack ? 1 : 2) << i;
    if (GlyphCount(strip) == 2) {
      // The two 16-pixel halves are compared as pictures, so a disabled look that merely repeats
      // the normal one fails.
      EXPECT_NE(strip.copy(0, 0, 16, 16), strip.copy(16, 0, 16, 16)) << i << ": both states alike";
    }
  }
}

}  // namespace
}  // namespace qx
