/*
 * Checks how keyboard and mouse input queued in Qt is held back while a paint runs, and how a
 * queued Escape cancels it. The tests post events without delivering them, poll CheckCancel while
 * a TInputHold is alive, then let the hold end and drain the queue to see what reaches the
 * widgets. Polling consumes keys meant for the watched window, while its mouse events are kept and
 * delivered once no hold remains. The logs of the recording widgets show what was delivered and in
 * which order, so a test must drain before it expects an entry there.
 */
#include "platform/messages.h"

#include "qt_app.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace qx {
namespace {

// Records the input it receives.
class RecordingWidget : public QWidget {
public:
  using QWidget::QWidget;
  std::vector<QEvent::Type> log;

protected:
  // Logs at the entry point of delivery and then passes the event on, so an entry means that Qt
  // delivered the event, not merely that it was queued.
  bool event(QEvent* e) override {
    switch (e->type()) {
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseMove: log.push_back(e->type()); break;
      default: break;
    }
    return QWidget::event(e);
  }
};

// postEvent takes ownership of the event, which therefore has to be allocated with new, and
// returns before it is delivered.
void PostKey(QObject* target, QEvent::Type type, int key) {
  QCoreApplication::postEvent(target, new QKeyEvent(type, key, Qt::NoModifier));
}

// A release lists no buttons as held, because Qt's set of held buttons describes the state after
// the event.
void PostMouse(QObject* target, QEvent::Type type) {
  const QPointF pos(5, 5);
  QCoreApplication::postEvent(
      target,
      new QMouseEvent(type, pos, pos, pos, Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier));
}

// Repeated passes also deliver events that are posted while an earlier pass is being handled.
void Drain() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The application base comes first because bases are constructed before members, and a QWidget
// needs a QApplication. The constructor's body runs only after the widgets exist.
class MessagesTest : public test::WithApp, public ::testing::Test {
protected:
  MessagesTest() {
    test::App();
    // Clears events that are already queued, so they cannot mix with those a test posts.
    Drain();
    main_.resize(100, 100);
    view_ = new RecordingWidget(&main_);
    view_->resize(50, 50);
  }

  RecordingWidget main_;
  RecordingWidget* view_ = nullptr;  // owned by main_
  RecordingWidget other_;            // another top-level window
};

TEST_F(MessagesTest, QueuedEscapeCancelsAndQueuedMouseWaitsForTheEndOfThePaint) {
  {
    TInputHold hold(view_);
    EXPECT_TRUE(InputHeld());
    PostMouse(view_, QEvent::MouseButtonPress);
    PostKey(view_, QEvent::KeyPress, Qt::Key_Escape);
    PostMouse(view_, QEvent::MouseButtonRelease);
    EXPECT_TRUE(hold.CheckCancel());
    EXPECT_FALSE(hold.CheckCancel());  // reported once
    EXPECT_TRUE(view_->log.empty());   // nothing reached the view during the paint
  }
  EXPECT_FALSE(InputHeld());
  Drain();
  // The mouse events arrive afterwards, in their order; the Escape was taken out.
  EXPECT_EQ(view_->log, (std::vector<QEvent::Type>{QEvent::MouseButtonPress, QEvent::MouseButtonRelease}));
}

TEST_F(MessagesTest, OnlyAnEscapeKeyDownForTheWatchedWindowCancels) {
  struct Case {
    const char* name;
    QEvent::Type type;
    int key;
    bool toOtherWindow;
    bool cancels;
  };
  const Case cases[] = {
      {"escape down", QEvent::KeyPress, Qt::Key_Escape, false, true},
      {"escape up", QEvent::KeyRelease, Qt::Key_Escape, false, false},
      {"another key", QEvent::KeyPress, Qt::Key_A, false, false},
      {"escape for another window", QEvent::KeyPress, Qt::Key_Escape, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share the same widgets, so the entries of the previous case have to go.
    view_->log.clear();
    other_.log.clear();
    {
      // The hold watches the parent while the key is posted to its child, so input counts by the
      // window it belongs to and not by the exact widget.
      TInputHold hold(&main_);
      PostKey(c.toOtherWindow ? static_cast<QWidget*>(&other_) : view_, c.type, c.key);
      EXPECT_EQ(hold.CheckCancel(), c.cancels);
    }
    Drain();
    // Keys for the watched window are dropped; those of other windows wait and arrive.
    EXPECT_TRUE(view_->log.empty());
    EXPECT_EQ(other_.log.size(), c.toOtherWindow ? 1u : 0u);
  }
}

TEST_F(MessagesTest, EscapeBehindOtherKeysIsFound) {
  TInputHold hold(&main_);
  PostKey(view_, QEvent::KeyPress, Qt::Key_Left);
  PostKey(view_, QEvent::KeyRelease, Qt::Key_Left);
  PostKey(&main_, QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_TRUE(hold.CheckCancel());
}

// No hold exists here, so the free function sets one up for its own duration. When it returns, the
// Escape is consumed and the mouse move is back in the queue for Drain to deliver.
TEST_F(MessagesTest, CheckCancelOutsideAPaintHoldsInputForTheCall) {
  PostKey(view_, QEvent::KeyPress, Qt::Key_Escape);
  PostMouse(view_, QEvent::MouseMove);
  EXPECT_TRUE(CheckCancel(&main_));
  EXPECT_TRUE(view_->log.empty());
  Drain();
  EXPECT_EQ(view_->log, std::vector<QEvent::Type>{QEvent::MouseMove});
}

TEST_F(MessagesTest, NestedHoldsPollTheInnermost) {
  TInputHold outer(&main_);
  {
    TInputHold inner(&main_);
    PostKey(view_, QEvent::KeyPress, Qt::Key_Escape);
    PostMouse(view_, QEvent::MouseButtonPress);
    // Called without a widget, the free function polls the innermost hold, which takes the Escape;
    // that is why the outer hold finds nothing to report later.
    EXPECT_TRUE(CheckCancel());
  }
  EXPECT_TRUE(InputHeld());
  // The inner hold gave its mouse event back; the outer one holds it again.
  EXPECT_FALSE(outer.CheckCancel());
  EXPECT_TRUE(view_->log.empty());
}

}  // namespace
}  // namespace qx
