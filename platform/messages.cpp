/*
 * Keeps user input away from a program that is busy painting, by way of an event filter on the
 * application object. Polling runs the event loop, the filter sorts events as they are dispatched,
 * and the cancel flag it sets is read back afterwards. Holds form a chain through a file-wide
 * pointer, so the free CheckCancel finds the innermost one, or makes a short-lived hold of its
 * own. Held events are posted again only when their hold is destroyed.
 */
#include "platform/messages.h"

#include "platform/surface.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <memory>
#include <vector>

namespace qx {

namespace {
// The innermost hold; holds nest like the paints that make them.
TInputHold* innermostHold = nullptr;

bool IsHeldType(int type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::ContextMenu:
    case QEvent::Close:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: return true;
    default: return type == SurfacePaintEventType();
  }
}

bool IsKeyType(int type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
         type == QEvent::Shortcut;
}
}  // namespace

class TInputHold::Filter : public QObject {
public:
  // watchAll_ is fixed here because window_ turns null when the window is destroyed, and that must
  // not widen the watch to every window.
  explicit Filter(QWidget* window) : window_(window), watchAll_(window == nullptr) {}

  ~Filter() override {
    // Deliver what was held, in its order, once the loop runs again.
    for (Held& h : held_)
      if (h.target) QCoreApplication::postEvent(h.target, h.event.release());
  }

  bool TakeCancel() {
    const bool c = cancel_;
    cancel_ = false;
    return c;
  }

protected:
  bool eventFilter(QObject* target, QEvent* e) override {
    const int type = e->type();
    const bool key = IsKeyType(type);
    if (!key && !IsHeldType(type)) return false;
    const bool windowObject = target->isWidgetType() || target->isWindowType();
    if (!windowObject && type != SurfacePaintEventType()) return false;

    // A key for another window is not dropped here: it goes on to be held like the mouse events.
    if (key && IsWatched(target)) {
      if (type == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) cancel_ = true;
      // Claimed, so that no shortcut fires for a key taken out of the queue.
      if (type == QEvent::ShortcutOverride) e->accept();
      return true;
    }
    if (type == QEvent::ShortcutOverride) {
      e->accept();
      return true;  // the key press itself is held
    }
    if (type == QEvent::Close) e->ignore();
    // The event belongs to its sender and is gone after dispatch, hence the clone; the QPointer
    // lets the destructor skip a target deleted meanwhile.
    held_.push_back(Held{QPointer<QObject>(target), std::unique_ptr<QEvent>(e->clone())});
    return true;
  }

private:
  bool IsWatched(QObject* target) const {
    if (watchAll_) return true;
    if (!window_) return false;
    if (target->isWidgetType()) return static_cast<QWidget*>(target)->window() == window_;
    if (target->isWindowType()) return static_cast<QWindow*>(target) == window_->windowHandle();
    return false;
  }

  struct Held {
    QPointer<QObject> target;
    std::unique_ptr<QEvent> event;
  };
  QPointer<QWidget> window_;
  bool watchAll_ = false;
  bool cancel_ = false;
  std::vector<Held> held_;
};

TInputHold::TInputHold(QWidget* cancelWindow)
    : filter_(new Filter(cancelWindow ? cancelWindow->window() : nullptr)), outer_(innermostHold) {
  if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(filter_);
  innermostHold = this;
}

TInputHold::~TInputHold() {
  // Holds must end in the reverse order of their making, or this would restore a pointer to a hold
  // already destroyed.
  innermostHold = outer_;
  if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(filter_);
  delete filter_;  // posts the held events
}

bool TInputHold::CheckCancel() {
  // Dispatching pending events is what feeds the filter; without it a queued Escape would go
  // unseen.
  if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
  return filter_->TakeCancel();
}

bool CheckCancel(QWidget* cancelWindow) {
  if (innermostHold) return innermostHold->CheckCancel();
  if (!QCoreApplication::instance()) return false;
  TInputHold hold(cancelWindow);
  return hold.CheckCancel();
}

bool InputHeld() { return innermostHold != nullptr; }

}  // namespace qx
