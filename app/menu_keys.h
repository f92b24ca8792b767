// The keyboard side of a window's menu bar, whatever the keyboard layout: the Russian
// menus' underlined letters also answer the Latin key of the same letter (Alt+F for
// «Файл») and the Latin key in the same place on the keyboard (Alt+A, where «Ф» is),
// in the bar as in an open menu; and Esc out of a menu gives the keyboard back to
// the widget that had it, instead of leaving the bar holding it for a second Esc.
#pragma once

#include <QChar>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QAction;
class QKeyEvent;
class QMenuBar;
class QWidget;

namespace qx {

// Whether w edits text (a line or text field, a spin box), and whether e is a key such a
// field acts on itself: moving the cursor, selecting, deleting, the clipboard and undo,
// and typed text. A menu shortcut on such a key must not take it from the field.
bool IsTextField(const QWidget* w);
bool IsEditingKey(const QKeyEvent& e);

// The underlined letter of a menu text ("&Файл" gives 'ф'), lower case; a null QChar
// when the text has none ("&&" is a plain '&').
QChar MnemonicOf(const QString& text);

// The Latin letter (lower case) a Russian letter is usually written with ('ф' gives
// 'f'), and the Latin letter on the same key of a standard Russian keyboard ('ф' gives
// 'a'); a null QChar when there is none.
QChar TransliteratedLatin(QChar cyrillic);
QChar SameKeyLatin(QChar cyrillic);

// The item a Latin letter stands for among these: none when an item is underlined by
// that letter itself (the menu handles it as it is); else the first whose letter is
// written with it, else the first whose letter is on its key. Hidden and disabled
// items do not count. nullptr when none fits.
QAction* ItemForLatinKey(const QList<QAction*>& items, QChar latin);

class TMenuKeys : public QObject {
  Q_OBJECT
public:
  // Watches the keys typed in window (which holds bar). Installed on the application:
  // it must see a key before the window's own key preview does.
  TMenuKeys(QMenuBar& bar, QWidget& window);
  ~TMenuKeys() override;
  TMenuKeys(const TMenuKeys&) = delete;
  TMenuKeys& operator=(const TMenuKeys&) = delete;

protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

private:
  bool OpenFromBar(QChar latin);
  // Hands a Latin letter typed in a menu (or the bar holding the keyboard) on as the
  // Russian letter it stands for; true when it did.
  bool RetypeInMenu(QWidget& target, const QList<QAction*>& items, QChar latin);
  void GiveKeysBack();

  QMenuBar& bar_;
  QWidget& window_;
  QPointer<QWidget> focusBeforeMenu_;
};

}  // namespace qx
