// What the viewer can hand to the importer and where the importer is: the names of the
// files qximport reads, the folder a new data set is offered, the qximport program
// beside the viewer. No Qt: the command line uses it before Qt starts.
#pragma once

#include <string>

namespace qx {

// True when path's name ends the way a source of qximport does (.osm.pbf, .pbf, .osm,
// .gpkg, .shp, .geojson, .fgb; any case). The file is not looked at.
bool IsImportableName(const std::string& path);

// The file's name without its directory and without the source ending ("x.osm.pbf" ->
// "x"); the whole name when it has no known ending.
std::string ImportBaseName(const std::string& path);

// The folder offered for the data set made from source: beside it, named after it,
// one that does not exist yet ("x", else "x-2", "x-3", ...). When source's folder
// cannot be written, the same name inside fallbackDir instead.
std::string DefaultImportFolder(const std::string& source, const std::string& fallbackDir);

// The qximport program for a viewer in exeDir (ending with '/'): beside it when
// installed, or at tools/import/ of the build tree the viewer was built in; empty when
// neither is an executable file.
std::string FindImporter(const std::string& exeDir);

}  // namespace qx
