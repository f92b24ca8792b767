#include "control/object_container.h"

#include "control/glyphs.h"
#include "control/map_control.h"
#include "control/osm_values.h"
#include "platform/resources.h"
#include "platform/text.h"
#include "render/name_lookup.h"

#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QStringList>
#include <QToolButton>

namespace qx {

TObjectContainer::TObjectContainer(QWidget* parent) : TMapInterface(parent) {
  RegisterControlResources();
  resize(127, 52);
  for (int i = 0; i < kButtonCount; ++i) {
    auto* b = new QToolButton(this);
    b->setGeometry(i * kButtonSize + 1, 1, kButtonSize, kButtonSize);
    const QImage glyph = LoadGlyph(kObjectGlyphs[i]);
    b->setIcon(GlyphIcon(glyph));
    if (!glyph.isNull()) b->setIconSize(QSize(16, glyph.height()));
    b->setToolTip(HintText(kObjectHintBase + i));
    b->setFocusPolicy(Qt::NoFocus);
    const int command = kButtonCommands[std::size_t(i)];
    b->setProperty("Tag", command);
    b->setEnabled(false);
    connect(b, &QToolButton::clicked, this, [this, command] {
      if (MapControl()) MapControl()->SelectFound(command);
    });
    buttons_[std::size_t(i)] = b;
  }
  memo_ = new QPlainTextEdit(this);
  memo_->setReadOnly(true);
  memo_->setLineWrapMode(QPlainTextEdit::NoWrap);
  memo_->setGeometry(0, kMemoTop, width(), std::max(0, height() - kMemoTop));
}

QToolButton* TObjectContainer::Button(int index) const {
  if (index < 0 || index >= kButtonCount) return nullptr;
  return buttons_[std::size_t(index)];
}

QStringList TObjectContainer::Lines() const {
  const QString text = memo_->toPlainText();
  if (text.isEmpty()) return {};
  return text.split(QLatin1Char('\n'));
}

bool TObjectContainer::WordWrap() const { return memo_->lineWrapMode() != QPlainTextEdit::NoWrap; }

void TObjectContainer::SetWordWrap(bool value) {
  memo_->setLineWrapMode(value ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
}

void TObjectContainer::resizeEvent(QResizeEvent* e) {
  TMapInterface::resizeEvent(e);
  memo_->setGeometry(0, kMemoTop, width(), std::max(0, height() - kMemoTop));
}

void TObjectContainer::ControlMessage(TMapControlMessage& message) {
  if (message.Msg == MC_OBJECTTEXT) {
    QStringList lines;
    if (message.Text)
      for (const std::string& line : *message.Text) {
        const QString text = IsUtf8Line(line) ? QString::fromUtf8(line.data() + 1, qsizetype(line.size() - 1))
                                              : FromCp1251(line);
        lines << (lines.isEmpty() ? text : ShownAttributeValue(lines.back(), text));
      }
    memo_->setPlainText(lines.join(QLatin1Char('\n')));
  } else if (message.Msg == MC_FOUNDCOMMAND) {
    UpdateButtons();
  }
}

void TObjectContainer::UpdateButtons() {
  const TCustomMapControl* control = MapControl();
  if (!control) return;
  const int index = control->FoundIndex();
  const int count = int(control->FoundList.size());
  if (index < 0) {
    for (QToolButton* b : buttons_) b->setEnabled(false);
    return;
  }
  buttons_[2]->setEnabled(true);
  buttons_[3]->setEnabled(true);
  buttons_[1]->setEnabled(index < count - 1);
  buttons_[0]->setEnabled(index > 0);
}

}  // namespace qx
