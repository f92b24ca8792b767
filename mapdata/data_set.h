// Where a data set keeps its files below its folder: the classifier under class/qx,
// the main map (code "()"), the overview map (code "vv") and the city index under
// data/qx. The viewer, its load check, the generator, the inspector and the importer
// all find the files from here.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qx {

inline constexpr char kClassifierBase[] = "class/qx";
inline constexpr char kDataBase[] = "data/qx";
inline constexpr char kMainMapCode[] = "()";
inline constexpr char kOverviewMapCode[] = "vv";

// The codes of the detail sheets beside the main map at base ("dir/data/qx"): every
// object file base.A<code> or data file base.B<code> whose code is two characters of 0-9
// and A-Z, except the overview's, in ascending order of the code, each once. A sheet of
// which one file is missing is listed too, so that opening it can say what is missing.
std::vector<std::string> DetailSheetCodes(const std::string& base);
// Whether code names a detail sheet (two characters of 0-9, A-Z; not the overview's).
bool IsDetailSheetCode(const std::string& code);

// The folders of a data set's files ("class", "data"), to make before writing one.
std::array<std::string, 2> DataSetFolders();

// The city index of the maps at base: object number -> name number, and the names.
std::string CityIndexFileName(const std::string& base);
std::string CityNamesFileName(const std::string& base);

// Every file of a data set, in a fixed order: the classifier's seven, the main map's
// object and data files, the overview's, the city index's two.
enum class DataSetFile : std::size_t {
  ClassTable,
  ClassAttrs,
  ValueTexts,
  ClassCans,
  SymbolTable,
  AttrTable,
  ClassNames,
  MainObjects,
  MainData,
  OverviewObjects,
  OverviewData,
  CityIndex,
  CityNames,
};
inline constexpr std::size_t kDataSetFileCount = 13;

// The files relative to the data set's folder ("class/qx.dat" ...), by DataSetFile.
const std::array<std::string, kDataSetFileCount>& DataSetFiles();
inline const std::string& DataSetFileName(DataSetFile f) { return DataSetFiles()[std::size_t(f)]; }

}  // namespace qx
