// Escape polling during a long paint.
//
// While a TInputHold is alive, input does not reach the program's windows: key
// events are taken out (an Escape key-down aimed at the watched window is
// remembered as a cancel request, every other key is dropped), and mouse, wheel,
// enter/leave, close and queued surface paints are held back and posted again,
// in their order, when the hold ends. Everything else (Qt's own painting and
// bookkeeping) passes, so the screen keeps updating while nothing re-enters the
// code that paints.
#pragma once

class QWidget;

namespace qx {

class TInputHold {
public:
  // `cancelWindow`: the top-level window whose Escape cancels (nullptr: any window).
  explicit TInputHold(QWidget* cancelWindow);
  ~TInputHold();
  TInputHold(const TInputHold&) = delete;
  TInputHold& operator=(const TInputHold&) = delete;

  // Looks at the input pending now. True when an Escape key-down for the watched
  // window has been found since the last call.
  bool CheckCancel();

private:
  class Filter;
  Filter* filter_;
  TInputHold* outer_;
};

// Polls pending input for Escape aimed at `cancelWindow` (nullptr: any window)
// without delivering any other input. Inside a TInputHold it polls that hold
// (whose window decides); outside one it holds input for the duration of the call.
bool CheckCancel(QWidget* cancelWindow = nullptr);

// True while a TInputHold is alive.
bool InputHeld();

}  // namespace qx
