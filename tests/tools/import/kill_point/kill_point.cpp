// Preloaded into a process under test (LD_PRELOAD): counts the calls that change the
// file system (a file opened for writing, a folder made, a name linked, renamed or
// removed) and, at the call QX_KILL_AT_STEP names (from 1), kills the process before the
// call is made: the process dies at a moment as exact as a kill from outside can be,
// and the same step is the same moment again on the next run.
// The wrappers below are the calls themselves, not the checked inline ones.
#undef _FORTIFY_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<long> calls{0};

long KillAt() {
  static const long at = [] {
    const char* v = ::getenv("QX_KILL_AT_STEP");
    return v ? ::atol(v) : 0L;
  }();
  return at;
}

void Step() {
  const long at = KillAt();
  if (at > 0 && calls.fetch_add(1) + 1 == at) ::raise(SIGKILL);
}

template <class F>
F Next(const char* name) {
  return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

bool Writes(int flags) { return (flags & (O_WRONLY | O_RDWR | O_CREAT | O_TRUNC)) != 0; }
bool Writes(const char* mode) { return mode && std::strpbrk(mode, "wa+") != nullptr; }

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  if (Writes(flags)) Step();
  return Next<int (*)(const char*, int, ...)>("open")(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  if (Writes(flags)) Step();
  return Next<int (*)(const char*, int, ...)>("open64")(path, flags, mode);
}

int openat(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  if (Writes(flags)) Step();
  return Next<int (*)(int, const char*, int, ...)>("openat")(dir, path, flags, mode);
}

int openat64(int dir, const char* path, int flags, ...) {
  mode_t mode = 0;
  if (flags & (O_CREAT | O_TMPFILE)) {
    va_list ap;
    va_start(ap, flags);
    mode = mode_t(va_arg(ap, int));
    va_end(ap);
  }
  if (Writes(flags)) Step();
  return Next<int (*)(int, const char*, int, ...)>("openat64")(dir, path, flags, mode);
}

int creat(const char* path, mode_t mode) {
  Step();
  return Next<int (*)(const char*, mode_t)>("creat")(path, mode);
}

FILE* fopen(const char* path, const char* mode) {
  if (Writes(mode)) Step();
  return Next<FILE* (*)(const char*, const char*)>("fopen")(path, mode);
}

FILE* fopen64(const char* path, const char* mode) {
  if (Writes(mode)) Step();
  return Next<FILE* (*)(const char*, const char*)>("fopen64")(path, mode);
}

int mkdir(const char* path, mode_t mode) {
  Step();
  return Next<int (*)(const char*, mode_t)>("mkdir")(path, mode);
}

int mkdirat(int dir, const char* path, mode_t mode) {
  Step();
  return Next<int (*)(int, const char*, mode_t)>("mkdirat")(dir, path, mode);
}

int link(const char* from, const char* to) {
  Step();
  return Next<int (*)(const char*, const char*)>("link")(from, to);
}

int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) {
  Step();
  return Next<int (*)(int, const char*, int, const char*, int)>("linkat")(fromDir, from, toDir, to, flags);
}

int symlink(const char* target, const char* path) {
  Step();
  return Next<int (*)(const char*, const char*)>("symlink")(target, path);
}

int rename(const char* from, const char* to) {
  Step();
  return Next<int (*)(const char*, const char*)>("rename")(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to) {
  Step();
  return Next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  Step();
  return Next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to,
                                                                                  flags);
}

int remove(const char* path) {
  Step();
  return Next<int (*)(const char*)>("remove")(path);
}

int unlink(const char* path) {
  Step();
  return Next<int (*)(const char*)>("unlink")(path);
}

int unlinkat(int dir, const char* path, int flags) {
  Step();
  return Next<int (*)(int, const char*, int)>("unlinkat")(dir, path, flags);
}

int rmdir(const char* path) {
  Step();
  return Next<int (*)(const char*)>("rmdir")(path);
}

}  // extern "C"
