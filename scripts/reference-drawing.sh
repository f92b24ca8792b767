#!/usr/bin/env bash
# A reference drawing of an OpenStreetMap extract, made with GDAL's own tools only, to
# put beside what qxview draws of the same file and extent:
#
#   scripts/reference-drawing.sh PBF N1,E1,N2,E2 OUT.png [WxH] [EPSG]
#   build/app/qxview --data OUTDIR --size WxH --area N1,E1,N2,E2 --render v.png
#
# The extent is in metres of the importer's projection (north and east, as qxview's
# --area takes them; qxview --list-captions prints the view it drew as "# view ...").
# It is widened about its middle to the picture's shape, as the viewer widens a view.
# EPSG defaults to the one qximport's --crs auto picks: the UTM zone of the data's
# centre. Plain colours: land use pale, woods green, water blue, built-up areas beige,
# buildings dark red, roads grey to red by class, railways black.
#
# A developer tool: it needs gdal-bin (ogr2ogr, ogrinfo, gdal_create, gdal_rasterize,
# gdal_translate).
set -euo pipefail

if [ $# -lt 3 ]; then
  sed -n '2,14p' "$0" | sed 's/^# \{0,1\}//'
  exit 2
fi
pbf=$1
extent=$2
out=$3
size=${4:-1280x800}
epsg=${5:-}
for tool in ogr2ogr ogrinfo gdal_create gdal_rasterize gdal_translate; do
  command -v "$tool" >/dev/null || { echo "reference-drawing: $tool is missing (apt-get install gdal-bin)" >&2; exit 2; }
done
[ -r "$pbf" ] || { echo "reference-drawing: $pbf: cannot be read" >&2; exit 2; }

IFS=, read -r n1 e1 n2 e2 <<<"$extent"
IFS=x read -r width height <<<"$size"
if [ -z "${n2:-}" ] || [ -z "${e2:-}" ] || [ -z "${height:-}" ]; then
  echo "reference-drawing: the extent is N1,E1,N2,E2 and the size WxH" >&2
  exit 2
fi

if [ -z "$epsg" ]; then
  # The middle of the data's extent, as the importer takes it.
  read -r lon lat < <(ogrinfo -ro -so "$pbf" points 2>/dev/null |
    sed -n 's/^Extent: (\([-0-9.]*\), \([-0-9.]*\)) - (\([-0-9.]*\), \([-0-9.]*\)).*/\1 \2 \3 \4/p' |
    awk '{ print ($1 + $3) / 2, ($2 + $4) / 2 }')
  epsg=$(awk -v lon="$lon" -v lat="$lat" 'BEGIN { z = int((lon + 180) / 6) + 1; if (z > 60) z = 60;
                                                  printf "%d", (lat >= 0 ? 32600 : 32700) + z }')
fi

# The extent widened to the picture's shape about its middle.
read -r x0 y0 x1 y1 < <(awk -v n1="$n1" -v e1="$e1" -v n2="$n2" -v e2="$e2" -v w="$width" -v h="$height" 'BEGIN {
  if (n1 > n2) { t = n1; n1 = n2; n2 = t }
  if (e1 > e2) { t = e1; e1 = e2; e2 = t }
  cx = (e1 + e2) / 2; cy = (n1 + n2) / 2; dx = e2 - e1; dy = n2 - n1
  if (dx / w < dy / h) dx = dy * w / h; else dy = dx * h / w
  printf "%.2f %.2f %.2f %.2f\n", cx - dx / 2, cy - dy / 2, cx + dx / 2, cy + dy / 2 }')

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
margin=$(awk -v a="$x0" -v b="$x1" 'BEGIN { print (b - a) * 0.05 }')
ogr2ogr -q -f GPKG "$tmp/cut.gpkg" "$pbf" multipolygons lines -t_srs "EPSG:$epsg" \
  -spat "$(awk -v v="$x0" -v m="$margin" 'BEGIN{print v-m}')" "$(awk -v v="$y0" -v m="$margin" 'BEGIN{print v-m}')" \
  "$(awk -v v="$x1" -v m="$margin" 'BEGIN{print v+m}')" "$(awk -v v="$y1" -v m="$margin" 'BEGIN{print v+m}')" \
  -spat_srs "EPSG:$epsg" 2>"$tmp/ogr.log" || { cat "$tmp/ogr.log" >&2; exit 1; }

# A white RGB picture of the extent.
gdal_create -q -of GTiff -outsize "$width" "$height" -bands 3 -ot Byte -burn 255 -a_srs "EPSG:$epsg" \
  -a_ullr "$x0" "$y1" "$x1" "$y0" "$tmp/ref.tif"

# burn LAYER "R G B" WHERE: draws the features of LAYER that WHERE selects in one colour.
burn() {
  local layer=$1 rgb=$2 where=$3 r g b
  read -r r g b <<<"$rgb"
  gdal_rasterize -q -b 1 -b 2 -b 3 -burn "$r" -burn "$g" -burn "$b" -l "$layer" -where "$where" \
    "$tmp/cut.gpkg" "$tmp/ref.tif" 2>/dev/null || true
}
burn multipolygons "238 232 205" "landuse IN ('farmland','meadow','grass','vineyard','allotments','orchard')"
burn multipolygons "214 222 196" "natural IN ('heath','scrub','grassland')"
burn multipolygons "140 190 130" "landuse = 'forest' OR natural = 'wood'"
burn multipolygons "232 214 180" "landuse IN ('residential','commercial','retail') OR place IS NOT NULL AND place <> 'island'"
burn multipolygons "215 200 215" "landuse = 'industrial'"
burn multipolygons "150 190 230" "natural = 'water' OR waterway = 'riverbank' OR landuse IN ('reservoir','basin')"
burn multipolygons "160 70 60" "building IS NOT NULL AND building <> 'no'"
burn lines "90 140 220" "waterway IN ('river','canal','stream','ditch','drain')"
burn lines "40 80 200" "natural = 'coastline'"
burn lines "170 170 170" "highway IN ('footway','path','steps','pedestrian','service','track','cycleway','bridleway')"
burn lines "100 100 100" "highway IN ('residential','living_street','unclassified','tertiary','tertiary_link')"
burn lines "200 60 40" "highway IN ('secondary','secondary_link','primary','primary_link')"
burn lines "220 0 0" "highway IN ('trunk','trunk_link','motorway','motorway_link')"
burn lines "0 0 0" "railway IN ('rail','narrow_gauge')"
burn lines "150 0 150" "other_tags LIKE '%\"admin_level\"=>\"2\"%' AND other_tags LIKE '%\"boundary\"=>\"administrative\"%'"

gdal_translate -q -of PNG --config GDAL_PAM_ENABLED NO "$tmp/ref.tif" "$out"
echo "$out: $pbf, EPSG:$epsg, $x0,$y0 - $x1,$y1 (east, north), ${width}x${height}"
