#include "mapdata/data_set.h"

#include "classifier/classifier_files.h"
#include "mapdata/map_header.h"

namespace qx {

std::array<std::string, 2> DataSetFolders() {
  auto folder = [](const std::string& base) { return base.substr(0, base.rfind('/')); };
  return {folder(kClassifierBase), folder(kDataBase)};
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
