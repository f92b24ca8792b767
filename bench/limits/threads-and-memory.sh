#!/bin/bash
# Renders the demo country as an ordinary user under a limit on processes (threads) and
# one on address space, the way a container or a shared host limits them, and prints a
# table: the limit, the exit status, the time, the first line the viewer said, and
# whether the picture is the one the same viewer renders without limits.
#
#   bash bench/limits/threads-and-memory.sh [QXVIEW [DATASET]]
#
# QXVIEW defaults to build/app/qxview, DATASET to the demo data set beside it. Run it as
# root: it hands the work to the user `nobody` (a limit on processes does not bind root)
# with a copy of the data set in a fresh folder under /tmp. Run by hand, not by ctest.
set -u

qxview=$(realpath "${1:-build/app/qxview}")
data=${2:-}
if [ -z "$data" ]; then
  for d in "$(dirname "$qxview")/demo" "$(dirname "$qxview")/../demo" /work/compare/before-sets/demo; do
    if [ -d "$d/data" ]; then data=$d; break; fi
  done
fi
[ -x "$qxview" ] || { echo "no viewer at $qxview" >&2; exit 2; }
[ -d "$data" ] || { echo "no data set (give one as the second argument)" >&2; exit 2; }
[ "$(id -u)" = 0 ] || { echo "run as root: the renders run as nobody under limits" >&2; exit 2; }

work=$(mktemp -d /tmp/qxlimits.XXXXXX)
trap 'rm -rf "$work"' EXIT
cp -r "$data" "$work/set"
chmod -R a+rwX "$work"
export QT_QPA_PLATFORM=offscreen
size=1280x800
huge=16000x16000

# run NAME SIZE PRLIMIT-OPTION...: one render as nobody; leaves NAME.png, NAME.err, NAME.rc
run() {
  local name=$1 sz=$2
  shift 2
  local t0 t1
  t0=$(date +%s.%N)
  timeout 60 setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit "$@" -- \
    "$qxview" --data "$work/set" --size "$sz" --render "$work/$name.png" >/dev/null 2>"$work/$name.err"
  echo $? >"$work/$name.rc"
  t1=$(date +%s.%N)
  echo "$t0 $t1" | awk '{printf "%.1f", $2 - $1}' >"$work/$name.time"
}

report() {
  local label=$1 name=$2 reference=$3 rc picture message
  rc=$(cat "$work/$name.rc")
  case $rc in
    124) rc="$rc (hung)" ;;
    134) rc="$rc (abort)" ;;
    139) rc="$rc (crash)" ;;
  esac
  if [ ! -s "$work/$name.png" ]; then
    picture=none
  elif [ -z "$reference" ]; then
    picture=-
  elif [ -n "$reference" ] && cmp -s "$work/$name.png" "$work/$reference.png"; then
    picture=same
  else
    picture=differs
  fi
  # The last thing said, less Qt's own warnings about threads it could not start.
  message=$(grep -v '^QThread::start' "$work/$name.err" | tail -1 | sed "s|$work/||")
  printf '%-16s %-12s %6ss  %-8s %s\n' "$label" "$rc" "$(cat "$work/$name.time")" "$picture" "$message"
}

echo "viewer: $qxview"
echo "data:   $data"
run unlimited $size
printf '%-16s %-12s %7s  %-8s %s\n' limit exit time picture message
report "none" unlimited ""
for n in $(seq 1 20); do
  run "nproc$n" $size --nproc=$n
  report "--nproc=$n" "nproc$n" unlimited
done
# The picture fits in 1.5 GB of address space, but little else does; in 1 GB it does not.
for as in 1500000000 1000000000; do
  run "huge-as$as" $huge --as=$as
  report "--as=$as" "huge-as$as" ""
done
