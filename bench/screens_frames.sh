#!/bin/sh
# The game's screens played through under Xvfb at 1280x720 with frame pacing
# off (Mesa's software rasteriser when there is no GPU): per screen the
# median and 95th-percentile frame times and the median processor time a
# frame takes (every thread), the stall round every change of screen and
# the resident memory after each of five fights.
#
#   bench/screens_frames.sh [BUILD_DIR] [RUNS]
#
# BUILD_DIR is a release build configured with -DQUORL_BENCH=ON (default
# build/bench); RUNS (default 1) plays the game that many times, one fresh
# process each. The game's log goes to BUILD_DIR/bench/screens_frames.log.
set -eu
"$(dirname "$0")/../scripts/install-deps" bench
build=${1:-build/bench}
runs=${2:-1}
cmake --build "$build" --target screens_frames >/dev/null
program="$PWD/$build/bench/screens_frames"
log="$PWD/$build/bench/screens_frames.log"
export SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null
run=1
while [ "$run" -le "$runs" ]; do
  echo "run $run"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$program" 2>"$log"
  run=$((run + 1))
done
