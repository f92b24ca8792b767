#include "tools/import/outdir_rules.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "classifier/data_error.h"
#include "mapdata/data_set.h"
#include "tools/import/errors.h"

namespace fs = std::filesystem;

namespace qx::import {

namespace {

std::string Why() { return std::strerror(errno); }

// The effective user's rights, as the calls that follow will meet them. For root every
// right is granted but on a read-only file system, which access reports all the same.
bool May(const fs::path& p, int mode) { return ::faccessat(AT_FDCWD, p.c_str(), mode, AT_EACCESS) == 0; }

// The work folder is made beside OUTDIR, and the swap renames entries of this folder.
void CheckMayWriteIn(const fs::path& dir, const fs::path& out) {
  if (!May(dir, W_OK | X_OK))
    throw InputError(dir.string() + ": you may not write in this folder (" + Why() +
                     "), where the new data set is made beside " + out.filename().string());
}

// The nearest folder that exists above a new OUTDIR: the one the missing ones go into.
fs::path NearestExisting(fs::path p) {
  struct stat st {};
  while (p != p.root_path() && ::lstat(p.c_str(), &st) != 0) p = p.parent_path();
  return p;
}

// class/ or data/ may be a link to a folder elsewhere; the swap replaces the link.
bool IsFolder(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

OutdirState CheckOutdir(const fs::path& out) {
  const std::string kWhat =
      "; OUTDIR must be a new folder, an empty one, or one that holds a data set (class/ and data/)";
  if (out == out.root_path()) throw InputError(out.string() + ": is the root folder" + kWhat);
  struct stat st {};
  if (::lstat(out.c_str(), &st) != 0) {
    if (errno != ENOENT) throw InputError(out.string() + ": cannot be looked at: " + Why());
    CheckMayWriteIn(NearestExisting(out.parent_path()), out);
    return OutdirState::New;
  }
  if (!S_ISDIR(st.st_mode)) throw InputError(out.string() + ": exists and is no folder" + kWhat);
  bool any = false;
  std::error_code ec;
  for (fs::directory_iterator it(out, ec), end; !ec && it != end; it.increment(ec)) any = true;
  if (ec) throw InputError(out.string() + ": cannot be listed: " + ec.message());
  bool set = true;
  for (const std::string& sub : DataSetFolders()) set = set && IsFolder(out / sub);
  if (any && !set)
    throw InputError(out.string() + ": holds files but no data set (no class/ and data/ folders)" + kWhat +
                     "; it is left as it is");
  CheckMayWriteIn(out.parent_path(), out);
  const fs::path stuck = FirstFolderNotToRemove(out);
  if (!stuck.empty())
    throw InputError(stuck.string() + ": you may not write in this folder, so the old data set in " +
                     out.string() + " could not be removed once the new one took its place");
  return any ? OutdirState::DataSet : OutdirState::Empty;
}

fs::path FirstFolderNotToRemove(const fs::path& dir) {
  std::vector<fs::path> todo{dir};
  while (!todo.empty()) {
    const fs::path d = todo.back();
    todo.pop_back();
    struct stat st {};
    if (::lstat(d.c_str(), &st) != 0) return d;
    const bool own = st.st_uid == ::geteuid();
    // RemoveTree makes its owner's folders writable (and listable) first.
    if (!own && !May(d, R_OK | W_OK | X_OK)) return d;
    if (!own || May(d, R_OK | X_OK)) {
      std::error_code ec, kind;
      for (fs::directory_iterator it(d, ec), end; !ec && it != end; it.increment(ec))
        if (it->symlink_status(kind).type() == fs::file_type::directory) todo.push_back(it->path());
      if (ec) return d;
    }
  }
  return {};
}

namespace {

// A folder made anew keeps the old one's permissions, and its owner where the user may
// give it (root).
void KeepModeAndOwner(const fs::path& to, const struct stat& st) {
  if (::geteuid() == 0) {
    [[maybe_unused]] const int r = ::lchown(to.c_str(), st.st_uid, st.st_gid);
  }
  ::chmod(to.c_str(), st.st_mode & 07777);
}

void KeepEntry(const fs::path& from, const fs::path& to) {
  auto fail = [&](const std::string& why) {
    throw FileError(from.string(), "cannot be kept in the new data set: " + why);
  };
  struct stat st {};
  if (::lstat(from.c_str(), &st) != 0) fail(Why());
  if (S_ISDIR(st.st_mode)) {
    if (::mkdir(to.c_str(), 0700) != 0) fail(to.string() + " cannot be made: " + Why());
    std::error_code ec;
    for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
      KeepEntry(it->path(), to / it->path().filename());
    if (ec) fail("cannot be listed: " + ec.message());
    // Last: a read-only folder takes no more entries.
    KeepModeAndOwner(to, st);
    return;
  }
  if (S_ISLNK(st.st_mode)) {
    std::error_code ec;
    fs::copy_symlink(from, to, ec);
    if (ec) fail(ec.message());
    return;
  }
  // A hard link keeps any kind of file as it is, without opening it.
  if (::link(from.c_str(), to.c_str()) == 0) return;
  const std::string linkWhy = Why();
  if (S_ISREG(st.st_mode)) {
    std::error_code ec;
    fs::copy_file(from, to, ec);
    if (ec) fail("no link (" + linkWhy + ") and no copy: " + ec.message());
    return;
  }
  // A named pipe, a socket or a device: made anew; opening it could block or read a device.
  if (::mknod(to.c_str(), st.st_mode, st.st_rdev) != 0)
    fail("no link (" + linkWhy + "), not made anew: " + Why());
  KeepModeAndOwner(to, st);
}

// Makes the user's own folders of a tree writable and listable, so that it can be removed.
void OpenOwnFolders(const fs::path& dir) {
  struct stat st {};
  if (::lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
  if (st.st_uid == ::geteuid() && (st.st_mode & S_IRWXU) != S_IRWXU)
    ::chmod(dir.c_str(), (st.st_mode & 07777) | S_IRWXU);
  std::error_code ec, kind;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    if (it->symlink_status(kind).type() == fs::file_type::directory) OpenOwnFolders(it->path());
}

}  // namespace

void KeepEntries(const fs::path& from, const fs::path& to, const std::vector<std::string>& skip) {
  std::error_code ec;
  for (fs::directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (std::find(skip.begin(), skip.end(), name) == skip.end()) KeepEntry(it->path(), to / name);
  }
  if (ec) throw FileError(from.string(), "cannot be listed: " + ec.message());
}

bool RemoveTree(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (!ec) return true;
  OpenOwnFolders(dir);
  fs::remove_all(dir, ec);
  return !ec;
}

}  // namespace qx::import
