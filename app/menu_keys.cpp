#include "app/menu_keys.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QTimer>

namespace qx {

namespace {

// The Russian alphabet without «ё» in code order, with the Latin letter each is
// written with and the Latin letter on its key.
constexpr char16_t kRussian[] = u"абвгдежзийклмнопрстуфхцчшщъыьэюя";
constexpr char kWritten[] = "abvgdezzijklmnoprstufhccss-y-euy";
constexpr char kOnKey[] = "f,dult;pbqrkvyjghcnea[wxio]sm'.z";

int RussianIndex(QChar c) {
  const char16_t lower = c.toLower().unicode();
  if (lower == u'ё') return 5;  // as «е»
  for (int i = 0; kRussian[i]; ++i)
    if (kRussian[i] == lower) return i;
  return -1;
}

QChar LatinAt(const char* table, QChar cyrillic) {
  const int i = RussianIndex(cyrillic);
  if (i < 0) return {};
  const char c = table[i];
  return c >= 'a' && c <= 'z' ? QChar(c) : QChar();
}

bool Usable(const QAction* a) { return a && a->isVisible() && a->isEnabled() && !a->isSeparator(); }

// The Latin letter a key event types with no modifier but Shift (or Alt, when alt is
// true); a null QChar for any other key.
QChar LatinLetterOf(const QKeyEvent& e, bool alt) {
  const Qt::KeyboardModifiers mods = e.modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
  if (mods != (alt ? Qt::KeyboardModifiers(Qt::AltModifier) : Qt::KeyboardModifiers())) return {};
  if (e.key() < Qt::Key_A || e.key() > Qt::Key_Z) return {};
  return QChar(char16_t(u'a' + (e.key() - Qt::Key_A)));
}

bool BelongsTo(const QWidget* w, const QWidget& window) {
  for (; w; w = w->parentWidget())
    if (w == &window) return true;
  return false;
}

}  // namespace

QChar MnemonicOf(const QString& text) {
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text.at(i) != QLatin1Char('&')) continue;
    if (text.at(i + 1) == QLatin1Char('&')) {
      ++i;
      continue;
    }
    return text.at(i + 1).toLower();
  }
  return {};
}

QChar TransliteratedLatin(QChar cyrillic) { return LatinAt(kWritten, cyrillic); }
QChar SameKeyLatin(QChar cyrillic) { return LatinAt(kOnKey, cyrillic); }

QAction* ItemForLatinKey(const QList<QAction*>& items, QChar latin) {
  latin = latin.toLower();
  QAction* written = nullptr;
  QAction* onKey = nullptr;
  for (QAction* a : items) {
    if (!Usable(a)) continue;
    const QChar m = MnemonicOf(a->text());
    if (m.isNull()) continue;
    if (m == latin) return nullptr;
    if (!written && TransliteratedLatin(m) == latin) written = a;
    if (!onKey && SameKeyLatin(m) == latin) onKey = a;
  }
  return written ? written : onKey;
}

TMenuKeys::TMenuKeys(QMenuBar& bar, QWidget& window) : QObject(&window), bar_(bar), window_(window) {
  qApp->installEventFilter(this);
}

TMenuKeys::~TMenuKeys() { qApp->removeEventFilter(this); }

bool TMenuKeys::eventFilter(QObject* watched, QEvent* e) {
  if (!watched->isWidgetType()) return false;
  auto* w = static_cast<QWidget*>(watched);
  if (e->type() == QEvent::FocusOut && w != &bar_ && w->window() == &window_ &&
      static_cast<QFocusEvent*>(e)->reason() == Qt::MenuBarFocusReason) {
    focusBeforeMenu_ = w;
    return false;
  }
  if (e->type() != QEvent::KeyPress) return false;
  auto* key = static_cast<QKeyEvent*>(e);
  auto* menu = qobject_cast<QMenu*>(w);
  if (menu && BelongsTo(menu, window_)) {
    if (key->key() == Qt::Key_Escape) {
      // A menu of the bar closed by Esc leaves the bar holding the keyboard; the
      // arrows and "+" belong to the map again once it has closed.
      if (bar_.actions().contains(menu->menuAction())) {
        QWidget* focus = QApplication::focusWidget();
        if (focus && focus != &bar_ && focus->window() == &window_) focusBeforeMenu_ = focus;
        QTimer::singleShot(0, this, [this] { GiveKeysBack(); });
      }
      return false;
    }
    const QChar latin = LatinLetterOf(*key, false);
    return !latin.isNull() && RetypeInMenu(*menu, menu->actions(), latin);
  }
  if (w == &bar_ && bar_.hasFocus()) {
    const QChar latin = LatinLetterOf(*key, false);
    if (!latin.isNull() && RetypeInMenu(bar_, bar_.actions(), latin)) return true;
  }
  if (w->window() == &window_) {
    const QChar latin = LatinLetterOf(*key, true);
    if (!latin.isNull() && OpenFromBar(latin)) return true;
  }
  return false;
}

bool TMenuKeys::OpenFromBar(QChar latin) {
  QAction* item = ItemForLatinKey(bar_.actions(), latin);
  if (!item || !item->menu()) return false;
  QWidget* focus = QApplication::focusWidget();
  if (focus && focus != &bar_ && focus->window() == &window_) focusBeforeMenu_ = focus;
  bar_.setActiveAction(item);
  return true;
}

bool TMenuKeys::RetypeInMenu(QWidget& target, const QList<QAction*>& items, QChar latin) {
  const QAction* item = ItemForLatinKey(items, latin);
  if (!item) return false;
  const QChar letter = MnemonicOf(item->text());
  QKeyEvent retyped(QEvent::KeyPress, letter.toUpper().unicode(), Qt::NoModifier, QString(letter));
  QCoreApplication::sendEvent(&target, &retyped);
  return true;
}

void TMenuKeys::GiveKeysBack() {
  if (window_.focusWidget() != &bar_ || QApplication::activePopupWidget()) return;
  if (focusBeforeMenu_ && focusBeforeMenu_->isVisible())
    focusBeforeMenu_->setFocus(Qt::OtherFocusReason);
  else
    bar_.clearFocus();
}

bool IsTextField(const QWidget* w) {
  return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QTextEdit*>(w) ||
         qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w);
}

bool IsEditingKey(const QKeyEvent& e) {
  switch (e.key()) {
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Insert: return true;
    default: break;
  }
  for (QKeySequence::StandardKey k :
       {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
        QKeySequence::Undo, QKeySequence::Redo, QKeySequence::Deselect, QKeySequence::DeleteStartOfWord,
        QKeySequence::DeleteEndOfWord, QKeySequence::DeleteCompleteLine})
    if (e.matches(k)) return true;
  if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = e.text();
  return !text.isEmpty() && text.at(0).isPrint();
}

}  // namespace qx
