# Sourced by tsan.sh (and by its test, scripts/tests/tsan_runs_test.sh): how
# the ThreadSanitizer phase runs its tests and judges their runs. Needs
# $build (the build folder); sets $status to 1 on a failure.
#
# Each test runs alone, in a process of its own through the test launcher
# (folders of its own, and its threads' stacks printed once it has run
# CALVIX_TEST_STACK_AFTER seconds, as in the other phases of
# scripts/test.sh), ended after CALVIX_TSAN_TEST_TIMEOUT seconds (300, where
# CTest ends a test). A race report is a failure, whatever the test. A run
# counts as whole only when gtest's closing line is in its output, and passes
# only when it is whole, first run or second: a program that crashed, that
# the bound ended or that exited part-way (status 0 without the line) failed
# for good, whatever a second run would say. A test labelled realtime (it
# depends on the machine keeping time) whose whole run failed without a
# report gets one second run, as in the other phases, named in a "RE-RUN:"
# line with its outcome and followed by the lines of its first failure
# ("RE-RUN-FIRST:"); any other failure is final.
export CALVIX_TEST_STACK_AFTER="${CALVIX_TEST_STACK_AFTER:-240}"
bound="${CALVIX_TSAN_TEST_TIMEOUT:-300}"
realtime_tests=""
realtime_listed=0
# Read once a test fails, from wherever that program runs.
build_folder="$(realpath "$build")"
launcher="${CALVIX_TEST_LAUNCHER:-$build_folder/tools/guitest/gui_test_launcher}"
status=0

# realtime_names: the tests labelled realtime, one a line.
realtime_names() {
  ctest --test-dir "$build_folder" -N -L realtime | sed -n 's/^ *Test *#[0-9]*: //p' || true
}
is_realtime() {
  if [ "$realtime_listed" = 0 ]; then
    realtime_tests="$(realtime_names)"
    realtime_listed=1
  fi
  grep -qxF -- "$1" <<< "$realtime_tests"
}

# run_one <program> <gtest filter> <output file>: one run, its output also
# on standard output.
run_one() {
  local code=0
  timeout --kill-after=30 "$bound" "$launcher" --no-display -- "$1" --gtest_filter="$2" > "$3" 2>&1 || code=$?
  cat "$3"
  if [ "$code" = 124 ] || [ "$code" = 137 ]; then
    echo "$2 still ran after $bound s and was ended."
  fi
  return "$code"
}
# whole <output file>: gtest's closing line is there.
whole() {
  grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test (suites?|cases?) ran\.' "$1"
}

# run_unit <program> <gtest filter>: one run of the filter, and a second of
# each realtime test that failed in it, when the first was whole.
run_unit() {
  local program="$1" filter="$2" out failed name first
  out="$(mktemp)"
  local code=0
  run_one "$program" "$filter" "$out" || code=$?
  # A run is a pass only when it is whole: a test that ends the program
  # part-way exits 0 too, before the tests after it have run.
  if [ "$code" = 0 ] && whole "$out"; then
    rm -f "$out"
    return 0
  fi
  if [ "$code" = 0 ]; then
    echo "FAILED: $filter (the program exited 0 before gtest's closing line: no second run)."
    rm -f "$out"
    status=1
    return 0
  fi
  if grep -q 'WARNING: ThreadSanitizer' "$out" || ! whole "$out"; then
    echo "FAILED: $filter (a race report, a crash or the time bound: no second run)."
    rm -f "$out"
    status=1
    return 0
  fi
  failed="$(sed -n 's/^\[  FAILED  \] \([^ ,]*\).*/\1/p' "$out" | grep -v '^[0-9]*$' | sort -u || true)"
  if [ -z "$failed" ]; then
    echo "FAILED: $filter (the program failed without naming a test)."
    rm -f "$out"
    status=1
    return 0
  fi
  first="$(grep -E -m 12 'Failure|Expected|Which is|Actual|Value of|error|ERROR|terminate' "$out" | cut -c 1-200 || true)"
  while IFS= read -r name; do
    if ! is_realtime "$name"; then
      echo "FAILED: $name"
      status=1
      continue
    fi
    echo "RE-RUN: $name failed on its first run; it depends on real-time scheduling, running it once more."
    if run_one "$program" "$name" "$out" && whole "$out"; then
      echo "RE-RUN: $name passed on its second run (it failed once; see its first run above)."
    else
      echo "RE-RUN: $name failed again on its second run."
      status=1
    fi
    [ -z "$first" ] || sed 's/^/RE-RUN-FIRST: /' <<< "$first"
  done <<< "$failed"
  rm -f "$out"
}

# run_tests <program> <gtest filter>: each test the filter selects, alone; a
# program that cannot list its tests runs the filter as one.
run_tests() {
  local program="$1" filter="$2" names name
  names="$("$launcher" --no-display -- "$program" --gtest_filter="$filter" --gtest_list_tests 2> /dev/null |
    awk '/^[^ ]/ { suite = $1; next } /^  [^ ]/ { print suite $1 }' || true)"
  if [ -z "$names" ]; then
    run_unit "$program" "$filter"
    return 0
  fi
  while IFS= read -r name; do
    run_unit "$program" "$name"
  done <<< "$names"
}
