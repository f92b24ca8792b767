#include "app/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <random>
#include <stdexcept>

#include <QIODevice>
#include <QSaveFile>
#include <QString>

#include "classifier/binary_io.h"

namespace qx {

namespace {

[[noreturn]] void Fail(const std::string& file, const std::string& why) {
  throw std::runtime_error(file + ": " + why);
}

// Renaming over a pipe or a device would replace it with a plain file; writing into
// it would block or vanish. Neither is what a user asking for a file means.
void CheckTarget(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) Fail(file, "это папка, а не файл");
    if (!S_ISREG(st.st_mode)) Fail(file, std::string("это не обычный файл: ") + SpecialFileKind(st.st_mode));
  }
}

// Passes every write on to the file and remembers the first one that did not go in
// whole. Qt's file answers a write that the disk cut short with the bytes it took and
// no error, and its save file is then renamed over the target all the same: each write
// is counted here instead. Later writes are refused, so that the writer stops early.
class TCheckedDevice : public QIODevice {
public:
  explicit TCheckedDevice(QIODevice& to) : to_(to) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

  bool isSequential() const override { return to_.isSequential(); }
  bool seek(qint64 pos) override { return !failed_.empty() ? false : QIODevice::seek(pos) && to_.seek(pos); }
  qint64 size() const override { return to_.size(); }

  const std::string& Failure() const { return failed_; }
  // The last bytes written (at most kTail).
  const std::string& Tail() const { return tail_; }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 length) override {
    if (!failed_.empty()) return -1;
    errno = 0;
    const qint64 written = to_.write(data, length);
    const int error = errno;
    if (written != length) {
      // The system's reason when there was one; Qt's words for it are often "Unknown error".
      failed_ = written < 0 ? (error != 0 ? std::strerror(error) : to_.errorString().toStdString())
                            : "записано " + std::to_string(written) + " байт из " + std::to_string(length) +
                                  " (нет места на диске или превышен предел размера файла)";
      return -1;
    }
    tail_.append(data, std::size_t(length));
    if (tail_.size() > kTail) tail_.erase(0, tail_.size() - kTail);
    return length;
  }

private:
  static constexpr std::size_t kTail = 64;
  QIODevice& to_;
  std::string failed_;
  std::string tail_;
};

bool EndsWith(const std::string& content, std::string_view trailer) {
  std::size_t end = content.size();
  while (end > 0 && std::isspace(static_cast<unsigned char>(content[end - 1]))) --end;
  return end >= trailer.size() &&
         std::string_view(content).substr(end - trailer.size(), trailer.size()) == trailer;
}

// A cross-reference table ("xref"), or the object that holds one as a stream
// ("12 0 obj"), begins at the start of bytes.
bool TableAt(const std::string& bytes) {
  if (bytes.rfind("xref", 0) == 0) return true;
  std::size_t p = 0;
  for (int number = 0; number < 2; ++number) {
    const std::size_t start = p;
    while (p < bytes.size() && std::isdigit(static_cast<unsigned char>(bytes[p]))) ++p;
    if (p == start || p >= bytes.size() || bytes[p] != ' ') return false;
    ++p;
  }
  return bytes.compare(p, 3, "obj") == 0;
}

std::string SystemError(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

}  // namespace

void WriteOutputFile(const std::string& file, const std::function<bool(QIODevice&, std::string* why)>& write,
                     std::string_view trailer) {
  CheckTarget(file);
  QSaveFile out(QString::fromStdString(file));
  if (!out.open(QIODevice::WriteOnly))
    Fail(file, "не удалось создать файл: " + out.errorString().toStdString());
  TCheckedDevice checked(out);
  std::string why;
  bool written = false;
  try {
    written = write(checked, &why);
  } catch (const std::exception& e) {
    // The writer's own words, with the file they are about when they do not name it.
    why = e.what();
    if (why.rfind(file, 0) == 0) throw;
  }
  if (!checked.Failure().empty()) {
    // A writer that went on past a failed write may have said something else.
    out.cancelWriting();
    Fail(file, "не удалось записать: " + checked.Failure());
  }
  if (!written) {
    out.cancelWriting();
    Fail(file, why.empty() ? "не удалось записать" : why);
  }
  if (!trailer.empty() && !EndsWith(checked.Tail(), trailer)) {
    out.cancelWriting();
    Fail(file, "не удалось записать: файл не дописан до конца");
  }
  // The save file renames even when the flush of its buffer failed: the flush is
  // checked here first.
  errno = 0;
  if (!out.flush()) {
    const std::string reason = errno != 0 ? std::strerror(errno) : out.errorString().toStdString();
    out.cancelWriting();
    Fail(file, "не удалось записать: " + reason);
  }
  // commit() closes the temporary file, and renames it only when every write and the
  // close succeeded; otherwise it removes it.
  if (!out.commit()) Fail(file, "не удалось записать: " + out.errorString().toStdString());
}

TStagedOutputFile::TStagedOutputFile(std::string file) : target_(std::move(file)) {
  CheckTarget(target_);
  // Made with the mode of any new file (the umask applies), unlike a private
  // temporary file; an older target lends its own mode at the commit.
  std::random_device seed;
  std::mt19937 pick(seed());
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = target_ + ".";
    for (int i = 0; i < 6; ++i) name += kLetters[pick() % (sizeof kLetters - 1)];
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      temporary_ = name;
      return;
    }
    if (errno != EEXIST) Fail(target_, "не удалось создать файл: " + std::string(std::strerror(errno)));
  }
  Fail(target_, "не удалось создать временный файл рядом с ним");
}

TStagedOutputFile::~TStagedOutputFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void TStagedOutputFile::Commit(const std::function<std::string(const std::string& path)>& complete) {
  if (temporary_.empty()) Fail(target_, "файл уже записан");
  auto fail = [this](const std::string& why) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    Fail(target_, "не удалось записать: " + why);
  };
  // The target may have become a folder or a pipe while the job ran.
  try {
    CheckTarget(target_);
  } catch (const std::exception&) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    throw;
  }
  struct stat st {};
  if (::stat(temporary_.c_str(), &st) != 0) fail(SystemError("временный файл пропал"));
  if (st.st_size == 0) fail("файл остался пустым");
  if (complete)
    if (const std::string problem = complete(temporary_); !problem.empty()) fail(problem);
  // A file system that reports a lost write only when it reaches the disk (a network
  // share, a quota) says so here, before the target is given up.
  const int fd = ::open(temporary_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(SystemError("не удалось открыть"));
  struct stat old {};
  if (::stat(target_.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
  const bool synced = ::fsync(fd) == 0;
  const int syncError = errno;
  ::close(fd);
  if (!synced) fail(std::strerror(syncError));
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) fail(SystemError("не удалось заменить файл"));
  temporary_.clear();
}

std::string PdfFileProblem(const std::string& path) {
  try {
    const InputFile in(path);
    const std::uint64_t size = in.Size();
    auto read = [&in](std::uint64_t offset, std::size_t n) {
      std::string bytes(n, '\0');
      if (!in.ReadAt(offset, reinterpret_cast<std::uint8_t*>(bytes.data()), n)) bytes.clear();
      return bytes;
    };
    constexpr std::uint64_t kTail = 1024;
    if (size < 16) return "это не PDF: в файле " + std::to_string(size) + " байт";
    if (read(0, 5) != "%PDF-") return "это не PDF";
    const std::size_t tailLength = std::size_t(std::min(size, kTail));
    const std::string tail = read(size - tailLength, tailLength);
    if (!EndsWith(tail, "%%EOF")) return "PDF оборван: нет его конца (%%EOF)";
    // startxref, the offset of the table, %%EOF. A file cut short in the middle and
    // written on (a disk that had room again) has its table elsewhere than it says.
    const std::size_t at = tail.rfind("startxref");
    if (at == std::string::npos) return "PDF оборван: нет ссылки на таблицу объектов";
    std::size_t p = at + 9;
    while (p < tail.size() && std::isspace(static_cast<unsigned char>(tail[p]))) ++p;
    std::uint64_t offset = 0;
    std::size_t digits = 0;
    for (; p < tail.size() && std::isdigit(static_cast<unsigned char>(tail[p])) && digits < 19; ++p, ++digits)
      offset = offset * 10 + std::uint64_t(tail[p] - '0');
    if (digits == 0 || offset + 4 > size) return "PDF повреждён: таблица объектов вне файла";
    if (!TableAt(read(offset, std::size_t(std::min<std::uint64_t>(32, size - offset)))))
      return "PDF повреждён: таблица объектов не на своём месте";
  } catch (const std::exception& e) {
    return e.what();
  }
  return {};
}

}  // namespace qx
