#!/bin/sh
# Work per item of scaling_bench's warm scene and scenario cases, counted
# rather than timed: each case runs once under callgrind with its cache
# simulation, and the inclusive counts of the function the case times are
# divided by the item count. A cost that grows only through the memory
# hierarchy shows the same instructions per item at both sizes and more
# misses per item at the larger; a superlinear step shows more instructions.
#
#   bench/scaling_counts.sh [BUILD_DIR] [LL_BYTES]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); LL_BYTES the last-level cache simulated (default 2097152,
# one core's own second-level cache here; the shared cache is left to the
# other processes of a loaded machine).
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
ll=${2:-2097152}
cmake --build "$build" --target scaling_bench >/dev/null
program="$build/bench/scaling_bench"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

printf '%-17s %7s %9s %12s %12s\n' case items "Ir/item" "D1miss/item" "LLmiss/item"
# case, function the case times, sizes
while read -r name function sizes; do
  for n in $sizes; do
    file="$out/$name.$n"
    valgrind --tool=callgrind --cache-sim=yes --LL="$ll",16,64 --callgrind-out-file="$file" \
      "$program" --benchmark_filter="^BM_$name/$n/0\$" --benchmark_min_time=0 >/dev/null 2>&1
    # Columns: Ir Dr Dw I1mr D1mr D1mw ILmr DLmr DLmw, each "count (share)".
    callgrind_annotate --inclusive=yes "$file" | grep -F -m1 "$function" |
      sed 's/([^)]*)//g; s/???:.*//; s/,//g; s/ \. / 0 /g' |
      awk -v name="$name" -v n="$n" \
        '{ printf "%-17s %7d %9.0f %12.1f %12.1f\n", name, n, $1 / n, ($5 + $6) / n, ($8 + $9) / n }'
  done
done <<EOF
SceneNodes GRPSCENE::AddNode( 10000 100000
SceneNodesClear GRPSCENE::Clear( 10000 100000
SceneModels GRPSCENE::Add(GRPOBJECT 1000 10000
SceneModelsClear GRPSCENE::Clear( 1000 10000
Scenario BM_Scenario( 1000 10000
EOF
