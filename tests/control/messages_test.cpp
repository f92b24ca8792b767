/*
 * Drives a TMapControl by calling its mouse, key, capture and view handlers and checks what the
 * linked TMapInterface objects receive. RecordingControl logs messages and hands them to its
 * OnControl handler, where a test can read the control's state in mid-delivery. Receivers are
 * served in the order of the link list, which the consumed-character tests rest on. PreviewForm
 * puts the key path behind a Qt event filter. MenuControl supplies menu items for the window
 * creation tests, where the map control, its view and the menus must be set before the window is
 * made.
 */
#include "control/map_messages.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

#include <memory>

#include "control/map_control.h"
#include "control/map_interface.h"
#include "map_control_fixture.h"

namespace qx {
namespace {

using test::ControlFixture;
using test::Received;
using test::RecordingControl;

TEST(MapInterfaceLink, LinkingIsIdempotentAndRelinkingMovesToTheEnd) {
  TMapControl control;
  RecordingControl a, b;
  a.SetMapControl(&control);
  b.SetMapControl(&control);
  // a is in the list already, so it keeps its place in front of b; a plain append would list it
  // twice.
  control.LinkInterface(true, &a);
  EXPECT_EQ(control.Interfaces(), (std::vector<TMapInterface*>{&a, &b}));
  control.LinkInterface(false, &a);
  control.LinkInterface(false, &a);
  EXPECT_EQ(control.Interfaces(), (std::vector<TMapInterface*>{&b}));
  // The list is now b, a. Assigning b again below yields a, b, which tells a move to the end apart
  // from a call that does nothing.
  control.LinkInterface(true, &a);
  // Assigning the same control again: out of the list and in at the end.
  b.SetMapControl(&control);
  EXPECT_EQ(control.Interfaces(), (std::vector<TMapInterface*>{&a, &b}));
  a.SetMapControl(nullptr);
  EXPECT_EQ(control.Interfaces(), (std::vector<TMapInterface*>{&b}));
  EXPECT_EQ(a.MapControl(), nullptr);
}

TEST(MapInterfaceLink, EitherSideMayGoFirst) {
  auto control = std::make_unique<TMapControl>();
  auto first = std::make_unique<RecordingControl>();
  RecordingControl second;
  first->SetMapControl(control.get());
  second.SetMapControl(control.get());
  first.reset();  // a linked control unlinks itself
  EXPECT_EQ(control->Interfaces(), (std::vector<TMapInterface*>{&second}));

  control.reset();  // the map control tells the rest
  // Without this reset second would keep a pointer to a destroyed map control, and the call below
  // would use it.
  EXPECT_EQ(second.MapControl(), nullptr);
  second.SetMapControl(nullptr);  // nothing left to unlink from
}

TEST(MapMessages, MouseMovesReportEnterMoveAndCursorInOrder) {
  ControlFixture f;
  RecordingControl a, b;
  a.SetMapControl(&f.control);
  b.SetMapControl(&f.control);
  a.OnControl = [&](TMapControlMessage& m) {
    // The point is stored before the cursor message goes out.
    if (m.Msg == MC_CURSORPOS) {
      EXPECT_EQ(f.control.CursorPoint(), (TPoint{m.PointX(), m.PointY()}));
    }
  };

  // The control starts out as not outside, so this first move brings no MC_MOUSEENTER. The
  // negative x and the y above 255 test the packing of both words.
  f.control.ViewMouseMove(ssShift, -5, 300);
  f.control.ViewMouseLeave();
  EXPECT_TRUE(f.control.MouseOutside());
  f.control.ViewMouseMove(0, 7, 8);
  f.control.ViewMouseMove(0, 9, 9);
  EXPECT_FALSE(f.control.MouseOutside());

  const std::vector<std::uint16_t> expected = {MC_MOUSEMOVE, MC_CURSORPOS, MC_MOUSELEAVE, MC_MOUSEENTER,
                                               MC_MOUSEMOVE, MC_CURSORPOS, MC_MOUSEMOVE,  MC_CURSORPOS};
  EXPECT_EQ(a.Numbers(), expected);
  EXPECT_EQ(b.Numbers(), expected);
  const Received& move = b.log[0];
  EXPECT_EQ(move.X, -5);
  EXPECT_EQ(move.Y, 300);
  // 300 is 0x012C and fills the high word; -5 is 0xFFFB in 16 bits and fills the low word.
  const Received& cursor = b.log[1];
  // X in the low word (two's complement), Y in the high word.
  EXPECT_EQ(cursor.LParam, 0x012CFFFBu);
  for (const Received& r : b.log) EXPECT_EQ(r.Result, 0);
}

TEST(MapMessages, ButtonsCarryButtonAndPosition) {
  ControlFixture f;
  RecordingControl r;
  r.SetMapControl(&f.control);
  // Right is paired with Ctrl because a right press alone goes to the popup menu and sends no
  // MC_MOUSEDOWN.
  struct Case {
    TMouseButton button;
    TShiftState shift;
  } cases[] = {{mbLeft, ssLeft}, {mbMiddle, ssMiddle | ssShift}, {mbRight, ssRight | ssCtrl}};
  for (const Case& c : cases) {
    r.log.clear();
    f.control.ViewMouseDown(c.button, c.shift, 12, 34);
    EXPECT_EQ(f.control.ShiftState(), c.shift);
    // The release state drops the button's bit and keeps the modifiers: ssMiddle | ssShift goes
    // down, ssShift comes up.
    f.control.ViewMouseUp(c.button, TShiftState(c.shift & (ssShift | ssCtrl)), 13, 35);
    ASSERT_EQ(r.Numbers(), (std::vector<std::uint16_t>{MC_MOUSEDOWN, MC_MOUSEUP}));
    EXPECT_EQ(r.log[0].Button, c.button);
    EXPECT_EQ(r.log[0].X, 12);
    EXPECT_EQ(r.log[0].Y, 34);
    EXPECT_EQ(r.log[1].Button, c.button);
    EXPECT_EQ(r.log[1].X, 13);
    EXPECT_EQ(f.control.ShiftState(), TShiftState(c.shift & (ssShift | ssCtrl)));
  }
}

TEST(MapMessages, RightButtonAloneOpensThePopupInsteadOfAMessage) {
  ControlFixture f;
  QWidget window;
  window.move(200, 100);
  f.view.CreateWidget(&window);
  QMenu popup;
  popup.addAction("item");
  f.view.PopupMenu = &popup;
  RecordingControl r;
  r.SetMapControl(&f.control);

  f.control.ViewMouseDown(mbRight, ssRight, 40, 30);
  EXPECT_EQ(r.Count(MC_MOUSEDOWN), 0);
  EXPECT_TRUE(popup.isVisible());
  // The menu's corner lies 5 pixels left of and above the press, so a press at client (40, 30)
  // opens it at client (35, 25).
  EXPECT_EQ(popup.pos(), f.view.ClientToScreen(40, 30) - QPoint(5, 5));
  EXPECT_EQ(f.control.ShiftState(), ssRight);
  // Hidden here so that the visibility check after the next press speaks of that press alone.
  popup.hide();

  // With Ctrl held the press is a gesture of the linked controls.
  f.control.ViewMouseDown(mbRight, ssRight | ssCtrl, 40, 30);
  EXPECT_EQ(r.Count(MC_MOUSEDOWN), 1);
  EXPECT_FALSE(popup.isVisible());

  // A view without a popup menu: no menu and still no message.
  f.view.PopupMenu = nullptr;
  f.control.ViewMouseDown(mbRight, ssRight, 40, 30);
  EXPECT_EQ(r.Count(MC_MOUSEDOWN), 1);
}

TEST(MapMessages, PaintingIsAnnounced) {
  ControlFixture f;
  RecordingControl r;
  // Linked before the sheet is shown, since showing it paints; one begin and one end mean a single
  // paint.
  r.SetMapControl(&f.control);
  f.ShowSheet0();
  EXPECT_EQ(r.Numbers(), (std::vector<std::uint16_t>{MC_PAINTBEGIN, MC_PAINTEND}));
}

TEST(MapMessages, KeysCarryTheKeyAndTheFormsVariable) {
  TMapControl control;
  RecordingControl r;
  r.SetMapControl(&control);
  // Sampled inside the handler, so it holds the state a receiver sees during delivery, not the one
  // after the call returns.
  TShiftState seen = 0;
  r.OnControl = [&](TMapControlMessage& m) {
    seen = control.ShiftState();
    if (m.Msg == MC_KEYDOWN) {
      EXPECT_EQ(*m.Key, 0x4C);
    }
  };
  std::uint16_t key = 0x4C;  // L
  control.FormKeyDown(nullptr, key, ssCtrl);
  EXPECT_EQ(seen, ssCtrl);  // stored before the message went out
  control.FormKeyUp(nullptr, key, ssShift);
  EXPECT_EQ(seen, ssShift);
  // The character of Ctrl+L: 0x4C - 0x40 = 0x0C.
  char ch = '\x0C';
  control.FormKeyPress(nullptr, ch);
  EXPECT_EQ(control.ShiftState(), ssShift);  // a typed character leaves it alone

  ASSERT_EQ(r.Numbers(), (std::vector<std::uint16_t>{MC_KEYDOWN, MC_KEYUP, MC_KEYPRESS}));
  EXPECT_EQ(r.log[0].WParam, 0x4C);
  EXPECT_TRUE(r.log[0].HasKey);
  // A typed character comes without a key pointer, so a receiver has to check Msg before it reads
  // *Key, as the handler above does.
  EXPECT_EQ(r.log[2].WParam, 0x0C);
  EXPECT_TRUE(r.log[2].HasChar);
  EXPECT_FALSE(r.log[2].HasKey);
}

TEST(MapMessages, ConsumedCharacterReachesLaterReceiversAsZero) {
  TMapControl control;
  RecordingControl first, second;
  // first must be linked ahead of second, or its ConsumeChar would come too late to show in what
  // second gets.
  first.SetMapControl(&control);
  second.SetMapControl(&control);
  first.OnControl = [](TMapControlMessage& m) {
    if (m.Msg == MC_KEYPRESS && m.Character() == 'q') m.ConsumeChar();
  };
  char ch = 'q';
  control.FormKeyPress(nullptr, ch);
  // ConsumeChar writes through to the caller's variable, which is how the form learns that the
  // character is used up.
  EXPECT_EQ(ch, 0);
  EXPECT_EQ(first.log.back().WParam, 'q');
  EXPECT_EQ(second.log.back().WParam, 0);

  char other = 'w';
  control.FormKeyPress(nullptr, other);
  EXPECT_EQ(other, 'w');
  EXPECT_EQ(second.log.back().WParam, 'w');
}

// The main form's key preview: a consumed character never reaches the focused edit.
class PreviewForm : public QWidget {
public:
  // Keeps a reference to control, which must therefore outlive the form. The edit is a child of
  // the form and is deleted with it.
  explicit PreviewForm(TCustomMapControl& control) : control_(control) {
    auto* layout = new QVBoxLayout(this);
    edit = new QLineEdit(this);
    layout->addWidget(edit);
    // The filter sees key events before the edit does; without it the map control would get none
    // of them.
    edit->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* e) override {
    // The result is the filter's answer to Qt: true stops the event before the edit can type it,
    // false lets it through.
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::KeyRelease)
      return control_.PreviewKeyEvent(this, *static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(watched, e);
  }
  QLineEdit* edit;

private:
  TCustomMapControl& control_;
};

TEST(MapMessages, PreviewKeepsConsumedKeysFromTheFocusedControl) {
  TMapControl control;
  RecordingControl consumer, later;
  consumer.SetMapControl(&control);
  later.SetMapControl(&control);
  consumer.OnControl = [](TMapControlMessage& m) {
    if (m.Msg == MC_KEYPRESS && m.Character() == 'x') m.ConsumeChar();
  };
  PreviewForm form(control);
  // Sends a press and a release as a keyboard would. sendEvent delivers before it returns, so the
  // events can live on the stack.
  auto type = [&](Qt::Key key, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QCoreApplication::sendEvent(form.edit, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QCoreApplication::sendEvent(form.edit, &release);
  };
  type(Qt::Key_X, "x");
  type(Qt::Key_Y, "y");
  EXPECT_EQ(form.edit->text(), "y");
  // One Qt press gives MC_KEYDOWN and then MC_KEYPRESS, and the release gives MC_KEYUP, so X fills
  // entries 0 to 2 and Y entries 3 to 5. Consuming the character of X does not hold back its
  // key-up.
  EXPECT_EQ(later.Numbers(), (std::vector<std::uint16_t>{MC_KEYDOWN, MC_KEYPRESS, MC_KEYUP, MC_KEYDOWN,
                                                         MC_KEYPRESS, MC_KEYUP}));
  EXPECT_EQ(later.log[1].WParam, 0);  // consumed before it got there
  EXPECT_EQ(later.log[4].WParam, 'y');
  EXPECT_EQ(later.log[3].WParam, 0x59);  // the virtual key of Y

  // Ctrl with a letter types its control character, and the shift state says Ctrl.
  later.log.clear();
  type(Qt::Key_I, "\t", Qt::ControlModifier);
  ASSERT_GE(later.log.size(), 2u);
  EXPECT_EQ(later.log[1].WParam, 9);
  EXPECT_EQ(control.ShiftState(), ssCtrl);
}

TEST(MapMessages, KeyTranslation) {
  // A typed value of 0 means that the key gives no character. With Ctrl a letter types its code
  // minus 0x40 even when Qt supplies no text: Z gives 0x5A - 0x40 = 0x1A. Ctrl with Alt types
  // nothing.
  struct Case {
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    QString text;
    std::uint16_t virtualKey;
    char typed;
  } cases[] = {
      {Qt::Key_A, Qt::NoModifier, "a", 0x41, 'a'},
      {Qt::Key_B, Qt::ControlModifier, "\x02", 0x42, '\x02'},
      {Qt::Key_L, Qt::ControlModifier | Qt::ShiftModifier, "", 0x4C, '\x0C'},
      {Qt::Key_Z, Qt::ControlModifier, "", 0x5A, '\x1A'},
      {Qt::Key_C, Qt::ControlModifier | Qt::AltModifier, "", 0x43, 0},
      {Qt::Key_Backspace, Qt::NoModifier, "\b", 0x08, '\x08'},
      {Qt::Key_Escape, Qt::NoModifier, "\x1B", 0x1B, '\x1B'},
      {Qt::Key_Return, Qt::NoModifier, "\r", 0x0D, '\x0D'},
      {Qt::Key_5, Qt::NoModifier, "5", 0x35, '5'},
      {Qt::Key_Left, Qt::NoModifier, "", 0x25, 0},
      {Qt::Key_F1, Qt::NoModifier, "", 0x70, 0},
      {Qt::Key_Shift, Qt::ShiftModifier, "", 0x10, 0},
      // Cyrillic ya types its code-page byte.
      {Qt::Key(0x42F), Qt::NoModifier, QString::fromUtf8("я"), 0, '\xFF'},
  };
  for (const Case& c : cases) {
    QKeyEvent e(QEvent::KeyPress, c.key, c.mods, c.text);
    EXPECT_EQ(VirtualKeyOf(e), c.virtualKey) << c.key;
    EXPECT_EQ(KeyCharOf(e), c.typed) << c.key;
  }
}

TEST(MapMessages, CaptureIsAnnouncedOnlyOnAChange) {
  TMapControl control;
  RecordingControl a, b;
  a.SetMapControl(&control);
  b.SetMapControl(&control);
  std::vector<int> flagsSeen;
  // b is linked last, so its samples show the old flag still standing when the last receiver is
  // called: 0 while the message says 1, then 1 while it says 0.
  b.OnControl = [&](TMapControlMessage&) { flagsSeen.push_back(control.CaptureFlag()); };
  control.SetCaptureFlag(true);
  // Setting the value already held sends nothing, so the four calls leave two messages.
  control.SetCaptureFlag(true);
  EXPECT_EQ(control.CaptureFlag(), 1);
  control.SetCaptureFlag(false);
  control.SetCaptureFlag(false);
  ASSERT_EQ(a.Numbers(), (std::vector<std::uint16_t>{MC_CAPTURE, MC_CAPTURE}));
  EXPECT_EQ(a.log[0].WParam, 1);
  EXPECT_EQ(a.log[1].WParam, 0);
  // The flag changes once every receiver has had the message.
  EXPECT_EQ(flagsSeen, (std::vector<int>{0, 1}));
}

TEST(MapMessages, AReceiverMayUnlinkWhileAMessageIsDelivered) {
  TMapControl control;
  RecordingControl a, b, c;
  a.SetMapControl(&control);
  b.SetMapControl(&control);
  c.SetMapControl(&control);
  // a leaves the list in the middle of a delivery. That message must still go on to c, and the
  // next one must pass a by, so a logs one and c two.
  a.OnControl = [&](TMapControlMessage&) { a.SetMapControl(nullptr); };
  control.ViewChanged();
  control.ViewChanged();
  EXPECT_EQ(a.log.size(), 1u);
  EXPECT_EQ(c.Count(MC_VIEWCHANGED), 2);
}

// A control with menu items of its own.
class MenuControl : public TMapInterface {
public:
  using TMapInterface::TMapInterface;
  int popupItems = 1, linkItems = 2;

protected:
  void AddPopupItems(QMenu* popup) override {
    for (int i = 0; i < popupItems; ++i) popup->addAction(QString("popup %1").arg(i));
  }
  // Uses MenuItemLink() with no null check, so it relies on the base class to call it only while a
  // link menu is set.
  void AddLinkItems() override {
    for (int i = 0; i < linkItems; ++i) MenuItemLink()->addAction(QString("link %1").arg(i));
  }
};

// Flattens a menu to its texts, with a dash for a separator, so that order and separators are
// compared at once.
QStringList Items(const QMenu& menu) {
  QStringList items;
  for (const QAction* a : menu.actions()) items << (a->isSeparator() ? "-" : a->text());
  return items;
}

TEST(MapInterfaceMenus, AddedItemsFollowASeparatorOnlyAfterOlderItems) {
  // New items in an empty menu bring no separator, new after old bring one between them, and with
  // nothing new the old menu stays as it was, without a trailing separator.
  struct Case {
    int oldPopup, oldLink, newPopup, newLink;
    QStringList popup, link;
  } cases[] = {
      {0, 0, 1, 2, {"popup 0"}, {"link 0", "link 1"}},
      {2, 1, 1, 1, {"old 0", "old 1", "-", "popup 0"}, {"old 0", "-", "link 0"}},
      {1, 1, 0, 0, {"old 0"}, {"old 0"}},
  };
  for (const Case& c : cases) {
    ControlFixture f;
    QMenu popup, link;
    for (int i = 0; i < c.oldPopup; ++i) popup.addAction(QString("old %1").arg(i));
    for (int i = 0; i < c.oldLink; ++i) link.addAction(QString("old %1").arg(i));
    f.view.PopupMenu = &popup;
    MenuControl control;
    control.popupItems = c.newPopup;
    control.linkItems = c.newLink;
    control.SetMapControl(&f.control);
    control.SetMenuItemLink(&link);
    control.show();  // placed in its window
    control.show();
    // Two show() calls and this explicit one must add a single set of items between them, or the
    // lists would hold duplicates.
    control.CreateWindow();
    EXPECT_EQ(Items(popup), c.popup);
    EXPECT_EQ(Items(link), c.link);
  }
}

TEST(MapInterfaceMenus, NothingIsAddedWithoutAMapControlOrView) {
  QMenu link;
  link.addAction("old");
  MenuControl unlinked;
  unlinked.SetMenuItemLink(&link);
  // The default linkItems of 2 would show up in the menu if the hook ran, so an unchanged menu
  // proves that it did not.
  unlinked.CreateWindow();
  EXPECT_EQ(Items(link), QStringList{"old"});

  TMapControl control;  // no view
  MenuControl linked;
  linked.SetMapControl(&control);
  linked.SetMenuItemLink(&link);
  linked.CreateWindow();
  EXPECT_EQ(Items(link), QStringList{"old"});
}

TEST(MapInterfaceMenus, ADestroyedLinkMenuIsForgotten) {
  ControlFixture f;
  MenuControl control;
  control.SetMapControl(&f.control);
  {
    QMenu link;
    control.SetMenuItemLink(&link);
  }
  EXPECT_EQ(control.MenuItemLink(), nullptr);
  control.CreateWindow();  // no menu to add to
  EXPECT_TRUE(control.WindowCreated());
}

}  // namespace
}  // namespace qx
