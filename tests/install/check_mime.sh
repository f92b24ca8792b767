#!/bin/sh
# Installs the build into a fresh prefix and checks that a desktop session using it
# knows OpenStreetMap files by name and by content, and offers qxview for them:
#   check_mime.sh BUILD_DIR WORK_DIR
# Exits 77 (skipped) when the desktop tools it asks are missing.
set -eu
build=$1
work=$2
for tool in gio update-mime-database update-desktop-database; do
  command -v "$tool" >/dev/null 2>&1 || { echo "skipped: $tool is not installed"; exit 77; }
done
rm -rf "$work"
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null
session() {
  env -i PATH="$prefix/bin:/usr/bin:/bin" HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" \
    XDG_CONFIG_HOME="$work/home/.config" XDG_DATA_DIRS="$prefix/share:/usr/share" "$@"
}
# What a package's triggers do on a user's machine.
session update-mime-database "$prefix/share/mime"
session update-desktop-database "$prefix/share/applications"
if command -v desktop-file-validate >/dev/null 2>&1; then
  desktop-file-validate --no-hints "$prefix/share/applications/qxview.desktop"
fi

files=$work/files
mkdir -p "$files" "$work/home"
# The start of a PBF file: the first block's header length, then its type.
printf '\000\000\000\016\012\011OSMHeader\030' >"$files/extract.osm.pbf"
printf '\000\000\000\016\012\011OSMHeader\030' >"$files/downloaded"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<osm version="0.6">\n</osm>\n' >"$files/small.osm"
printf '<?xml version="1.0" encoding="UTF-8"?>\n<osm version="0.6">\n</osm>\n' >"$files/saved-from-editor"

fail=0
expect_type() {
  got=$(session gio info -a standard::content-type "$files/$1" | sed -n 's/.*standard::content-type: //p')
  if [ "$got" != "$2" ]; then
    echo "FAIL: $1 is $got, not $2"
    fail=1
  fi
}
expect_type extract.osm.pbf application/x-osm-pbf
expect_type downloaded application/x-osm-pbf
expect_type small.osm application/vnd.openstreetmap.data+xml
expect_type saved-from-editor application/vnd.openstreetmap.data+xml
for type in application/x-osm-pbf application/vnd.openstreetmap.data+xml; do
  if ! session gio mime "$type" | grep -q '^[[:space:]]*qxview.desktop$'; then
    echo "FAIL: qxview is not among the programs for $type:"
    session gio mime "$type"
    fail=1
  fi
done
grep -q '^Exec=qxview %f$' "$prefix/share/applications/qxview.desktop" || {
  echo "FAIL: the desktop entry does not pass the opened file"
  fail=1
}
[ $fail -eq 0 ] && echo "OpenStreetMap files are known and open in qxview"
exit $fail
