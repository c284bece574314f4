#!/bin/sh
# The JSON reader beside RapidJSON on documents shaped like the well-known
# public ones (make_public_json.py: coordinates, catalog, timeline, each
# minified and indented with spaces) and on json_bench's card data: one
# parse per fresh process (parse_memory), the two readers interleaved RUNS
# times, and the medians of each reader's time and peak bytes per byte.
#
#   bench/json_public.sh [BUILD_DIR] [MEGABYTES] [RUNS]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); MEGABYTES the size of each minified document (default 1);
# RUNS defaults to 5.
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
megabytes=${2:-1}
runs=${3:-5}
here=$(dirname "$0")
cmake --build "$build" --target parse_memory >/dev/null
program="$build/bench/parse_memory"
folder=$(mktemp -d /tmp/quorlpublicjsonXXXXXX)
trap 'rm -rf "$folder"' EXIT
python3 "$here/make_public_json.py" "$folder" "$megabytes"

# The median of the numbers on standard input.
median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

printf '%-28s %8s %10s %10s %8s %8s %8s %8s\n' document MB "ours ms" "Rapid ms" ratio "ours B/B" "Rapid B/B" ratio
for document in cards coordinates coordinates-indented catalog catalog-indented timeline timeline-indented; do
  if [ "$document" = cards ]; then shape=cards; else shape="$folder/$document.json"; fi
  : >"$folder/json.runs"
  : >"$folder/rapidjson.runs"
  i=0
  while [ "$i" -lt "$runs" ]; do
    for reader in json rapidjson; do "$program" "$reader" "$shape" "$megabytes" >>"$folder/$reader.runs"; done
    i=$((i + 1))
  done
  # Columns of a line: ... N MB ... B/B ... TIME s
  size=$(awk '{for (i = 1; i <= NF; i++) if ($i == "MB") {print $(i - 1); exit}}' "$folder/json.runs")
  field() { awk -v unit="$2" '{for (i = 1; i <= NF; i++) if ($i == unit) print $(i - 1)}' "$folder/$1.runs" | median; }
  oursTime=$(field json s)
  rapidTime=$(field rapidjson s)
  oursBytes=$(field json B/B)
  rapidBytes=$(field rapidjson B/B)
  awk -v d="$document" -v m="$size" -v ot="$oursTime" -v rt="$rapidTime" -v ob="$oursBytes" -v rb="$rapidBytes" \
    'BEGIN {printf "%-28s %8.2f %10.2f %10.2f %7.2fx %8.2f %8.2f %7.2fx\n", d, m, ot * 1000, rt * 1000, ot / rt, ob, rb, ob / rb}'
done
