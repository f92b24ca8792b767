#include "app/import_files.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <string_view>
#include <system_error>

namespace qx {
namespace {

namespace fs = std::filesystem;

// Longest first: "x.osm.pbf" loses ".osm.pbf", not only ".pbf".
constexpr std::array<std::string_view, 7> kEndings = {".osm.pbf", ".geojson", ".gpkg", ".pbf",
                                                      ".osm",     ".shp",     ".fgb"};

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

// The length of name's source ending, 0 when it has none. A name that is only the
// ending (".osm") has no base to name a folder after and counts as none.
std::size_t EndingLength(const std::string& name) {
  const std::string lower = Lower(name);
  for (std::string_view ending : kEndings)
    if (lower.size() > ending.size() && lower.ends_with(ending)) return ending.size();
  return 0;
}

bool FreeName(const fs::path& p) {
  std::error_code ec;
  return !fs::exists(fs::symlink_status(p, ec));
}

}  // namespace

bool IsImportableName(const std::string& path) {
  return EndingLength(fs::path(path).filename().string()) > 0;
}

std::string ImportBaseName(const std::string& path) {
  const std::string name = fs::path(path).filename().string();
  return name.substr(0, name.size() - EndingLength(name));
}

std::string DefaultImportFolder(const std::string& source, const std::string& fallbackDir) {
  fs::path dir = fs::absolute(fs::path(source)).parent_path();
  if (::access(dir.c_str(), W_OK | X_OK) != 0) dir = fallbackDir;
  std::string base = ImportBaseName(source);
  if (base.empty()) base = "map";
  fs::path candidate = dir / base;
  for (int n = 2; !FreeName(candidate) && n < 1000; ++n) candidate = dir / (base + "-" + std::to_string(n));
  return candidate.lexically_normal().string();
}

std::string FindImporter(const std::string& exeDir) {
  const fs::path here(exeDir);
  for (const fs::path& p : {here / "qximport", here / ".." / "tools" / "import" / "qximport"}) {
    std::error_code ec;
    if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p.lexically_normal().string();
  }
  return {};
}

}  // namespace qx
