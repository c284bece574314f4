#!/bin/sh
# Peak memory per byte of text of the JSON and XML readers beside nlohmann,
# RapidJSON, simdjson and pugixml, each figure from a fresh process (see
# parse_memory.cpp).
#
#   bench/parse_memory.sh [BUILD_DIR] [MEGABYTES]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); MEGABYTES the size of every document (default 16).
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
megabytes=${2:-16}
cmake --build "$build" --target parse_memory >/dev/null
program="$build/bench/parse_memory"
for shape in digits deep strings game cards; do
  for reader in json nlohmann rapidjson simdjson; do "$program" "$reader" "$shape" "$megabytes"; done
done
for shape in tiny mixed attributes page osm; do
  for reader in xml pugixml xml-read pugixml-read; do "$program" "$reader" "$shape" "$megabytes"; done
done
