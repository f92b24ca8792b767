#include "classifier/binary_io.h"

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
}  // namespace

bool TryReadWholeFile(const std::string& path, std::vector<std::uint8_t>& out) {
  out.clear();
  FilePtr f(std::fopen(path.c_str(), "rb"));
  if (!f) return false;
  std::uint8_t chunk[65536];
  for (;;) {
    std::size_t n = std::fread(chunk, 1, sizeof chunk, f.get());
    out.insert(out.end(), chunk, chunk + n);
    if (n < sizeof chunk) break;
  }
  if (std::ferror(f.get())) throw FileError(path, "read error");
  return true;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path) {
  std::vector<std::uint8_t> out;
  errno = 0;
  if (!TryReadWholeFile(path, out))
    throw FileError(path, std::string("Cannot open file: ") + std::strerror(errno ? errno : ENOENT));
  return out;
}

void WriteWholeFile(const std::string& path, std::span<const std::uint8_t> data) {
  FilePtr f(std::fopen(path.c_str(), "wb"));
  if (!f) throw FileError(path, std::string("Cannot create file: ") + std::strerror(errno));
  if (!data.empty() && std::fwrite(data.data(), 1, data.size(), f.get()) != data.size())
    throw FileError(path, "write error");
  if (std::fclose(f.release()) != 0) throw FileError(path, "write error");
}

}  // namespace qx
