// Qt's own words that its Russian translation leaves in English: the type column of the
// file dialogs ("Folder", "File") and the confirming "OK" of its dialogs and boxes.
// Installed after Qt's translation, it is asked first.
#pragma once

#include <QTranslator>

namespace qx {

class TQtWords : public QTranslator {
  Q_OBJECT
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
};

}  // namespace qx
