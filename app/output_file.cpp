#include "app/output_file.h"

#include <sys/stat.h>

#include <stdexcept>

#include <QSaveFile>
#include <QString>

#include "classifier/binary_io.h"

namespace qx {

namespace {

[[noreturn]] void Fail(const std::string& file, const std::string& why) {
  throw std::runtime_error(file + ": " + why);
}

}  // namespace

void WriteOutputFile(const std::string& file,
                     const std::function<bool(QIODevice&, std::string* why)>& write) {
  // Renaming over a pipe or a device would replace it with a plain file; writing into
  // it would block or vanish. Neither is what a user asking for a file means.
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(file, "это папка, а не файл");
    if (!S_ISREG(st.st_mode)) Fail(file, std::string("это не обычный файл: ") + SpecialFileKind(st.st_mode));
  }
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly))
    Fail(file, "не удалось создать файл: " + out.errorString().toStdString());
  std::string why;
  bool written = false;
  try {
    written = write(out, &why);
  } catch (const std::exception& e) {
    // The writer's own words, with the file they are about when they do not name it.
    why = e.what();
    if (why.rfind(file, 0) == 0) throw;
  }
  if (!written) {
    out.cancelWriting();
    Fail(file, why.empty() ? "не удалось записать" : why);
  }
  // commit() flushes and closes the temporary file, and renames it only when every
  // write and the close succeeded; otherwise it removes it.
  if (!out.commit()) Fail(file, "не удалось записать: " + out.errorString().toStdString());
}

}  // namespace qx
