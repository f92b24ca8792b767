// Qt's own words in Russian where its translation has none, and boxes as wide as their
// titles.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>

#include "app/box_title.h"
#include "app/qt_words.h"
#include "qt_app.h"

namespace qx {
namespace {

TEST(QtWords, TheFileDialogsTypesAndTheConfirmingButtonInRussian) {
  test::App();
  TQtWords words;
  struct Case {
    const char* context;
    const char* source;
    const char* russian;  // "": left to the next translator
  } const cases[] = {
      {"QAbstractFileIconProvider", "Folder", "Папка"},
      {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
      {"QPlatformTheme", "OK", "ОК"},
      {"QPlatformTheme", "Cancel", ""},
      {"QFileDialog", "Folder", ""},
      {nullptr, "OK", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(words.translate(c.context, c.source), QString::fromUtf8(c.russian));
  }
  QCoreApplication::installTranslator(&words);
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), QString::fromUtf8("ОК"));
  EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Cancel"));
  QCoreApplication::removeTranslator(&words);
}

TEST(BoxTitle, AShortQuestionUnderALongTitleGetsABoxTheTitleFits) {
  test::App();
  QMessageBox box(QMessageBox::Question, QString::fromUtf8("Подтверждение"), QString::fromUtf8("Закрыть?"),
                  QMessageBox::Yes | QMessageBox::No);
  const int before = box.sizeHint().width();
  ASSERT_LT(before, TitleWidth(box)) << "the case needs a box narrower than its title";
  WidenForTitle(box);
  EXPECT_GE(box.sizeHint().width(), TitleWidth(box));
}

}  // namespace
}  // namespace qx
