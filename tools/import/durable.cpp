#include "tools/import/durable.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "classifier/data_error.h"

namespace fs = std::filesystem;

namespace qx::import {

void DiskSyncer::Sync(const fs::path& path, bool folder) {
  // O_NONBLOCK: were the file swapped for a named pipe meanwhile, the open must not wait.
  const int flags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (folder ? O_DIRECTORY : 0);
  int fd = ::open(path.c_str(), O_RDONLY | flags);
  // A file of the user's own that only its owner may read (a link kept from the old set):
  // writing rights will do; with neither, this import wrote none of it, and its entry
  // goes with its folder's.
  if (fd < 0 && errno == EACCES && !folder) {
    fd = ::open(path.c_str(), O_WRONLY | flags);
    if (fd < 0 && errno == EACCES) return;
  }
  if (fd < 0)
    throw FileError(path.string(),
                    std::string("cannot be opened to put it on the disk: ") + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    ::close(fd);
    return;
  }
  int rc;
  do rc = ::fsync(fd);
  while (rc != 0 && errno == EINTR);
  const int err = errno;
  ::close(fd);
  if (rc != 0)
    throw FileError(path.string(), std::string("cannot be put on the disk: ") + std::strerror(err));
}

void SyncTree(const fs::path& dir, Syncer& syncer) {
  std::error_code ec, kind;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const fs::file_type type = it->symlink_status(kind).type();
    if (type == fs::file_type::directory)
      SyncTree(it->path(), syncer);
    else if (type == fs::file_type::regular)
      syncer.Sync(it->path(), false);
  }
  if (ec) throw FileError(dir.string(), "cannot be listed: " + ec.message());
  syncer.Sync(dir, true);
}

}  // namespace qx::import
