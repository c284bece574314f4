#!/bin/sh
# Cold XML loads, the engine's document beside pugixml, on the menu-like
# page of parse_memory: one load per fresh process (xml_cold_load.cpp),
# many processes, the two readers interleaved so that a busy shared machine
# weighs on both alike; medians.
#
#   bench/xml_cold_load.sh [BUILD_DIR] [RUNS] [MEGABYTES...]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); RUNS the processes per reader and size (default 21); the
# sizes default to 0.1 1 10 (a load takes at most 64 MB of text). Printed
# per size and reader: the medians of the load-and-release time, of its
# minor page faults and of its peak bytes per byte of text, and the time
# ratio to pugixml.
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
runs=${2:-21}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
sizes=${*:-0.1 1 10}
cmake --build "$build" --target xml_cold_load >/dev/null
program="$build/bench/xml_cold_load"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The median of column $2 of file $1.
median() { awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for megabytes in $sizes; do
  : >"$work/xml"
  : >"$work/pugixml"
  for run in $(seq "$runs"); do
    for reader in xml pugixml; do "$program" "$reader" "$megabytes" >>"$work/$reader"; done
  done
  ours=$(median "$work/xml" 3)
  theirs=$(median "$work/pugixml" 3)
  for reader in xml pugixml; do
    printf '%-8s %6s MB  load+release %9.3f ms  faults %7s  peak %5s B/B\n' "$reader" "$megabytes" \
      "$(median "$work/$reader" 3)" "$(median "$work/$reader" 4)" "$(median "$work/$reader" 5)"
  done
  printf '         ratio %s\n' "$(echo "scale=2; $ours / $theirs" | bc -l)"
done
