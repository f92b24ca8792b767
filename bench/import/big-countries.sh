#!/bin/bash
# Imports OpenStreetMap countries of growing size and prints one row per tool and file:
# wall time, peak memory (resident, /usr/bin/time -v), cores used ((user+sys)/wall),
# seconds per million nodes, and the load of the machine when the run began (uptime's
# one-minute figure: the machine may be shared). Beside qximport it times
# `ogr2ogr -f GPKG` and `osmium cat` of the same file, the yardsticks of reading it.
#
#   bash bench/import/big-countries.sh QXIMPORT WORKDIR FILE.osm.pbf...
#
# The files are made beforehand, e.g. for about 12, 20, 50 and 100 million nodes:
#   qxsample c12.osm --size 5.75 --detail 2 && osmium cat c12.osm -o c12.osm.pbf
#   (sizes 7.4, 11.7 and 16.5 for the others). The node count comes from
#   `osmium fileinfo -e`. Run by hand, not by ctest; it needs several GB of disk in WORKDIR.
set -u
qximport=$(realpath "$1")
work=$2
shift 2
mkdir -p "$work"
printf '%-14s %-8s %8s %9s %9s %6s %10s %6s\n' file tool nodes_M wall_s peak_MiB cores s_per_Mn load
run() {  # run FILE TOOL COMMAND...: one timed run, one row
  local file=$1 tool=$2 nodes=$3
  shift 3
  local load log
  load=$(cut -d' ' -f1 /proc/loadavg)
  log="$work/$(basename "$file").$tool.time"
  /usr/bin/time -v "$@" >"$log.out" 2>"$log"
  local rc=$?
  local wall user sys rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {n = split($2, a, ":"); s = 0; for (i = 1; i <= n; ++i) s = s * 60 + a[i]; print s}' "$log")
  user=$(awk -F': ' '/User time/ {print $2}' "$log")
  sys=$(awk -F': ' '/System time/ {print $2}' "$log")
  rss=$(awk -F': ' '/Maximum resident/ {print $2}' "$log")
  awk -v f="$(basename "$file")" -v t="$tool" -v n="$nodes" -v w="$wall" -v u="$user" -v s="$sys" \
      -v r="$rss" -v l="$load" -v rc="$rc" 'BEGIN {
        printf "%-14s %-8s %8.1f %9.1f %9.0f %6.2f %10.3f %6s%s\n", f, t, n / 1e6, w, r / 1024,
               (u + s) / (w > 0 ? w : 1), w / (n / 1e6), l, (rc == 0 ? "" : "  exit " rc) }'
}
for f in "$@"; do
  nodes=$(osmium fileinfo -e -g data.count.nodes "$f")
  rm -rf "$work/set" "$work/out.gpkg" "$work/cat.osm.pbf"
  run "$f" qximport "$nodes" "$qximport" -o "$work/set" "$f"
  rm -rf "$work/set"
  run "$f" ogr2ogr "$nodes" ogr2ogr -f GPKG "$work/out.gpkg" "$f"
  rm -f "$work/out.gpkg"
  run "$f" osmium "$nodes" osmium cat -o "$work/cat.osm.pbf" --overwrite "$f"
  rm -f "$work/cat.osm.pbf"
done
