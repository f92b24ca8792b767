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
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | (folder ? O_DIRECTORY : 0));
  if (fd < 0)
    throw FileError(path.string(),
                    std::string("cannot be opened to put it on the disk: ") + std::strerror(errno));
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
