#include "tools/import/input_check.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/import/errors.h"

namespace qx::import {
namespace {

const char* KindOf(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISDIR(mode)) return "a folder";
  return "a special file";
}

class Fd {
public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }

private:
  int fd_;
};

// Opens without blocking (a named pipe with no writer would otherwise wait for one)
// and returns the descriptor with what fstat says of it.
int OpenChecked(const std::string& path, struct stat& st) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    // A socket cannot be opened at all: say what it is rather than "No such device".
    struct stat s {};
    if (::stat(path.c_str(), &s) == 0 && !S_ISREG(s.st_mode) && !S_ISDIR(s.st_mode))
      throw InputError(path + ": is " + KindOf(s.st_mode) + ", not a regular file");
    throw InputError(path + ": cannot be opened: " + std::strerror(err));
  }
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    throw InputError(path + ": cannot be read: " + std::strerror(err));
  }
  return fd;
}

}  // namespace

std::string SpecialKindOf(const std::string& path, bool folderAllowed) {
  struct stat st {};
  const Fd fd(OpenChecked(path, st));
  if (S_ISREG(st.st_mode) || (folderAllowed && S_ISDIR(st.st_mode))) return {};
  return KindOf(st.st_mode);
}

std::string ReadRegularFile(const std::string& path, std::uint64_t maxBytes, const char* what) {
  struct stat st {};
  const Fd fd(OpenChecked(path, st));
  if (!S_ISREG(st.st_mode))
    throw InputError(path + ": is " + KindOf(st.st_mode) + ", not a regular file; " + what +
                     " must be a file");
  auto tooLarge = [&](std::uint64_t size) {
    return InputError(path + ": " + std::to_string(size) + " bytes; " + what + " may have at most " +
                      std::to_string(maxBytes));
  };
  if (std::uint64_t(st.st_size) > maxBytes) throw tooLarge(std::uint64_t(st.st_size));
  // Read to the end, not to the size fstat gave: the file may grow meanwhile, and
  // what lies past the limit is refused all the same.
  std::string out;
  char buf[65536];
  for (;;) {
    const ssize_t got = ::read(fd.get(), buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw InputError(path + ": cannot be read: " + std::strerror(errno));
    if (got == 0) break;
    out.append(buf, std::size_t(got));
    if (out.size() > maxBytes) throw tooLarge(out.size());
  }
  return out;
}

void CheckSourcePath(const std::string& path) {
  if (path.rfind("/vsi", 0) == 0) return;
  const std::string kind = SpecialKindOf(path, true);
  if (!kind.empty())
    throw InputError(path + ": is " + kind + ", not a regular file; a source must be a file or a folder");
}

}  // namespace qx::import
