/*
 * Opens regular files for reading through a descriptor and writes byte spans out as whole files.
 * Opening rejects everything but a regular file and records the size at that moment. CheckLimit
 * and ReadAll work from that recorded size, so the limit has to be checked before ReadAll
 * allocates; ReadWholeFile and TryReadWholeFile keep that order. Failures are thrown as DataError
 * when reading and FileError when writing, except that ReadAt returns false.
 */
#include "classifier/binary_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qx {

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<std::FILE, FileCloser>;

// Takes errno by value, so the stat call below cannot change the reason reported at the end.
DataError OpenFailure(const std::string& path, int err) {
  switch (err) {
    case ENOENT:
    case ENOTDIR: return DataError(path, Damage::NotFound);
    case EISDIR: return DataError(path, Damage::IsDirectory);
    case EACCES:
    case EPERM: return DataError(path, Damage::NoPermission);
    default: break;
  }
  // A socket, or a device without its driver, cannot even be opened: say what it is.
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode))
    return DataError(path, Damage::NotRegular, SpecialFileKind(st.st_mode));
  return DataError(path, Damage::ReadError, std::strerror(err));
}

}  // namespace

const char* SpecialFileKind(unsigned mode) {
  if (S_ISFIFO(mode)) return "именованный канал";
  if (S_ISCHR(mode)) return "символьное устройство";
  if (S_ISBLK(mode)) return "блочное устройство";
  if (S_ISSOCK(mode)) return "сокет";
  return "особый файл";
}

InputFile::InputFile(const std::string& path) : path_(path) {
  // O_NONBLOCK: opening a named pipe with no writer returns at once instead of waiting.
  fd_ = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) throw OpenFailure(path, errno);
  struct stat st {};
  if (::fstat(fd_, &st) != 0) {
    // Saved first because close may overwrite errno.
    const int err = errno;
    ::close(fd_);
    // The destructor does not run when a constructor throws, so the descriptor is closed here by
    // hand.
    fd_ = -1;
    throw DataError(path, Damage::ReadError, std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    const bool dir = S_ISDIR(st.st_mode);
    const char* kind = SpecialFileKind(st.st_mode);
    ::close(fd_);
    fd_ = -1;
    if (dir) throw DataError(path, Damage::IsDirectory);
    throw DataError(path, Damage::NotRegular, kind);
  }
  size_ = std::uint64_t(st.st_size);
}

InputFile::~InputFile() {
  if (fd_ >= 0) ::close(fd_);
}

InputFile::InputFile(InputFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(other.fd_), size_(other.size_) {
  // Leaves the source without a descriptor, so that only one of the two objects closes it.
  other.fd_ = -1;
}

InputFile& InputFile::operator=(InputFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = other.fd_;
    size_ = other.size_;
    other.fd_ = -1;
  }
  return *this;
}

void InputFile::CheckLimit(std::uint64_t maxBytes) const {
  if (size_ > maxBytes)
    throw DataError(path_, Damage::TooLarge,
                    std::to_string(size_) + " байт, предел " + std::to_string(maxBytes) + " байт");
}

bool InputFile::ReadAt(std::uint64_t offset, std::uint8_t* out, std::size_t n) const {
  std::size_t done = 0;
  while (done < n) {
    // pread may deliver less than asked: with n = 100 and 60 bytes read, the next call asks for 40
    // at offset + 60. It leaves the descriptor's file position alone, so reads do not depend on
    // each other.
    const ssize_t got = ::pread(fd_, out + done, n - done, off_t(offset + done));
    if (got < 0 && errno == EINTR) continue;
    // Zero means the file ended before n bytes; out may already be partly filled.
    if (got <= 0) return false;
    done += std::size_t(got);
  }
  return true;
}

std::vector<std::uint8_t> InputFile::ReadAll() const {
  std::vector<std::uint8_t> out(static_cast<std::size_t>(size_));
  std::size_t done = 0;
  while (done < out.size()) {
    const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, off_t(done));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw DataError(path_, Damage::ReadError, std::strerror(errno));
    if (got == 0) break;  // the file has shrunk since it was opened
    done += std::size_t(got);
  }
  // Drops the zero-filled tail left when the file ended early.
  out.resize(done);
  return out;
}

bool TryReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out, std::uint64_t maxBytes) {
  out.clear();
  try {
    InputFile f(path);
    f.CheckLimit(maxBytes);
    out = f.ReadAll();
  } catch (const DataError& e) {
    // Only a missing file becomes false; out is still empty then, as it was cleared first.
    if (e.damage() == Damage::NotFound) return false;
    throw;
  }
  return true;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::uint64_t maxBytes) {
  InputFile f(path);
  f.CheckLimit(maxBytes);
  return f.ReadAll();
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) throw FileError(path, std::string("не удаётся создать файл: ") + std::strerror(errno));
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
    throw FileError(path, "ошибка записи");
  // Buffered bytes may reach the file only at fclose, so its result counts too. release() keeps
  // the deleter from closing the file again.
  if (std::fclose(f.release()) != 0) throw FileError(path, "ошибка записи");
}

}  // namespace qx
