/*
 * Translates between raw fuzz bytes and named data files, and keeps the scratch folders they are
 * written to. A target usually calls ReadBundle, FreshFolder and WriteFiles in that order. The
 * file list, the process folder and the demo set are built on first use and then shared by later
 * calls.
 */
#include "fuzz/fuzz_input.h"

#include <unistd.h>

#include <cstdlib>

#include "classifier/binary_io.h"
#include "mapdata/map_header.h"
#include "tools/demo/generator.h"

namespace qx::fuzz {

namespace {

// The data set's files, then the two files of one detail sheet of the main map.
const std::vector<std::string>& BundleFiles() {
  static const std::vector<std::string> files = [] {
    std::vector<std::string> f(DataSetFiles().begin(), DataSetFiles().end());
    // A name's position here is its number in a record, so inserting or reordering names changes
    // what existing inputs mean.
    f.push_back(ObjectFileName(kDataBase, kFuzzSheetCode));
    f.push_back(DataFileName(kDataBase, kFuzzSheetCode));
    return f;
  }();
  return files;
}

}  // namespace

Bundle ReadBundle(const std::uint8_t* data, std::size_t size) {
  Bundle files;
  std::size_t pos = 0;
  // One or two bytes left at the end cannot form a record header and are ignored.
  while (pos + 3 <= size) {
    const std::size_t id = data[pos] % BundleFiles().size();
    // Low byte first: 0x10, 0x01 gives 16 + 256 = 272. If only 100 bytes remain, the file gets
    // those 100.
    const std::size_t length = std::size_t(data[pos + 1] | (data[pos + 2] << 8));
    pos += 3;
    const std::size_t n = std::min(length, size - pos);
    files[BundleFiles()[id]].assign(data + pos, data + pos + n);
    pos += n;
  }
  return files;
}

std::vector<std::uint8_t> WriteBundle(const Bundle& files) {
  std::vector<std::uint8_t> out;
  for (std::size_t id = 0; id < BundleFiles().size(); ++id) {
    auto it = files.find(BundleFiles()[id]);
    // Records follow the list's order, and a name that is not in the list is never written.
    if (it == files.end()) continue;
    // Longer files are written in several records of which the last wins: keep seeds short.
    const std::size_t n = std::min<std::size_t>(it->second.size(), 65535);
    out.push_back(std::uint8_t(id));
    out.push_back(std::uint8_t(n));
    out.push_back(std::uint8_t(n >> 8));
    out.insert(out.end(), it->second.begin(), it->second.begin() + std::ptrdiff_t(n));
  }
  return out;
}

namespace {

const std::filesystem::path& ProcessFolder() {
  static const std::filesystem::path dir = [] {
    // The process id keeps fuzzers running side by side out of each other's files.
    auto d = std::filesystem::temp_directory_path() / ("qxfuzz-" + std::to_string(::getpid()));
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(ProcessFolder(), ec);
    });
    return d;
  }();
  return dir;
}

}  // namespace

std::filesystem::path FreshFolder(const std::string& name) {
  namespace fs = std::filesystem;
  const fs::path dir = ProcessFolder() / name;
  std::error_code ec;
  // The same name gives the same path, so files from the previous input are gone and cannot affect
  // this one. The error code form avoids an exception.
  fs::remove_all(dir, ec);
  for (const std::string& folder : DataSetFolders()) fs::create_directories(dir / folder);
  return dir;
}

void WriteFiles(const std::filesystem::path& folder, const Bundle& files) {
  for (const auto& [name, bytes] : files) WriteWholeFile((folder / name).string(), bytes);
}

const std::filesystem::path& DemoFolder() {
  static const std::filesystem::path dir = [] {
    // The name "demo" is taken: another FreshFolder call with it would empty the generated set.
    const auto d = FreshFolder("demo");
    gen::Generate(d.string(), {1, gen::DataSize::Small});
    return d;
  }();
  return dir;
}

const Bundle& DemoFiles() {
  static const Bundle files = [] {
    Bundle b;
    // Held in memory, so targets can copy and alter the set without reading the disk for each
    // input. The detail sheet's two files are not included.
    for (const std::string& name : DataSetFiles()) b[name] = ReadWholeFile((DemoFolder() / name).string());
    return b;
  }();
  return files;
}

}  // namespace qx::fuzz
