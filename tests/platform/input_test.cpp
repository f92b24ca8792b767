#include "platform/input.h"

#include "qt_app.h"

#include <QMouseEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace qx {
namespace {

// The button that changed is reported apart from the buttons held: a right click while
// the left button is down is a right-button message with both held.
TEST(InputTest, MouseEventsGiveTheChangedButtonAndEverythingHeld) {
  test::App();
  struct Case {
    const char* what;
    QEvent::Type type;
    Qt::MouseButton button;
    Qt::MouseButtons held;
    Qt::KeyboardModifiers mods;
    TMouseButton wantButton;
    TShiftState wantShift;
  } cases[] = {
      {"left press", QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, mbLeft,
       ssLeft},
      {"right press with left held", QEvent::MouseButtonPress, Qt::RightButton,
       Qt::LeftButton | Qt::RightButton, Qt::NoModifier, mbRight, TShiftState(ssLeft | ssRight)},
      {"middle release", QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, Qt::NoModifier, mbMiddle,
       0},
      {"double click", QEvent::MouseButtonDblClick, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier, mbLeft,
       TShiftState(ssLeft | ssDouble)},
      {"move with shift, ctrl and alt", QEvent::MouseMove, Qt::NoButton, Qt::NoButton,
       Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, mbLeft,
       TShiftState(ssShift | ssCtrl | ssAlt)},
      // A button Windows has no number for counts as the left one, and is not held.
      {"back button", QEvent::MouseButtonPress, Qt::BackButton, Qt::BackButton, Qt::NoModifier, mbLeft, 0},
  };
  for (const Case& c : cases) {
    const QPointF at(10.6, 20.4);
    const QMouseEvent e(c.type, at, at, c.button, c.held, c.mods);
    const TMouseInput in = MouseInputOf(e, nullptr);
    EXPECT_EQ(in.button, c.wantButton) << c.what;
    EXPECT_EQ(in.shift, c.wantShift) << c.what;
    EXPECT_EQ(in.at, QPoint(11, 20)) << c.what;
  }
}

// The wheel turns the map by its vertical turn; a tilt to the side (a horizontal delta)
// adds nothing.
TEST(InputTest, TheWheelGivesItsVerticalTurnAndThePointer) {
  test::App();
  const QPointF at(12.5, 7.25);
  const QWheelEvent wheel(at, at, QPoint(), QPoint(360, -240), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
  const TWheelInput in = WheelInputOf(wheel, nullptr);
  EXPECT_EQ(in.delta, -240);
  EXPECT_EQ(in.at, QPoint(13, 7));
}

}  // namespace
}  // namespace qx
