#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the viewer need, when missing.
set -euo pipefail
packages=(build-essential cmake qt6-base-dev libgtest-dev libbenchmark-dev fonts-liberation)
# Qt's own buttons and dialogs in Russian, like the rest of the window.
packages+=(qt6-translations-l10n)
# The viewer writes its PNG pictures through zlib, several threads deflating at once.
packages+=(zlib1g-dev)
# The importer reads OpenStreetMap and GIS files through GDAL/OGR (with PROJ and GEOS);
# osmium-tool turns the tests' .osm fixtures into .osm.pbf.
packages+=(libgdal-dev osmium-tool)
# OpenStreetMap PBF files are read with libosmium (headers only) on every core.
packages+=(libosmium2-dev libprotozero-dev)
# The PNG benchmark compares the viewer's writer with libpng's at the same level.
packages+=(libpng-dev)
# The viewer shows the map's metres in degrees through PROJ, the library of coordinate
# transforms (the importer uses it through GDAL already).
packages+=(libproj-dev)
# clang and its compiler runtime (libFuzzer with the sanitizers) build the fuzz targets.
packages+=(clang libclang-rt-dev)
# clang-format checks that every source file keeps the committed layout.
packages+=(clang-format)
# The install test asks a desktop session (gio, with the mime and desktop databases
# that a package's triggers update) which programs open OpenStreetMap files.
packages+=(libglib2.0-bin shared-mime-info desktop-file-utils)
[ "${QX_WITH_XVFB:-0}" = 1 ] && packages+=(xvfb xauth)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
