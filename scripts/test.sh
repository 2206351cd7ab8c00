#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, checks that every header compiles on its own
# and that every benchmark program builds, and runs every test. Tests
# labelled "gui" open windows: each of their programs runs on an X server of
# its own (tools/guitest), so they run beside all the others.
#
# Every test runs once, all side by side. Only a test labelled "realtime" (it
# depends on the machine keeping time: threads, timers, folder watching,
# serial-port timing, time-outs; see calvix_tests in
# cmake/CalvixTargets.cmake) or "gui" (its windows wait on the X server and
# the window manager) gets a second run when it fails; a failure of the
# second run is final. Each second run is named in a "RE-RUN:" line and again
# in the summary at the end, with the output of its first failure, so that a
# flaky test is seen and mended rather than hidden.
#
# While the tests run, the header check, a ThreadSanitizer build and the run
# command's own configuration (static, see scripts/run.sh) compile beside
# them at the lowest priority; then the ThreadSanitizer tests and the tests
# that run the program's start-up in the static build run. When the
# registrations before main changed (cmake/registrations.txt), the whole
# suite runs in the static build as well.
#
# The seconds of each phase and the slowest tests are written to
# <build>/ci-times.txt (and <build>/ci-phases.txt) and printed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"

started=$(date +%s)
bash scripts/install-deps.sh
installed=$(date +%s)

build="${CALVIX_TEST_BUILD_DIR:-build-test}"
# shellcheck source=scripts/compile-jobs.sh
source "$root/scripts/compile-jobs.sh"
# The cores this run may use, for the tests; the compile jobs also fit the
# memory free (the largest compile of this build, a program run's test
# source, holds up to 1.55 GB).
cores="$(nproc)"
compile_mb=1600
jobs="$(compile_jobs "$compile_mb")"
compile_jobs_said "$jobs" "$compile_mb"
# The code under test is optimised as users get it; line tables (-g1) are
# all that the sanitizers' reports need, and the tests' own code is not
# optimised at all: most of the build's time went to both. The tests' own
# code is glue around the code under test: it keeps AddressSanitizer, but
# not the undefined-behaviour checks, which took a third of its compile
# time; the libraries under test keep both. The libraries
# are shared, so that each test program does not carry its own copy of
# everything it links (the build takes a quarter of the disk it took).
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" \
  -DCALVIX_TEST_COMPILE_OPTIONS="-O0;-g1;-fno-sanitize=undefined" \
  -DCALVIX_SANITIZE=ON \
  -DCALVIX_SHARED_LIBS=ON \
  -DCMAKE_UNITY_BUILD=ON \
  -DCALVIX_BENCHMARKS=ON \
  -DCALVIX_BENCHMARKS_ON_DEMAND=ON \
  -DCALVIX_HEADER_CHECK_OWN_SOURCES=ON \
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
# Three more builds compile while the tests run, at the lowest priority and
# with a quarter of the cores each at most: the header check, the
# ThreadSanitizer build and the run command's static configuration. They
# take what the tests leave of the machine (a GUI test waits on its X server
# and its windows much of the time), and their tests run after the others.
# Each is given its jobs as it starts, from the memory free then, which the
# build and the tests beside it hold part of; one that the memory does not
# hold a compile of yet waits for it in its own process, and does not start
# below it. A build still going (or still waiting) when the tests end is
# stopped and finished with as many jobs as the machine holds then.
# start_side_build <pid variable> <log> <builds starting together>
# <command...>: the command beside the tests with CALVIX_JOBS set to its
# jobs, a quarter of the cores at most.
start_side_build() {
  local variable="$1" log="$2" builds="$3" quarter=$(( (cores + 3) / 4 ))
  shift 3
  if [ -n "${CALVIX_BACKGROUND_JOBS:-}" ]; then
    start_beside "$variable" "$log" env CALVIX_JOBS="$CALVIX_BACKGROUND_JOBS" "$@"
    return
  fi
  if [ -n "${CALVIX_JOBS:-}" ]; then
    start_beside "$variable" "$log" env CALVIX_JOBS="$(( jobs < quarter ? jobs : quarter ))" "$@"
    return
  fi
  # Two gigabytes stay for the tests and whatever else runs.
  start_beside "$variable" "$log" bash "$root/scripts/compile-jobs.sh" when-memory-holds "$compile_mb" 2048 "$builds" \
    "$quarter" "$@"
}
# now_jobs: the jobs of a build finished after the tests.
now_jobs() {
  compile_jobs "$compile_mb"
}
# start_beside <pid variable> <log> <command...>: in a process group of its own.
start_beside() {
  local variable="$1" log="$2"
  shift 2
  setsid nice -n 19 "$@" > "$log" 2>&1 &
  printf -v "$variable" '%s' "$!"
}
# finish_beside <pid> <log> <command...>: waits for a build started beside
# the tests; one still going is stopped and the command finishes it.
finish_beside() {
  local pid="$1" log="$2"
  shift 2
  kill -TERM -- "-$pid" 2> /dev/null || true
  local finished=0
  wait "$pid" && finished=1
  # Until the build's own ninja has gone too: two in one folder would spoil
  # its logs.
  while kill -0 -- "-$pid" 2> /dev/null; do sleep 0.2; done
  [ "$finished" = 0 ] || return 0
  echo "(finished with every job after the tests)" >> "$log"
  "$@" >> "$log" 2>&1
}

# The program as users build it: scripts/run.sh's configuration (static
# libraries, optimised, no sanitizer, no unity build, no fault-injection
# table), here with the tests that run the program's own start-up. A static
# link drops what nothing refers to (class registrations) and folds classes
# of one name, which the shared build above never shows. Only those programs
# are built: the rest of the tests ran above. They carry no debug
# information, which changes nothing of what is linked: with it each program
# took half a gigabyte, and compiling and linking it most of this phase.
# The tests' own code is not optimised here either, as in the test build:
# it is glue around the code under test, links the same, and GCC 12's
# optimiser reads copies of the standard library's strings inlined into it
# as running out of bounds, which fails a build with warnings as errors.
# When the registrations differ from the ones the whole suite last passed
# with in this configuration (cmake/registrations.txt), or with
# CALVIX_STATIC_FULL_SUITE=1, every test program is built and the whole
# suite runs here as well.
static_build="${CALVIX_STATIC_BUILD_DIR:-$build-static}"
static_programs=(calvix gui_test_launcher program_registries_tests workbench_path_tests command_line_files_tests
  workspace_restart_tests mediator_gui_tests logs_path_tests)
static_tests='^(ProgramRegistries|WorkbenchPath|CommandLineFiles|WorkspaceRestart|ConnectEndToEnd|LogsPath)\.'
recorded_registrations="$root/cmake/registrations.txt"
mkdir -p "$static_build"
static_log="$static_build/ci-build.log"
static_configure=(cmake -S . -B "$static_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCALVIX_TESTS=ON
  -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -DNDEBUG"
  -DCALVIX_FAULT_INJECTION=OFF -DCALVIX_BENCHMARKS=OFF -DCALVIX_WARNINGS_AS_ERRORS=ON
  -DCALVIX_TEST_COMPILE_OPTIONS=-O0)
static_step="$(printf '%q ' "${static_configure[@]}") && $(printf '%q ' cmake --build "$static_build" -j)"
tsan_log="$build/tsan.log"
# The ThreadSanitizer and static builds have folders of their own: they
# start as soon as the build above leaves cores idle (its last links and
# longest test sources), and go on beside the tests.
start_other_builds() {
  echo "(the ThreadSanitizer and static builds start as the memory holds a compile of each; their logs say how many)"
  start_side_build tsan_pid "$tsan_log" 2 bash app/gui/install/tests/tsan.sh "$build-tsan" build
  start_side_build static_pid "$static_log" 2 bash -c "$static_step \"\$CALVIX_JOBS\" --target ${static_programs[*]}"
}
# cpu_times: "<all> <idle> <niced>", the ticks so far of the CPUs this run
# may use (its affinity mask, which nproc counts as well), summed from their
# own lines of /proc/stat; the machine's line where the mask cannot be read.
# A run confined to some of the cores measures what is free on those, not
# what the others leave idle.
cpu_times() {
  local allowed
  allowed="$(sed -n 's/^Cpus_allowed_list:[[:space:]]*//p' /proc/self/status)"
  awk -v allowed="$allowed" '
    BEGIN {
      n = split(allowed, parts, ",")
      for (i = 1; i <= n; i++) {
        if (split(parts[i], range, "-") == 2) { for (c = range[1] + 0; c <= range[2] + 0; c++) want["cpu" c] = 1 }
        else if (parts[i] != "") want["cpu" parts[i]] = 1
      }
      if (n == 0) want["cpu"] = 1
    }
    # user nice system idle iowait irq softirq steal
    ($1 in want) { for (i = 2; i <= 9; i++) all += $i; idle += $5 + $6; niced += $3 }
    END { print all + 0, idle + 0, niced + 0 }' /proc/stat
}
# cpu_share <seconds> [niced]: the share (percent) of the CPUs this run may
# use that stays idle over the next <seconds>; with "niced", work running
# niced counts as free as well.
cpu_share() {
  local a b
  read -r -a a <<< "$(cpu_times)"
  sleep "$1"
  read -r -a b <<< "$(cpu_times)"
  local total=$((b[0] - a[0])) free=$((b[1] - a[1]))
  [ "${2:-}" != niced ] || free=$((free + b[2] - a[2]))
  echo $(( total > 0 ? 100 * free / total : 0 ))
}
# build_share <log>: how much of its steps the build's log says are done
# (percent), from ninja's last "[done/all]".
build_share() {
  local progress
  progress="$(grep -o '^\[[0-9]*/[0-9]*\]' "$1" 2> /dev/null | tail -n 1 | tr -d '[]')"
  [ -n "$progress" ] && [ "${progress#*/}" -gt 0 ] || { echo 0; return; }
  echo $(( 100 * ${progress%/*} / ${progress#*/} ))
}
cmake --build "$build" -j "$jobs" > "$build/ci-build.log" 2>&1 &
build_pid=$!
tail -n +1 -f --pid="$build_pid" "$build/ci-build.log" &
tail_pid=$!
others_started=0
# Both builds hold memory as they compile: not before the build's own
# sources (the largest) are nearly all done.
while kill -0 "$build_pid" 2> /dev/null; do
  if [ "$others_started" = 0 ] && [ "$(build_share "$build/ci-build.log")" -ge 85 ] && [ "$(cpu_share 1)" -ge 25 ]; then
    echo "(the ThreadSanitizer and static builds start beside the build's last steps)"
    start_other_builds
    others_started=1
  fi
  sleep 1
done
build_ok=1
wait "$build_pid" || build_ok=0
wait "$tail_pid" || true
if [ "$build_ok" = 0 ] || ! refuse_warnings "$build/ci-build.log"; then
  # Builds started beside it are of no use now.
  [ "$others_started" = 0 ] || kill -TERM -- "-$tsan_pid" "-$static_pid" 2> /dev/null || true
  if [ "$build_ok" = 0 ]; then
    echo "The build failed." >&2
    compiler_killed "$build/ci-build.log" scripts/test.sh "$jobs" || true
  fi
  exit 1
fi
[ "$others_started" = 1 ] || start_other_builds
built=$(date +%s)

# Each header alone in a source of its own: an include that a header needs
# and does not name fails here, not in a user's build. A header whose own
# source includes it first is compiled alone by the static build below
# (CALVIX_HEADER_CHECK_OWN_SOURCES): only the others are compiled here.
# Beside it, every benchmark program, which nothing runs here: compiled
# without the optimiser, debug information or sanitizers
# (CALVIX_BENCHMARKS_ON_DEMAND), so that the figures in docs/ can always be
# measured again.
header_log="$build/header-check.log"
check_targets=(header_check bench_programs)
# shellcheck disable=SC2016 # expanded by the build's own shell
start_side_build header_pid "$header_log" 1 bash -c 'cmake --build "$0" -j "$CALVIX_JOBS" --target "$@"' "$build" \
  "${check_targets[@]}"

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"

# The tests' own parallelism: the cores this run may use (nproc honours an
# affinity mask), less the share that other work on the machine keeps busy
# now, but never under half of them. A machine that is already busy is not
# given a test for every core on top of its load, where the tests' own
# bounds would measure the machine rather than the program. Niced work (the
# builds started beside the tests) yields and counts as free.
choose_test_jobs() {
  if [ -n "${CALVIX_TEST_JOBS:-}" ]; then
    test_jobs="$CALVIX_TEST_JOBS"
    return
  fi
  local share free floor
  share="$(cpu_share 2 niced)"
  free=$(( (cores * share + 50) / 100 ))
  floor=$(( (cores + 1) / 2 ))
  test_jobs=$(( free < floor ? floor : free ))
  [ "$test_jobs" -le "$cores" ] || test_jobs="$cores"
  echo "The tests run $test_jobs at a time ($share% of the CPU free, $cores cores for this run)."
}
choose_test_jobs
# The tests that run the whole program (a main frame, most with a simulated
# ECU and its comms engine) each hold a slot of the resource "program"
# (calvix_links_registrations in cmake/CalvixTargets.cmake): at most this
# many run at once, beside the others. All of them at once at the start of
# the run took the machine from each other and passed their own deadlines.
program_slots="${CALVIX_PROGRAM_SLOTS:-$(( (test_jobs + 2) / 3 ))}"
# CTest reads a relative path from the test folder: an absolute one.
resources="$(realpath "$build")/ci-resources.json"
printf '{"version": {"major": 1, "minor": 0}, "local": [{"program": [{"id": "0", "slots": %d}]}]}\n' \
  "$program_slots" > "$resources"
# A test still running 60 s before CTest's time-out gets its threads' stacks printed by the launcher.
export CALVIX_TEST_STACK_AFTER="${CALVIX_TEST_STACK_AFTER:-240}"
ctest_options=(--test-dir "$build" --output-on-failure --timeout 300 --resource-spec-file "$resources")
failed_log="$build/Testing/Temporary/LastTestsFailed.log"
# run_group's build: set_ctest_build <folder> points it at another.
set_ctest_build() {
  ctest_options=(--test-dir "$1" --output-on-failure --timeout 300 --resource-spec-file "$resources")
  failed_log="$1/Testing/Temporary/LastTestsFailed.log"
}
test_log="$build/ci-tests.log"
: > "$test_log"
rm -rf "$build/reruns"
status=0
# The summary's lines of the second runs, and how many there were.
reruns=()
rerun_count=0

# ctest with its output also in the test log, where the times are read, and
# in the phase's own log, where a failed test's output is read back.
phase_log="$build/ci-phase.log"
run_ctest() {
  "$@" 2>&1 | tee -a "$test_log" "$phase_log"
}
# first_output <number> <name>: the output ctest printed of that test's failed
# run in this phase (--output-on-failure), into a file of the re-runs folder;
# prints the file's path.
rerun_folder="$build/reruns"
first_output() {
  mkdir -p "$rerun_folder"
  local file
  file="$rerun_folder/$(printf '%s' "$2" | tr -c 'A-Za-z0-9._-' '_').txt"
  awk -v number="$1" '
    # The line of a result or of a start ends the output before it.
    /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / || /^ *Start +[0-9]+: / || /^[0-9]+% tests passed/ { inside = 0 }
    $0 ~ "^ *[0-9]+/[0-9]+ Test +#" number ": " && !/ Passed / { inside = 1 }
    inside' "$phase_log" > "$file"
  echo "$file"
}
# failure_lines <file>: the lines of a test's output that say what failed,
# a program run's own "FAIL n:" lines first (each names the step that
# failed; its checks are printed with every expectation, so once each).
failure_lines() {
  { grep -E 'FAIL [0-9]+: ' "$1" | awk '!seen[$0]++ && n++ < 6'
    grep -E 'Failure|Expected|Which is|Actual|Value of|error|ERROR|Sanitizer|terminate|Timeout|still r[ua]n after|\*\*\*' "$1"
  } | awk '!seen[$0]++ && n++ < 12' | cut -c 1-200 || true
}

# run_group <selection> <command prefix...>
# Runs the selected tests once, all side by side (the "realtime" ones among
# the others: they share no resource with them, and a phase of their own
# left the machine idle while its longest test ran), and then each test
# labelled "realtime" or "gui" that failed once more on its own. A failure of
# any other test, and of a second run, is final. Selections are ctest options.
run_group() {
  local selection
  read -r -a selection <<< "$1"
  shift
  local prefix=("$@")
  local timed
  timed="$("${prefix[@]}" ctest "${ctest_options[@]}" -N -L '^(realtime|gui)$' "${selection[@]}" |
    sed -n 's/^ *Test *#[0-9]*: //p')"
  rm -f "$failed_log"
  : > "$phase_log"
  if ! run_ctest "${prefix[@]}" ctest "${ctest_options[@]}" -j "$test_jobs" "${selection[@]}"; then
    # A run that failed without naming a test failed as a whole.
    [ -f "$failed_log" ] || status=1
  fi
  [ -f "$failed_log" ] || return 0
  # A re-run writes the log anew.
  local first_failures
  first_failures="$(cat "$failed_log")"
  local line number name first where
  where="$(printf '%s ' "${prefix[@]:1}")"
  where="${where% }"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    number="${line%%:*}"
    name="${line#*:}"
    if ! grep -qxF -- "$name" <<< "$timed"; then
      status=1
      continue
    fi
    first="$(first_output "$number" "$name")"
    rerun_count=$((rerun_count + 1))
    echo "RE-RUN: $name failed on its first run${where:+ ($where)}; it waits on real time or on the X server, running it once more."
    if run_ctest "${prefix[@]}" ctest "${ctest_options[@]}" -I "$number,$number"; then
      echo "RE-RUN: $name passed on its second run (it failed once; its first run's output is in $first)."
      reruns+=("$name${where:+ ($where)}: failed, then passed on the second run; first failure ($first):")
    else
      echo "RE-RUN: $name failed again on its second run."
      reruns+=("$name${where:+ ($where)}: failed twice; first failure ($first):")
      status=1
    fi
    while IFS= read -r line; do
      reruns+=("    $line")
    done < <(failure_lines "$first")
  done <<< "$first_failures"
}



# CTest starts the tests that took longest first when it knows their
# times; a clean clone starts from the times of an earlier run
# (scripts/test-costs.txt), so that a long test does not start last and
# hold the run up alone at its end. A test the file does not name starts
# after the ones it does.
costs="$build/Testing/Temporary/CTestCostData.txt"
if [ ! -f "$costs" ] && [ -f scripts/test-costs.txt ]; then
  mkdir -p "$(dirname "$costs")"
  cp scripts/test-costs.txt "$costs"
fi
echo "Tests labelled realtime (a failure gets a second run): $(ctest --test-dir "$build" -N -L realtime | sed -n 's/^Total Tests: //p')"
run_group "" env
tested=$(date +%s)

header_ok=1
finish_beside "$header_pid" "$header_log" cmake --build "$build" -j "$(now_jobs)" --target "${check_targets[@]}" ||
  header_ok=0
if [ "$header_ok" = 0 ] || ! refuse_warnings "$header_log"; then
  grep -n -m 20 -E 'error|FAILED' "$header_log" || true
  tail -n 40 "$header_log"
  echo "A header does not compile alone, or a benchmark program does not build (the check above)." >&2
  compiler_killed "$header_log" scripts/test.sh "$cores" || true
  status=1
fi
checked=$(date +%s)

# The port enumeration's thread tests once more under ThreadSanitizer, in a
# build of their own (the two sanitizers do not mix). They run beside the
# test build's last runs and the static build's tests.
tsan_ok=1
finish_beside "$tsan_pid" "$tsan_log" env CALVIX_JOBS="$(now_jobs)" bash app/gui/install/tests/tsan.sh "$build-tsan" build ||
  tsan_ok=0
tsan_built=$(date +%s)
if [ "$tsan_ok" = 1 ]; then
  bash app/gui/install/tests/tsan.sh "$build-tsan" test >> "$tsan_log" 2>&1 &
  tsan_test_pid=$!
fi

# Every phase below runs through run_group, as the whole suite does: a test
# labelled realtime gets its second run here as well.
# The DPI-dependent GUI tests once more at 144 DPI: GTK takes its font
# resolution from GDK_DPI_SCALE (Xvfb's -dpi does not reach it).
run_group "-L gui -R ^((DpiScaling|GridFixture|SwatchRenderers|GradientEditorTest|WizardEditorDpi|ColumnConfig)\.|ZolButtonSidebar\.WhenEveryButtonFitsNoHorizontalScrollBarShows|MainFrameTest\.TheSidebarShowsNoHorizontalScrollBarWhenEveryButtonFits|NewCalibration\.TheEcuPageShowsTheVersionsTextsWhole|MessageBoxInput\.DarkBoxesShowAllOfTheirText|PropertyForm\.AtThePanelsFirstWidthEveryCheckBoxShowsItsText|PropertyGridPanel\.TheDescriptionAreaHoldsTheWholeHelpText|ComboBoxInput\.TheOpenListShowsItsLastRowWhole|LabelView\.ANewLabelOnAPageIsAsHighAsItsText|ComparePanel\.InANarrowTabTheDifferencesShowEveryColumn)" env GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144
# Keys typed into a map's cells once more under a window manager, which
# hands the keyboard to a new window on its own time, as on a desktop.
run_group "-L gui -R ^MetaGrid2\.AValueTypedKeyByKey" env CALVIX_WINDOW_MANAGER=openbox
# Dialogs placed before their first showing, likewise: a manager shows where
# the toolkit maps a window; and a dialog's place as the toolkit keeps it
# once another of its kind has gone and the manager moves it; and the size
# and place it keeps when it goes, which the manager's frame is part of.
# Dialogs sized to their content keep it whole once the manager frames them
# (the first of its kind too), and boxes take their keys there.
run_group "-L gui -R ^(DialogGeometry|DialogRules|DialogRulesInput)\." env CALVIX_WINDOW_MANAGER=openbox
# Scroll bars pressed and dragged, and views laid out, grouped and pasted on
# a work page, in frames the manager maps and sizes on its own time.
run_group "-L gui -R ^(ScrollBarTest\.(ArrowPressesAndAHeldPageAreaRepeatUntilThePointer|ThumbDragStopsAtBothEnds)|WorkPageMenus\.TheLayoutSubmenuSplitsTheTwoSelectedViews|WorkPageGrouping\..*|WorkPageClipboard\.TwoCopiedWindowsPastedIntoASecondPageGiveTheSameArchive)$" env CALVIX_WINDOW_MANAGER=openbox
# The sequencer's program run, where the manager places the simulator's
# window over the page; and a map's grid at 144 DPI, whose cells may need
# more than the page has.
run_group "-L gui -R ^SequencerPath\." env CALVIX_WINDOW_MANAGER=openbox
run_group "-L gui -R ^MapViewsOnPage\.AMapGridOpensAtTheSizeItsMapNeedsUpToThePage$" env CALVIX_WINDOW_MANAGER=openbox GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144
# The connect's progress dialog, which a manager sizes below its minimum for
# a moment as it appears.
run_group "-L gui -R ^BaudRateTest\.AsTheConnectDialogAppearsItsLogIsNeverSqueezed" env CALVIX_WINDOW_MANAGER=openbox
# The simulator's window under a manager, which keeps a tool window above
# its owner.
run_group "-L gui -R ^(SimulatorWindow\.TheSimulatorStaysAboveTheMainWindowAsItsToolWindow|CalibrationCommands\.TheSimulatorCommandsWindowIsTheFramesToolWindow)" env CALVIX_WINDOW_MANAGER=openbox
# A frame maximised by a client's SetProperty: only a manager maximises.
run_group "-L gui -R ^WindowProperties\.ATopLevelWindowIsMaximisedAndRestored" env CALVIX_WINDOW_MANAGER=openbox
# The program's own message box as a manager places it on its first showing.
run_group "-L gui -R ^MessageBoxInput\.DarkBoxesShowAllOfTheirText" env CALVIX_WINDOW_MANAGER=openbox
# A click at a button's centre in a maximized frame, which a manager places
# where the toolkit does not follow it.
run_group "-L gui -R ^ButtonInput\.AClickAtItsCentreInAMaximizedFrameLandsOnIt$" env CALVIX_WINDOW_MANAGER=openbox
# Number edits clicked as a manager activates their window with the click:
# it hands the window the keyboard before it passes the click on.
run_group "-L gui -R ^NumberEditInput\." env CALVIX_WINDOW_MANAGER=openbox
# Under a manager as well: a value typed and taken (the view shows what the
# data holds, the properties panel follows it, a Return in a field as shown
# writes nothing); number edits on a work page; a click below the tab
# column's rows and the wheel over a form's fields; views placed on a page
# and clicked where they show, in a frame the manager maps and sizes on its
# own time; a tab's menu, which the manager's stacking must show above the
# column; a clicked property row as the description area below it grows.
run_group "-L gui -R ^(NumberEditView\.AfterATypedValueTheViewShowsWhatTheDataHolds|PropertiesPanel\.TheFieldsFollowTheViewsStateAsItChanges|PropertyEditorBindings\.AReturnInAFieldLeftAsShownWritesNothing|NumberEditOnPage\..*|TabSidebarInput\.AClickBelowTheRowsChoosesNoTab|PropertyFormInput\.TheWheelOverATextOrSpinFieldScrollsTheForm|WorkPageWindows\..*|TabSidebarInput\.ARightClickOnATabOpensItsMenuOverANarrowColumn|TabSidebarInput\.AQuickClickOfAnyButtonBelowTheRowsChangesNothing|PropertyGridPanel\.AClickedRowStaysUnderThePointerAsTheDescriptionGrows)$" env CALVIX_WINDOW_MANAGER=openbox
# The docking's windows, drags, drop sites and hints, a hyperlink's click,
# the property form's and grid panel's widths and help text, and the
# automation's clicks, screenshots and sizes in frames a manager maps, frames
# and sizes on its own time.
run_group "-L gui -R ^((ComponentLayoutMenu|DockCaption(Buttons|Focus|Font|Title)|DockDocument|DockDrag|DockSashHint|DockSplitter(Resize|Sash)|DockedWindow(Drops|Focus|Frame|Row|Views)|WorkspaceDockArea|UiMembers|WindowProperties)\..*|Hyperlink\.ListenerGetsTheClickElseTheBrowserOpensTheUrl|PropertyGridPanel\.(TheDescriptionAreaHoldsTheWholeHelpText|AnotherModelShowsNoHelpOfTheOldRows)|PropertyForm\.At(ItsLeastWidth|ThePanelsFirstWidth|ItsBestWidth)[A-Za-z]*)$" env CALVIX_WINDOW_MANAGER=openbox
# Number edits on a work page under a manager at 144 DPI too.
run_group "-L gui -R ^NumberEditOnPage\." env CALVIX_WINDOW_MANAGER=openbox GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144
# The README's walk and the hand in the program at 144 DPI as well, where
# the views of a page go past what it shows and the walk scrolls to them.
# Each test starts the program on an openbox desktop of its own, so the
# whole suite above has run them under a manager at 96 DPI already.
run_group "-L gui -R ^(TryItPath|HandInProgram)\." env CALVIX_WINDOW_MANAGER=openbox GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144
# The comparison panel's short and small tabs (a docked panel leaves the
# comparison tab short at 1.5) under a manager at both scales.
run_group "-L gui -R ^ComparePanel\.(InAShortTabTheListsKeepAFewRowsAndThePanelScrollsToEveryControl|InASmallTabEveryControlStaysWithinTheTab)$" env CALVIX_WINDOW_MANAGER=openbox GDK_DPI_SCALE=1.5 CALVIX_TEST_DPI=144
run_group "-L gui -R ^ComparePanel\.(InAShortTabTheListsKeepAFewRowsAndThePanelScrollsToEveryControl|InASmallTabEveryControlStaysWithinTheTab)$" env CALVIX_WINDOW_MANAGER=openbox
# The program's own start-up and the README's first steps once more with a
# temporary folder, and so every test's HOME and files, named beyond ASCII
# with a space, as many users' homes and work folders are.
beyond_ascii_tmp="$(cd "$build" && pwd)/tmp hömé ü-ß ø 日本"
rm -rf "$(dirname "$beyond_ascii_tmp")"/tmp\ h*
mkdir -p "$beyond_ascii_tmp"
run_group "-R ^((ProgramRunTest|NamesBeyondAscii|CommandLineFiles|WorkbenchPath|LogsPath)\.|TryItPath\.StepsOneToTen)" env TMPDIR="$beyond_ascii_tmp"
# A path made through another encoding than UTF-8 lands in a sibling named
# like it (its letters read as Windows-1252, say): none may appear.
for sibling in "$(dirname "$beyond_ascii_tmp")"/tmp\ h*; do
  if [ -e "$sibling" ] && [ "$sibling" != "$beyond_ascii_tmp" ]; then
    echo "A test or the program made a path through another encoding than UTF-8: $sibling" >&2
    status=1
  fi
done
extra_tested=$(date +%s)

echo "The run command's static build and its path tests:"
static_ok=1
finish_beside "$static_pid" "$static_log" bash -c "$static_step $(now_jobs) --target ${static_programs[*]}" || static_ok=0
static_full=0
if [ "$static_ok" = 1 ] && { [ "${CALVIX_STATIC_FULL_SUITE:-0}" = 1 ] ||
  ! cmp -s "$static_build/registrations.txt" "$recorded_registrations"; }; then
  static_full=1
  # Every test program, with every job now that the tests are done.
  cmake --build "$static_build" -j "$(now_jobs)" >> "$static_log" 2>&1 || static_ok=0
fi
if [ "$static_ok" = 1 ] && refuse_warnings "$static_log"; then
  static_built=$(date +%s)
  set_ctest_build "$static_build"
  if [ "$static_full" = 1 ]; then
    echo "The registrations differ from the ones the whole suite last passed with in this configuration"
    echo "(cmake/registrations.txt), or CALVIX_STATIC_FULL_SUITE=1: the whole suite runs here."
    diff "$recorded_registrations" "$static_build/registrations.txt" || true
    status_before=$status
    status=0
    run_group "" env
    static_status=$status
    [ "$status_before" = 0 ] || status=$status_before
    if [ "$static_status" = 0 ] && ! cmp -s "$static_build/registrations.txt" "$recorded_registrations"; then
      echo "REGISTRATIONS: the whole suite passed in the static build with the registrations above; record them:"
      echo "  cp $static_build/registrations.txt cmake/registrations.txt"
    fi
  else
    run_group "-R $static_tests" env
  fi
  set_ctest_build "$build"
else
  static_built=$(date +%s)
  grep -n -m 20 -E 'error|FAILED' "$static_log" || true
  tail -n 40 "$static_log"
  echo "The static build of the run command's configuration failed." >&2
  compiler_killed "$static_log" scripts/test.sh "$cores" || true
  status=1
fi
static_tested=$(date +%s)

echo "ThreadSanitizer run of the port enumeration:"
if [ "$tsan_ok" = 1 ] && wait "$tsan_test_pid"; then
  tail -n 3 "$tsan_log"
else
  # The cause, not only the build's last words: the first errors and the end.
  grep -n -m 20 -E 'error|FAILED|WARNING: ThreadSanitizer' "$tsan_log" || true
  tail -n 40 "$tsan_log"
  echo "The ThreadSanitizer run of the port enumeration failed." >&2
  compiler_killed "$tsan_log" scripts/test.sh "$cores" || true
  status=1
fi
# Its re-runs join the others in the summary.
while IFS= read -r line; do
  reruns+=("$line")
  case "$line" in "    "*) ;; *) rerun_count=$((rerun_count + 1)) ;; esac
done < <(sed -n -e 's/^RE-RUN: \(.*\) passed on its second run.*/\1 (ThreadSanitizer): failed, then passed on the second run; first failure:/p' \
  -e 's/^RE-RUN: \(.*\) failed again on its second run.*/\1 (ThreadSanitizer): failed twice; first failure:/p' \
  -e 's/^RE-RUN-FIRST: /    /p' "$tsan_log")
cat "$tsan_log" >> "$test_log"
raced=$(date +%s)

# Each phase's seconds, one a line ("<seconds> <phase>"), for .ci/run's
# warning when CI passes its budget. The three builds beside the tests
# count with what was left of them when the tests ended.
cat > "$build/ci-phases.txt" <<PHASES
$((installed - started)) installing
$((built - installed)) building
$((tested - built)) testing
$((checked - tested)) the header check's rest
$((tsan_built - checked)) the ThreadSanitizer build's rest
$((extra_tested - tsan_built)) the 144 DPI and window-manager runs
$((static_built - extra_tested)) the static build's rest
$((static_tested - static_built)) the static build's tests
$((raced - static_tested)) the wait for the ThreadSanitizer tests
PHASES

{
  echo "Seconds: installing $((installed - started)), building $((built - installed)), testing $((tested - built)); then the header check's rest $((checked - tested)), the ThreadSanitizer build's rest $((tsan_built - checked)), the 144 DPI and window-manager runs $((extra_tested - tsan_built)), the static build's rest $((static_built - extra_tested)), its tests $((static_tested - static_built)), the wait for the ThreadSanitizer tests (which ran beside the last two) $((raced - static_tested))."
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
if [ "$rerun_count" -eq 0 ]; then
  echo "Re-runs: none."
else
  echo "Re-runs ($rerun_count): each is a flaky test to mend."
  printf '  %s\n' "${reruns[@]}"
fi
if [ "$status" -ne 0 ]; then
  echo "Some tests failed." >&2
fi
exit "$status"
