// The seven files of a classifier, by the extension each adds to the classifier's base
// path: the reader, the writer and the checks of a data set name them from here.
#pragma once

#include <array>

namespace qx {

inline constexpr char kClassTableExt[] = ".dat";   // class records
inline constexpr char kClassAttrsExt[] = ".atr";   // attributes per class
inline constexpr char kValueTextsExt[] = ".acd";   // texts of coded attribute values
inline constexpr char kClassCansExt[] = ".can";    // eight bytes per class
inline constexpr char kSymbolTableExt[] = ".ras";  // point symbols
inline constexpr char kAttrTableExt[] = ".atn";    // attribute records
inline constexpr char kClassNamesExt[] = ".txt";   // class names, one per CR LF line

inline constexpr std::array<const char*, 7> kClassifierExtensions{
    kClassTableExt,  kClassAttrsExt, kValueTextsExt, kClassCansExt,
    kSymbolTableExt, kAttrTableExt,  kClassNamesExt};

}  // namespace qx
