#!/bin/sh
# One-off XML loads in fresh processes, the engine's document beside
# pugixml, on the menu-like page of parse_memory: medians of many runs,
# interleaved, so that the load of a shared machine falls on both alike.
#
#   bench/xml_cold_load.sh [BUILD_DIR] [RUNS] [MEGABYTES...]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); RUNS the processes per reader and size (default 15); the
# sizes default to 0.1 1 10. Each process makes the text, loads it once
# (page faults of fresh memory included), frees the tree and exits. A third
# reader, "none", makes the text and loads nothing: its median is taken off
# the others', leaving the load's own cost. Printed per size and reader:
# the medians of the process's CPU time (perf's task-clock, which counts the
# kernel's page faults too and is steadier than wall time on a busy
# machine), its wall time and its page faults, then the load's CPU time.
set -eu
build=${1:-build/bench}
runs=${2:-15}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
sizes=${*:-0.1 1 10}
cmake --build "$build" --target parse_memory >/dev/null
program="$build/bench/parse_memory"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

median() { sort -n "$1" | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

for megabytes in $sizes; do
  for run in $(seq "$runs"); do
    for reader in none xml pugixml; do
      perf stat -x, -e task-clock,page-faults -o "$work/stat" "$program" "$reader" page "$megabytes" >/dev/null
      awk -F, '/task-clock/ {print $1}' "$work/stat" >>"$work/$reader.cpu"
      awk -F, '/page-faults/ {print $1}' "$work/stat" >>"$work/$reader.faults"
      # Wall time from a second run that perf does not watch.
      start=$(date +%s%N)
      "$program" "$reader" page "$megabytes" >/dev/null
      echo $((($(date +%s%N) - start) / 1000)) >>"$work/$reader.wall"
    done
  done
  base=$(median "$work/none.cpu")
  for reader in xml pugixml; do
    cpu=$(median "$work/$reader.cpu")
    printf '%-8s %6s MB  cpu %9.2f ms  wall %9.2f ms  faults %7s  load cpu %8.2f ms\n' "$reader" "$megabytes" "$cpu" \
      "$(echo "$(median "$work/$reader.wall") / 1000" | bc -l)" "$(median "$work/$reader.faults")" \
      "$(echo "$cpu - $base" | bc -l)"
  done
  rm -f "$work"/*.cpu "$work"/*.wall "$work"/*.faults
done
