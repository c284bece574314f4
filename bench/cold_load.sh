#!/bin/sh
# One-off loads in fresh processes: time and peak memory of a single parse
# (tree made and freed, page faults of fresh memory included) for the JSON
# reader beside RapidJSON, simdjson and nlohmann on json_bench's card data,
# and the XML document beside pugixml on a menu-like page, at several sizes.
#
#   bench/cold_load.sh [BUILD_DIR] [MEGABYTES...]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); the sizes default to 0.1 1 10 100. Each line is one process
# (see parse_memory.cpp for its columns); /usr/bin/time -v adds the
# process's own maximum resident size, text included.
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
[ $# -gt 0 ] && shift
sizes=${*:-0.1 1 10 100}
cmake --build "$build" --target parse_memory >/dev/null
program="$build/bench/parse_memory"
run() {
  /usr/bin/time -f "    process max RSS %M KB, %e s" "$program" "$@"
}
for megabytes in $sizes; do
  for reader in json rapidjson simdjson nlohmann; do run "$reader" cards "$megabytes"; done
  for reader in xml pugixml; do run "$reader" page "$megabytes"; done
done
