// A frame around the control that has the keyboard focus in one window, drawn the same
// on every control and in every style (some styles mark none, and the map's own view
// would show nothing): a line of the palette's highlight colour just inside its edge.
#pragma once

#include <QPointer>
#include <QWidget>

namespace qx {

class TFocusMark : public QWidget {
  Q_OBJECT
public:
  static constexpr int kLineWidth = 2;

  // Follows the focus among window's controls (the menu bar aside: it marks its own).
  explicit TFocusMark(QWidget& window);

  // The control marked now; nullptr while the focus is elsewhere.
  QWidget* Marked() const { return marked_; }

protected:
  void paintEvent(QPaintEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  void FocusMoved(QWidget* now);
  void FollowMarked();

  QWidget& window_;
  QPointer<QWidget> marked_;
};

}  // namespace qx
