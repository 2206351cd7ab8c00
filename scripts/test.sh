#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Tests labelled "gui" open
# windows and run under a virtual X server.
#
# Every test runs once. Only a test labelled "realtime" (it depends on the
# machine keeping time: threads, timers, folder watching, serial-port timing,
# time-outs; see calvix_tests in cmake/CalvixTargets.cmake) gets a second run
# when it fails, and each such re-run is named in the log with its outcome.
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

ctest_options=(--test-dir "$build" --output-on-failure --timeout 300)
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
status=0
reruns=()

# run_group <selection> <realtime selection> <command prefix...>
# Runs the selected tests that are not labelled "realtime" once, then the
# selected "realtime" ones once, and then each "realtime" test that failed
# once more on its own. Selections are ctest label options.
run_group() {
  local once timed
  read -r -a once <<< "$1"
  read -r -a timed <<< "$2"
  shift 2
  local prefix=("$@")
  "${prefix[@]}" ctest "${ctest_options[@]}" -j "$jobs" "${once[@]}" || status=1

  rm -f "$failed_log"
  "${prefix[@]}" ctest "${ctest_options[@]}" -j "$jobs" --no-tests=ignore "${timed[@]}" || true
  [ -f "$failed_log" ] || return 0
  # A re-run writes the log anew.
  local first_failures
  first_failures="$(cat "$failed_log")"
  local line number name
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    number="${line%%:*}"
    name="${line#*:}"
    echo "RE-RUN: $name failed on its first run; it depends on real-time scheduling, running it once more."
    if "${prefix[@]}" ctest "${ctest_options[@]}" -I "$number,$number"; then
      echo "RE-RUN: $name passed on its second run (it failed once; see its first run above)."
      reruns+=("$name: failed, then passed on the second run")
    else
      echo "RE-RUN: $name failed again on its second run."
      reruns+=("$name: failed twice")
      status=1
    fi
  done <<< "$first_failures"
}

echo "Tests labelled realtime (a failure gets a second run): $(ctest --test-dir "$build" -N -L realtime | sed -n 's/^Total Tests: //p')"
run_group "-LE gui|realtime" "-L realtime -LE gui" env
# The toolkit's own allocations outlive the test programs that open windows.
run_group "-L gui -LE realtime" "-L gui -L realtime" \
  env ASAN_OPTIONS="detect_leaks=0" xvfb-run -a -s "-screen 0 1280x1024x24"
# The DPI-dependent GUI tests once more at 144 DPI: GTK takes its font
# resolution from GDK_DPI_SCALE (Xvfb's -dpi does not reach it).
env ASAN_OPTIONS="detect_leaks=0" GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144 xvfb-run -a -s "-screen 0 1280x1024x24" \
  ctest --test-dir "$build" -L gui -R '^(DpiScaling|GridFixture|SwatchRenderers)\.' --output-on-failure --timeout 300 || status=1

echo "Build took $((built - start)) s, tests $(( $(date +%s) - built )) s."
if [ "${#reruns[@]}" -eq 0 ]; then
  echo "Re-runs: none."
else
  echo "Re-runs (${#reruns[@]}):"
  printf '  %s\n' "${reruns[@]}"
fi
if [ "$status" -ne 0 ]; then
  echo "Some tests failed." >&2
fi
exit "$status"
