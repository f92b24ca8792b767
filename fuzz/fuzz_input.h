// What every fuzz target shares: a fuzz input read as a bundle of named data files,
// written into a scratch folder of the process, and the small demo data set for the
// files a target does not take from its input.
//
// A bundle is a sequence of records: one byte naming the file (its index in
// DataSetFiles() and then the object and data files of the detail sheet
// kFuzzSheetCode, modulo their number), a 16-bit little-endian length and that many
// bytes (fewer when the input ends). A file named twice keeps its last record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "mapdata/data_set.h"

namespace qx::fuzz {

using Bundle = std::map<std::string, std::vector<std::uint8_t>>;
inline constexpr char kFuzzSheetCode[] = "01";

Bundle ReadBundle(const std::uint8_t* data, std::size_t size);
std::vector<std::uint8_t> WriteBundle(const Bundle& files);

// A folder of this process, emptied (class/ and data/ made again) on every call.
std::filesystem::path FreshFolder(const std::string& name);
// Writes the bundle's files under folder (class/ and data/ exist).
void WriteFiles(const std::filesystem::path& folder, const Bundle& files);

// The small demo data set, generated once per process; its files by bundle name.
const std::filesystem::path& DemoFolder();
const Bundle& DemoFiles();

}  // namespace qx::fuzz
