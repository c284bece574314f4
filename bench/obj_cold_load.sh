#!/bin/sh
# Cold OBJ loads, the engine's reader beside tinyobjloader, on generated
# grids (obj_grid.h): one load per fresh process (obj_cold_load.cpp), many
# processes, the readers interleaved so that a busy shared machine weighs on
# both alike; medians.
#
#   bench/obj_cold_load.sh [BUILD_DIR] [RUNS] [SIDES...]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); RUNS the processes per reader and grid (default 15); SIDES
# the grids' sides (default 224: 100 352 triangles, 9.5 MB; 448 is four
# times that). With BEFORE=/path/to/another/obj_cold_load in the
# environment, that build's engine reader runs in the same turns too.
# PAUSE seconds (default 3) pass before each process, as between a user's
# loads: the system hands the pages a process frees back to the host after
# about 2 s, and a fresh page then costs a first touch again.
# Printed per grid and reader: the medians of the load's wall and CPU time,
# of load and release, of its minor page faults and of its peak resident
# megabytes, then the ratios of the medians to tinyobjloader's; first and
# last the machine's load, its transparent huge page setting and what the
# first write to a fresh 4 KB page costs (µs, a 64 MB block after a pause).
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
runs=${2:-15}
[ $# -gt 0 ] && shift
[ $# -gt 0 ] && shift
sides=${*:-224}
cmake --build "$build" --target obj_cold_load >/dev/null
program="$build/bench/obj_cold_load"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/graphics"

# The median of column $2 of file $1.
median() { awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

pause=${PAUSE:-3}
state() { sleep "$pause"; echo "load: $(cut -d' ' -f1-3 /proc/loadavg); huge pages: $(cat /sys/kernel/mm/transparent_hugepage/enabled); first touch $("$program" pages 64) us a page"; }
state
readers="quorl tinyobj"
[ -n "${BEFORE:-}" ] && readers="$readers before"
for side in $sides; do
  file="$work/graphics/grid$side.obj"
  "$program" write "$side" "$file"
  for reader in $readers; do : >"$work/$reader"; done
  for run in $(seq "$runs"); do
    for reader in $readers; do
      sleep "$pause"
      case $reader in
        before) "$BEFORE" quorl "$file" >>"$work/$reader" ;;
        *) "$program" "$reader" "$file" >>"$work/$reader" ;;
      esac
    done
  done
  for reader in $readers; do
    printf '%-8s %6s MB  load %8.2f ms (CPU %8.2f)  with release %8.2f ms (CPU %8.2f)  faults %7s  peak %6s MB\n' \
      "$reader" "$(median "$work/$reader" 2)" "$(median "$work/$reader" 3)" "$(median "$work/$reader" 4)" \
      "$(median "$work/$reader" 5)" "$(median "$work/$reader" 6)" "$(median "$work/$reader" 7)" \
      "$(median "$work/$reader" 8)"
  done
  for reader in $readers; do
    [ "$reader" = tinyobj ] && continue
    printf '%-8s / tinyobj: load %s (CPU %s), with release %s (CPU %s)\n' "$reader" \
      "$(echo "scale=2; $(median "$work/$reader" 3) / $(median "$work/tinyobj" 3)" | bc -l)" \
      "$(echo "scale=2; $(median "$work/$reader" 4) / $(median "$work/tinyobj" 4)" | bc -l)" \
      "$(echo "scale=2; $(median "$work/$reader" 5) / $(median "$work/tinyobj" 5)" | bc -l)" \
      "$(echo "scale=2; $(median "$work/$reader" 6) / $(median "$work/tinyobj" 6)" | bc -l)"
  done
done
state
