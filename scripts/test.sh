#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Tests labelled "gui" open
# windows and run under a virtual X server.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

bash scripts/install-deps.sh

build="${CALVIX_TEST_BUILD_DIR:-build-test}"
jobs="$(nproc)"
start=$(date +%s)
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCALVIX_SANITIZE=ON \
  -DCMAKE_UNITY_BUILD=ON
cmake --build "$build" -j "$jobs"
built=$(date +%s)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# Tests of threads, timers and folder watching wait on real time; with every
# core busy one may miss its moment, so a failed test gets one more run
# (a test that fails twice fails the run).
status=0
ctest --test-dir "$build" -LE gui -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2 || status=1
# The toolkit's own allocations outlive the test programs that open windows.
ASAN_OPTIONS="detect_leaks=0" xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" -L gui -j "$jobs" --output-on-failure --timeout 300 --repeat until-pass:2 || status=1

echo "Build took $((built - start)) s, tests $(( $(date +%s) - built )) s."
if [ "$status" -ne 0 ]; then
  echo "Some tests failed." >&2
fi
exit "$status"
