// The object panel: the description of the current found object as read-only
// text, under a row of four buttons that step to the previous or next found
// object, show the current one on the map and clear the list. It learns about
// the found objects only from the map control's messages.
#pragma once

#include "control/map_interface.h"

#include <array>

class QPlainTextEdit;
class QToolButton;

namespace qx {

class TObjectContainer : public TMapInterface {
  Q_OBJECT
public:
  static constexpr int kButtonCount = 4;
  static constexpr int kButtonSize = 25;
  // The text starts this far below the top edge, under the buttons.
  static constexpr int kMemoTop = 27;
  // The found-object command of each button.
  static constexpr std::array<int, kButtonCount> kButtonCommands = {-4, -3, -6, -1};

  explicit TObjectContainer(QWidget* parent = nullptr);

  QToolButton* Button(int index) const;
  QPlainTextEdit* Memo() const { return memo_; }
  // The shown lines, one per text line.
  QStringList Lines() const;

  bool WordWrap() const;
  void SetWordWrap(bool value);

  void ControlMessage(TMapControlMessage& message) override;

protected:
  void resizeEvent(QResizeEvent* e) override;

private:
  void UpdateButtons();

  std::array<QToolButton*, kButtonCount> buttons_{};
  QPlainTextEdit* memo_ = nullptr;
};

}  // namespace qx
