#include "mapdata/data_set.h"

#include <algorithm>
#include <filesystem>

#include "classifier/classifier_files.h"
#include "mapdata/map_header.h"

namespace qx {

std::array<std::string, 2> DataSetFolders() {
  auto folder = [](const std::string& base) { return base.substr(0, base.rfind('/')); };
  return {folder(kClassifierBase), folder(kDataBase)};
}

bool IsDetailSheetCode(const std::string& code) {
  auto sheetChar = [](char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); };
  return code.size() == 2 && sheetChar(code[0]) && sheetChar(code[1]) && code != kOverviewMapCode;
}

std::vector<std::string> DetailSheetCodes(const std::string& base) {
  namespace fs = std::filesystem;
  const fs::path basePath(base);
  const std::string objects = ObjectFileName(basePath.filename().string(), "");
  const std::string data = DataFileName(basePath.filename().string(), "");
  fs::path dir = basePath.parent_path();
  if (dir.empty()) dir = ".";
  std::vector<std::string> codes;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    for (const std::string& prefix : {objects, data}) {
      if (name.size() != prefix.size() + 2 || name.compare(0, prefix.size(), prefix) != 0) continue;
      const std::string code = name.substr(prefix.size());
      if (IsDetailSheetCode(code)) codes.push_back(code);
    }
  }
  std::sort(codes.begin(), codes.end());
  codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
  return codes;
}

std::string CityIndexFileName(const std::string& base) { return base + ".2"; }
std::string CityNamesFileName(const std::string& base) { return base + ".3"; }

const std::array<std::string, kDataSetFileCount>& DataSetFiles() {
  static const std::array<std::string, kDataSetFileCount> files = [] {
    std::array<std::string, kDataSetFileCount> f;
    std::size_t n = 0;
    for (const char* ext : kClassifierExtensions) f[n++] = std::string(kClassifierBase) + ext;
    for (const char* code : {kMainMapCode, kOverviewMapCode}) {
      f[n++] = ObjectFileName(kDataBase, code);
      f[n++] = DataFileName(kDataBase, code);
    }
    f[n++] = CityIndexFileName(kDataBase);
    f[n++] = CityNamesFileName(kDataBase);
    return f;
  }();
  return files;
}

}  // namespace qx
