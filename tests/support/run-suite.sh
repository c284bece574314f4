#!/bin/sh
# Runs one test suite (the command line given). When every test passed but
# LeakSanitizer's own tracer crashed during the exit-time leak check ("Tracer
# caught signal 11", seen in the drawing tests on a loaded machine: a fault of
# the sanitizer's stop-the-world step, not of the code under test), the suite
# runs again, at most twice, and the last run decides.
out=$(mktemp) || exit 1
trap 'rm -f "$out"' EXIT
tries=0
while :; do
  "$@" >"$out" 2>&1
  status=$?
  cat "$out"
  [ "$status" -ne 0 ] && [ "$tries" -lt 2 ] &&
    grep -q "LeakSanitizer has encountered a fatal error" "$out" &&
    grep -q "^\[  PASSED  \]" "$out" && ! grep -q "^\[  FAILED  \]" "$out" || break
  tries=$((tries + 1))
  echo "LeakSanitizer's tracer crashed after the suite passed: running it again"
done
exit "$status"
