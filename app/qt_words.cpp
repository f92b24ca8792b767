#include "app/qt_words.h"

#include <cstring>

namespace qx {

QString TQtWords::translate(const char* context, const char* sourceText, const char*, int) const {
  if (!context || !sourceText) return {};
  struct Word {
    const char* context;
    const char* source;
    const char* russian;
  };
  static const Word words[] = {
      {"QAbstractFileIconProvider", "Folder", "Папка"},
      {"QAbstractFileIconProvider", "File", "Файл"},
      {"QAbstractFileIconProvider", "Drive", "Диск"},
      {"QAbstractFileIconProvider", "File Folder", "Папка"},
      {"QAbstractFileIconProvider", "%1 File", "Файл %1"},
      {"QFileSystemModel", "Folder", "Папка"},
      {"QPlatformTheme", "OK", "ОК"},
      {"QDialogButtonBox", "OK", "ОК"},
      {"QDialogButtonBox", "&OK", "&ОК"},
      {"QMessageBox", "OK", "ОК"},
  };
  for (const Word& w : words)
    if (std::strcmp(context, w.context) == 0 && std::strcmp(sourceText, w.source) == 0)
      return QString::fromUtf8(w.russian);
  return {};
}

}  // namespace qx
