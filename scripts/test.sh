#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks that every header compiles on its own,
# and runs every test. Tests labelled "gui" open windows: each of their
# programs runs on an X server of its own (tools/guitest), so they run beside
# all the others.
#
# Every test runs once. Only a test labelled "realtime" (it depends on the
# machine keeping time: threads, timers, folder watching, serial-port timing,
# time-outs; see calvix_tests in cmake/CalvixTargets.cmake) gets a second run
# when it fails, and each such re-run is named in the log with its outcome.
#
# Then the run command's own configuration (static, see scripts/run.sh) builds
# the program and the tests that run its start-up, and runs those.
#
# The seconds of each phase and the slowest tests are written to
# <build>/ci-times.txt and printed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

started=$(date +%s)
bash scripts/install-deps.sh
installed=$(date +%s)

build="${CALVIX_TEST_BUILD_DIR:-build-test}"
jobs="$(nproc)"
# The code under test is optimised as users get it; line tables (-g1) are
# all that the sanitizers' reports need, and the tests' own code is not
# optimised at all: most of the build's time went to both. The libraries
# are shared, so that each test program does not carry its own copy of
# everything it links (the build takes a quarter of the disk it took).
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCALVIX_TEST_COMPILE_OPTIONS="-O0;-g1" \
  -DCALVIX_SANITIZE=ON \
  -DCALVIX_SHARED_LIBS=ON \
  -DCMAKE_UNITY_BUILD=ON \
  -DCALVIX_BENCHMARKS=OFF \
  -DCALVIX_WARNINGS_AS_ERRORS=ON
# The compiler cache does not hash -Werror (it changes no object), and an
# object it serves replays its warnings without failing: a build whose log
# holds a warning fails here as the compiler would have.
refuse_warnings() {
  if grep -n -m 20 ': warning: ' "$1"; then
    echo "The build printed the warnings above; our code builds without any." >&2
    return 1
  fi
}
cmake --build "$build" -j "$jobs" 2>&1 | tee "$build/ci-build.log"
refuse_warnings "$build/ci-build.log"
built=$(date +%s)
# Each header alone in a source of its own: an include that a header needs
# and does not name fails here, not in a user's build.
cmake --build "$build" -j "$jobs" --target header_check
checked=$(date +%s)

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

ctest_options=(--test-dir "$build" --output-on-failure --timeout 300)
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
# run_group's build: set_ctest_build <folder> points it at another.
set_ctest_build() {
  ctest_options=(--test-dir "$1" --output-on-failure --timeout 300)
  failed_log="$1/Testing/Temporary/LastTestsFailed.log"
}
test_log="$build/ci-tests.log"
: > "$test_log"
status=0
reruns=()

# ctest with its output also in the test log, where the times are read.
run_ctest() {
  "$@" 2>&1 | tee -a "$test_log"
}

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
  run_ctest "${prefix[@]}" ctest "${ctest_options[@]}" -j "$jobs" "${once[@]}" || status=1

  rm -f "$failed_log"
  run_ctest "${prefix[@]}" ctest "${ctest_options[@]}" -j "$jobs" --no-tests=ignore "${timed[@]}" || true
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
    if run_ctest "${prefix[@]}" ctest "${ctest_options[@]}" -I "$number,$number"; then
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
run_group "-LE realtime" "-L realtime" env
# The DPI-dependent GUI tests once more at 144 DPI: GTK takes its font
# resolution from GDK_DPI_SCALE (Xvfb's -dpi does not reach it).
run_ctest env GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144 ctest "${ctest_options[@]}" -j "$jobs" -L gui \
  -R '^(DpiScaling|GridFixture|SwatchRenderers|GradientEditorTest)\.' || status=1
# Keys typed into a map's cells once more under a window manager, which
# hands the keyboard to a new window on its own time, as on a desktop.
run_ctest env CALVIX_WINDOW_MANAGER=openbox ctest "${ctest_options[@]}" -j "$jobs" -L gui \
  -R '^MetaGrid2\.AValueTypedKeyByKey' || status=1
# Dialogs placed before their first showing, likewise: a manager shows where
# the toolkit maps a window.
run_ctest env CALVIX_WINDOW_MANAGER=openbox ctest "${ctest_options[@]}" -j "$jobs" -L gui \
  -R '^DialogGeometry\.EveryShowingOpensWhereTheDialogWasPlaced' || status=1
# The connect's progress dialog, which a manager sizes below its minimum for
# a moment as it appears.
run_ctest env CALVIX_WINDOW_MANAGER=openbox ctest "${ctest_options[@]}" -j "$jobs" -L gui \
  -R '^BaudRateTest\.AsTheConnectDialogAppearsItsLogIsNeverSqueezed' || status=1
tested=$(date +%s)
# The port enumeration's thread tests once more under ThreadSanitizer, in a
# build of their own (the two sanitizers do not mix).
echo "ThreadSanitizer run of the port enumeration:"
tsan_log="$build/tsan.log"
if CALVIX_JOBS="$jobs" bash app/install/tests/tsan.sh "$build-tsan" > "$tsan_log" 2>&1; then
  tail -n 3 "$tsan_log"
else
  # The cause, not only the build's last words: the first errors and the end.
  grep -n -m 20 -E 'error|FAILED|WARNING: ThreadSanitizer' "$tsan_log" || true
  tail -n 40 "$tsan_log"
  echo "The ThreadSanitizer run of the port enumeration failed." >&2
  status=1
fi
cat "$tsan_log" >> "$test_log"
raced=$(date +%s)

# The program as users build it: scripts/run.sh's configuration (static
# libraries, optimised, no sanitizer, no unity build, no fault-injection
# table), here with the tests that run the program's own start-up. A static
# link drops what nothing refers to (class registrations) and folds classes
# of one name, which the shared build above never shows. Only those programs
# are built: the rest of the tests ran above. They carry no debug
# information, which changes nothing of what is linked: with it each program
# took half a gigabyte, and compiling and linking it most of this phase.
static_build="${CALVIX_STATIC_BUILD_DIR:-$build-static}"
static_programs=(calvix gui_test_launcher program_registries_tests workbench_path_tests command_line_files_tests
  workspace_restart_tests mediator_gui_tests logs_path_tests)
static_tests='^(ProgramRegistries|WorkbenchPath|CommandLineFiles|WorkspaceRestart|ConnectEndToEnd|LogsPath)\.'
echo "The run command's static build and its path tests:"
mkdir -p "$static_build"
static_log="$static_build/ci-build.log"
if cmake -S . -B "$static_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVIX_TESTS=ON \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" \
  -DCALVIX_FAULT_INJECTION=OFF -DCALVIX_WARNINGS_AS_ERRORS=ON \
  > "$static_log" 2>&1 &&
  cmake --build "$static_build" -j "$jobs" --target "${static_programs[@]}" >> "$static_log" 2>&1 &&
  refuse_warnings "$static_log"; then
  static_built=$(date +%s)
  set_ctest_build "$static_build"
  run_group "-R $static_tests -LE realtime" "-R $static_tests -L realtime" env
  set_ctest_build "$build"
else
  static_built=$(date +%s)
  grep -n -m 20 -E 'error|FAILED' "$static_log" || true
  tail -n 40 "$static_log"
  echo "The static build of the run command's configuration failed." >&2
  status=1
fi
static_tested=$(date +%s)

{
  echo "Seconds: installing $((installed - started)), building $((built - installed)), header check $((checked - built)), testing $((tested - checked)), ThreadSanitizer run $((raced - tested)), static build $((static_built - raced)), its tests $((static_tested - static_built))."
  # A full disk fails a compile with a message that names no disk.
  echo "Disk: the builds take $(du -sh "$build" "$build-tsan" "$static_build" 2>/dev/null | awk '{printf "%s%s %s", sep, $1, $2; sep = ", "}'); free: $(df -h --output=avail "$build" | tail -n 1 | tr -d ' ')."
  echo "The 20 slowest test runs (seconds):"
  # ctest's result lines: "  12/345 Test  #67: Suite.Name ....   Passed    1.23 sec"
  awk '/ Test +#[0-9]+: / {
         name = ""; time = "";
         for (i = 1; i <= NF; i++) { if ($i ~ /^#[0-9]+:$/) name = $(i + 1); if ($i == "sec") time = $(i - 1) }
         if (name != "" && time != "") printf "%10.2f  %s\n", time, name }' "$test_log" |
    sort -rn | awk 'NR <= 20'  # reads to the end: head would fail the pipe
} > "$build/ci-times.txt"
cat "$build/ci-times.txt"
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
