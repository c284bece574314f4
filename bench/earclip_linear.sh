#!/bin/sh
# How the ear clipper's whole work grows from 10,000 to 100,000 points when
# each size runs in a process of its own (earclip_bench's `EarClipAlone`,
# cases 8 and 9: the random comb outline), without the GLU check that
# `EarClip` makes first and whose heap the larger case would reuse. The two
# sizes alternate, each run pinned to one core; the medians of the CPU
# time per triangulation and their ratio are printed.
#
#   bench/earclip_linear.sh [BUILD_DIR] [ROUNDS] [CORE] [OTHER_PROGRAM]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/release); ROUNDS the processes per size (default 5); CORE the core
# to pin to (default 0). OTHER_PROGRAM, an earclip_bench of another build,
# runs interleaved with this one and gets its own line, for a before and
# after on the same load.
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/release}
rounds=${2:-5}
core=${3:-0}
other=${4:-}
cmake --build "$build" --target earclip_bench >/dev/null
programs="$build/bench/earclip_bench${other:+ $other}"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

# The CPU time of one triangulation, in µs, from benchmark's console line.
run() {
  taskset -c "$core" "$1" --benchmark_filter="^EarClipAlone/$2\$" 2>/dev/null |
    awk -v name="EarClipAlone/$2" '$1 == name { print $4 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

i=0
while [ "$i" -lt "$rounds" ]; do
  n=0
  for program in $programs; do
    for size in 8 9; do run "$program" "$size" >>"$out/$n.$size"; done
    n=$((n + 1))
  done
  i=$((i + 1))
done

printf '%-40s %14s %14s %8s\n' program "10,000 µs" "100,000 µs" ratio
n=0
for program in $programs; do
  small=$(median <"$out/$n.8")
  large=$(median <"$out/$n.9")
  printf '%-40s %14.0f %14.0f %7.1fx\n' "$program" "$small" "$large" "$(echo "$large / $small" | bc -l)"
  n=$((n + 1))
done
load=$(cut -d' ' -f1-3 /proc/loadavg)
echo "$rounds processes per size and program, core $core, load $load"
